#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/PECCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;

namespace {

// "#PEC0001" and a section with the given label, palette-index list and stitch stream; the
// thumbnails are left out unless given.
Bytes pecFile(const std::vector<std::uint8_t>& palette, const Bytes& stream, const std::string& label = "Test",
              const Bytes& thumbnails = {})
{
    Bytes data = {'#', 'P', 'E', 'C', '0', '0', '0', '1'};
    Bytes section(512, 0x20);
    section[0] = 'L';
    section[1] = 'A';
    section[2] = ':';
    std::copy(label.begin(), label.end(), section.begin() + 3);
    section[34] = 6;
    section[35] = 38;
    section[48] = palette.empty() ? 0xFF : std::uint8_t(palette.size() - 1);
    std::copy(palette.begin(), palette.end(), section.begin() + 49);
    const std::size_t graphics = 16 + stream.size();
    Bytes header = {0x00, 0x00, std::uint8_t(graphics & 0xFF), std::uint8_t(graphics >> 8 & 0xFF),
                    std::uint8_t(graphics >> 16), 0x31, 0xFF, 0xF0, 0, 0, 0, 0, 0xE0, 0x01, 0xB0, 0x01};
    data.insert(data.end(), section.begin(), section.end());
    data.insert(data.end(), header.begin(), header.end());
    data.insert(data.end(), stream.begin(), stream.end());
    data.insert(data.end(), thumbnails.begin(), thumbnails.end());
    return data;
}

// The stitch stream of a written file: from offset 8 + 528 up to and including 0xFF.
Bytes writtenStream(const Bytes& file)
{
    const std::size_t graphics = std::size_t(file[8 + 514]) | std::size_t(file[8 + 515]) << 8 |
                                 std::size_t(file[8 + 516]) << 16;
    return Bytes(file.begin() + 8 + 528, file.begin() + std::ptrdiff_t(8 + 512 + graphics));
}

StitchSequence oneBlock(std::initializer_list<Stitch> records, RGB color = {0, 0, 0})
{
    StitchSequence s;
    s.colors = {ColorStop{color, std::nullopt, std::nullopt}};
    s.blocks.push_back(makeBlock(0, records));
    return s;
}

} // namespace

TEST(PECCodec, FormatRecordAndSniff)
{
    EXPECT_EQ(PECCodec::staticFormat().id, "pec");
    EXPECT_EQ(PECCodec::staticFormat().name, "Brother PEC");
    EXPECT_EQ(PECCodec::staticCapabilities().maxColors, 255);
    EXPECT_EQ(PECCodec::staticCapabilities().maxStitchDeltaMM, 204.7);
    PECCodec codec;
    EXPECT_TRUE(codec.sniff(pecFile({}, {0xFF})));
    EXPECT_FALSE(codec.sniff(Bytes{'#', 'P', 'E', 'C', '0', '0', '0'}));
    EXPECT_FALSE(codec.sniff(Bytes{'#', 'P', 'E', 'S', '0', '0', '0', '1'}));
    EXPECT_EQ(codecError([&] { codec.read(Bytes{'#', 'P', 'E', 'S', '0', '0', '0', '1'}); }),
              CodecError::unrecognized());
}

TEST(PECCodec, ReaderErrors)
{
    struct Case {
        const char* what;
        Bytes data;
        CodecError expected;
    };
    Bytes noLabel = pecFile({}, {0xFF});
    noLabel[8] = 'X';
    Bytes headerOnly = pecFile({}, {});
    Bytes cutHeader(headerOnly.begin(), headerOnly.end() - 1);
    const Case cases[] = {
        {"section shorter than its header", cutHeader, CodecError::truncated(8 + 528, 8 + 527)},
        {"no LA: label", noLabel, CodecError::corrupt("PEC section lacks LA: label")},
        {"stream needs at least its end byte", headerOnly, CodecError::truncated(1, 0)},
        {"long x field cut after its first byte", pecFile({}, {0x91}), CodecError::truncated(2, 1)},
        {"long y field cut after its first byte", pecFile({}, {0x10, 0x91}), CodecError::truncated(2, 1)},
        {"y field missing", pecFile({}, {0x10}), CodecError::truncated(1, 0)},
        {"no end byte after a colour change", pecFile({}, {0xFE, 0xB0, 0x02}), CodecError::truncated(1, 0)},
        {"no end byte after a stitch", pecFile({}, {0x01, 0x01}), CodecError::truncated(1, 0)},
        {"lone 0xFE at the end", pecFile({}, {0x01, 0x01, 0xFE}), CodecError::truncated(2, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codecError([&] { PECCodec().read(c.data); }), c.expected) << c.what;
}

TEST(PECCodec, SectionOffsetBeyondDataIsTruncated)
{
    Bytes data = pecFile({}, {0xFF});
    EXPECT_EQ(codecError([&] { PECCodec::readSection(data, data.size() + 10); }),
              CodecError::truncated(std::int64_t(data.size()) + 10 + 528, std::int64_t(data.size())));
}

TEST(PECCodec, EmptyPaletteListStillOpensBlocks)
{
    auto result = PECCodec::readSection(pecFile({}, {0x01, 0x02, 0xFE, 0xB0, 0x02, 0x03, 0x04, 0xFF}), 8);
    EXPECT_TRUE(result.sequence.colors.empty());
    ASSERT_EQ(result.sequence.blocks.size(), 2u);
    EXPECT_EQ(result.sequence.blocks[1].colorIndex, 1);
    EXPECT_EQ(result.sequence.blocks[1].stitches()[0], Stitch::stitchTo(Point(4, 6)));
}

TEST(PECCodec, RepeatedPaletteEntryIsAStop)
{
    // List 5, 5, 12: the first change is a stop, the second a change of thread.
    Bytes stream = {0x01, 0x01, 0xFE, 0xB0, 0x02, 0x01, 0x01, 0xFE, 0xB0, 0x01, 0x01, 0x01, 0xFF};
    auto result = PECCodec::readSection(pecFile({5, 5, 12}, stream), 8);
    EXPECT_EQ(result.paletteIndices, (std::vector<std::int64_t>{5, 5, 12}));
    ASSERT_EQ(result.sequence.colors.size(), 2u);
    EXPECT_EQ(result.sequence.colors[0], BrotherPECPalette::entry(5)->colorStop());
    EXPECT_EQ(result.sequence.colors[1], BrotherPECPalette::entry(12)->colorStop());
    ASSERT_EQ(result.sequence.blocks.size(), 2u);
    EXPECT_EQ(kinds(result.sequence.blocks[0]),
              (std::vector<Kind>{Kind::stitch, Kind::stop, Kind::stitch, Kind::colorChange}));
    EXPECT_EQ(kinds(result.sequence.blocks[1]), (std::vector<Kind>{Kind::stitch, Kind::end}));
}

TEST(PECCodec, UnknownPaletteIndicesAndOverrides)
{
    auto unknown = PECCodec::readSection(pecFile({0, 65}, {0xFF}), 8);
    ASSERT_EQ(unknown.sequence.colors.size(), 2u);
    EXPECT_EQ(unknown.sequence.colors[0], (ColorStop{RGB{0, 0, 0}, "Unknown 0", std::nullopt}));
    EXPECT_EQ(unknown.sequence.colors[1], (ColorStop{RGB{0, 0, 0}, "Unknown 65", std::nullopt}));

    // Override colours fill the slots in order; the palette colours the rest.
    ColorStop mine{RGB{1, 2, 3}, "Mine", ThreadRef{"Brand", "42"}};
    auto overridden = PECCodec::readSection(pecFile({20, 20, 5, 29}, {0xFF}), 8, std::vector<ColorStop>{mine});
    ASSERT_EQ(overridden.sequence.colors.size(), 3u);
    EXPECT_EQ(overridden.sequence.colors[0], mine);
    EXPECT_EQ(overridden.sequence.colors[1], BrotherPECPalette::entry(5)->colorStop());
    EXPECT_EQ(overridden.sequence.colors[2], BrotherPECPalette::entry(29)->colorStop());
}

TEST(PECCodec, StreamDecoding)
{
    // 0xFE not followed by 0xB0 is a long-form movement with both flags: trim, then jump.
    auto flagged = PECCodec().read(pecFile({}, {0xFE, 0x10, 0x05, 0xFF}));
    ASSERT_EQ(flagged.blocks.size(), 1u);
    EXPECT_EQ(flagged.blocks[0].stitches(),
              (std::vector<Stitch>{Stitch::trim, Stitch::jumpTo(Point(-496, 5)), Stitch(Kind::end, Point(-496, 5))}));

    // Short fields are 7-bit two's complement; long fields 12-bit.
    auto moves = PECCodec().read(pecFile({}, {0x7F, 0x40, 0x8F, 0xFF, 0x97, 0xFF, 0x3F, 0x01, 0xFF}));
    EXPECT_EQ(moves.blocks[0].stitches()[0], Stitch::stitchTo(Point(-1, -64)));
    EXPECT_EQ(moves.blocks[0].stitches()[1], Stitch::jumpTo(Point(-2, 1983)));
    EXPECT_EQ(moves.blocks[0].stitches()[2], Stitch::stitchTo(Point(61, 1984)));

    // A colour change right before the end leaves no empty block.
    auto tail = PECCodec().read(pecFile({20, 5}, {0x01, 0x01, 0xFE, 0xB0, 0x02, 0xFF}));
    ASSERT_EQ(tail.blocks.size(), 1u);
    EXPECT_EQ(kinds(tail.blocks[0]), (std::vector<Kind>{Kind::stitch, Kind::colorChange, Kind::end}));
    EXPECT_EQ(tail.colors.size(), 2u); // the colour list is not shortened
}

TEST(PECCodec, LabelAndThumbnails)
{
    Bytes thumbs(228 * 2, 0xAA);
    auto result = PECCodec::readSection(pecFile({20}, {0xFF}, "  Rose\t  ", thumbs), 8);
    EXPECT_EQ(result.label, "Rose");
    ASSERT_EQ(result.thumbnails.size(), 2u);
    EXPECT_EQ(result.thumbnails[1], Bytes(228, 0xAA));

    // Short thumbnails: only whole bitmaps are kept.
    auto shortThumbs = PECCodec::readSection(pecFile({20, 5}, {0xFF}, "x", Bytes(228 + 100, 0)), 8);
    EXPECT_EQ(shortThumbs.thumbnails.size(), 1u);
}

TEST(PECCodec, WritesEmptySequence)
{
    auto result = PECCodec().write(StitchSequence{}, WriteOptions());
    const Bytes& d = result.data;
    ASSERT_EQ(d.size(), 8u + 512 + 16 + 1 + 228);
    EXPECT_EQ(d[8 + 48], 0xFF);
    EXPECT_EQ(writtenStream(d), Bytes{0xFF});
    EXPECT_EQ(d[8 + 514], 17); // graphics offset 16 + 1
    EXPECT_EQ((Bytes(d.begin() + 8 + 520, d.begin() + 8 + 528)), (Bytes{0, 0, 0, 0, 0xE0, 0x01, 0xB0, 0x01}));
    // The one thumbnail shows only the frame: row 1 from x = 4 to 43, nothing at the centre.
    const std::size_t thumb = 8 + 512 + 17;
    EXPECT_EQ(d[thumb + 6 + 0], 0xF0);
    EXPECT_EQ(d[thumb + 6 + 5], 0x0F);
    EXPECT_EQ(d[thumb + 19 * 6 + 3], 0x00);
    EXPECT_TRUE(result.report.isLossless());
    EXPECT_EQ(result.report.stitchesWritten, 0);
}

TEST(PECCodec, HeaderArithmetic)
{
    // Width and height of the sewn bounds; the graphics offset counts 16 + the stream.
    auto result = PECCodec().write(oneBlock({Stitch::stitchTo(Point(-10, 5)), Stitch::stitchTo(Point(290, -95))}),
                                   WriteOptions());
    const Bytes& d = result.data;
    EXPECT_EQ((Bytes(d.begin() + 8, d.begin() + 8 + 19)),
              (Bytes{'L', 'A', ':', 'U', 'n', 't', 'i', 't', 'l', 'e', 'd', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(d[8 + 19], 0x0D);
    EXPECT_EQ(d[8 + 34], 6);
    EXPECT_EQ(d[8 + 35], 38);
    EXPECT_EQ(d[8 + 48], 0);  // one palette entry
    EXPECT_EQ(d[8 + 49], 20); // black
    EXPECT_EQ(d[8 + 50], 0x20);
    // Stream: (-10, 5) short; (300, -100) long; end.
    Bytes stream = writtenStream(d);
    EXPECT_EQ(stream, (Bytes{0x76, 0x05, 0x81, 0x2C, 0x8F, 0x9C, 0xFF}));
    EXPECT_EQ(d[8 + 514], 16 + stream.size());
    EXPECT_EQ(d[8 + 520] | d[8 + 521] << 8, 300);
    EXPECT_EQ(d[8 + 522] | d[8 + 523] << 8, 100);
    EXPECT_EQ(d.size(), 8 + 528 + stream.size() + 2 * 228);
    EXPECT_EQ(result.report.stitchesWritten, 2);
}

TEST(PECCodec, DisplacementFormsAreChosenPerAxis)
{
    struct Case {
        std::int32_t dx, dy;
        Bytes expected;
    };
    const Case cases[] = {
        {62, -64, {0x3E, 0x40}},
        {63, 0, {0x80, 0x3F, 0x00}},
        {-65, 1, {0x8F, 0xBF, 0x01}},
        {0, 2047, {0x00, 0x87, 0xFF}},
        {-2047, 0, {0x88, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        Bytes stream = writtenStream(PECCodec().write(oneBlock({Stitch::stitchTo(Point(c.dx, c.dy))}), WriteOptions()).data);
        Bytes expected = c.expected;
        expected.push_back(0xFF);
        EXPECT_EQ(stream, expected) << c.dx << "," << c.dy;
    }
}

TEST(PECCodec, TrimsJumpsAndToggles)
{
    StitchSequence s;
    s.colors = {ColorStop{RGB{0, 0, 0}, std::nullopt, std::nullopt}, ColorStop{RGB{255, 255, 255}, std::nullopt, std::nullopt}};
    s.blocks.push_back(makeBlock(0, {S(1, 1), Stitch::trim, J(11, 1), S(12, 1), Stitch::stop, S(13, 1),
                                     Stitch::trim, Stitch::colorChange}));
    s.blocks.push_back(makeBlock(1, {S(14, 1), Stitch::trim}));
    Bytes stream = writtenStream(PECCodec().write(s, WriteOptions()).data);
    EXPECT_EQ(stream, (Bytes{0x01, 0x01,                   // stitch
                             0xA0, 0x0A, 0xA0, 0x00,       // jump carrying the pending trim
                             0x01, 0x00,                   // stitch
                             0xFE, 0xB0, 0x02,             // stop
                             0x01, 0x00,                   // stitch
                             0xA0, 0x00, 0xA0, 0x00,       // trim flushed before the change
                             0xFE, 0xB0, 0x01,             // colour change
                             0x01, 0x00,                   // stitch; the final trim is dropped
                             0xFF}));

    // A trim read back is a trim followed by a zero jump at the same place.
    auto back = PECCodec().read(PECCodec().write(oneBlock({S(5, 5), Stitch::trim, Stitch::stop, S(6, 6)}), WriteOptions()).data);
    EXPECT_EQ(back.blocks[0].stitches()[1], Stitch(Kind::trim, Point(5, 5)));
    EXPECT_EQ(back.blocks[0].stitches()[2], Stitch::jumpTo(Point(5, 5)));
}

TEST(PECCodec, PaletteSnappingAndMerging)
{
    StitchSequence s;
    s.colors = {ColorStop{RGB{1, 1, 1}, std::nullopt, std::nullopt}, ColorStop{RGB{2, 2, 2}, std::nullopt, std::nullopt}, ColorStop{RGB{240, 240, 240}, std::nullopt, std::nullopt}};
    s.blocks.push_back(makeBlock(0, {S(0, 0), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(1, {S(10, 0), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(2, {S(20, 0)}));
    auto result = PECCodec().write(s, WriteOptions());
    ASSERT_TRUE(result.report.loss(LossKind::precisionRounded));
    EXPECT_EQ(result.report.loss(LossKind::precisionRounded)->count, 2);
    EXPECT_EQ(result.report.loss(LossKind::precisionRounded)->detail, "2 colors snapped to the nearest Brother palette entry");
    ASSERT_TRUE(result.report.loss(LossKind::colorsMerged));
    EXPECT_EQ(result.report.loss(LossKind::colorsMerged)->count, 1);

    // The two near-blacks share entry 20 and read back as one block with a stop.
    auto back = PECCodec::readSection(result.data, 8);
    EXPECT_EQ(back.paletteIndices, (std::vector<std::int64_t>{20, 20, 29}));
    ASSERT_EQ(back.sequence.blocks.size(), 2u);
    EXPECT_EQ(kinds(back.sequence.blocks[0]), (std::vector<Kind>{Kind::stitch, Kind::stop, Kind::stitch, Kind::colorChange}));

    // A single snapped colour reads in the singular.
    auto single = PECCodec().write(oneBlock({S(0, 0)}, RGB{1, 1, 1}), WriteOptions());
    EXPECT_EQ(single.report.loss(LossKind::precisionRounded)->detail, "1 color snapped to the nearest Brother palette entry");
}

TEST(PECCodec, StopsRepeatTheirBlocksEntryAndThumbnail)
{
    auto result = PECCodec().write(oneBlock({S(0, 0), Stitch::stop, S(5, 5), Stitch::stop, S(9, 9)}), WriteOptions());
    auto back = PECCodec::readSection(result.data, 8);
    EXPECT_EQ(back.paletteIndices, (std::vector<std::int64_t>{20, 20, 20}));
    EXPECT_EQ(back.thumbnails.size(), 4u);
    EXPECT_EQ(back.thumbnails[1], back.thumbnails[3]);
}

TEST(PECCodec, TooManyPaletteEntriesAreRefused)
{
    // 256 entries would need the count byte 0xFF, which means "no entries".
    StitchSequence s;
    for (int i = 0; i < 256; ++i) {
        s.colors.push_back(ColorStop{RGB{std::uint8_t(i), 0, 0}, std::nullopt, std::nullopt});
        s.blocks.push_back(makeBlock(i, {S(i, 0)}));
    }
    EXPECT_EQ(codecError([&] { PECCodec().write(s, WriteOptions()); }),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 255, 256));

    // Stops count as entries too; 255 entries still fit.
    StitchSequence stops;
    stops.blocks.push_back(StitchBlock(0));
    for (int i = 0; i < 254; ++i) {
        stops.blocks[0].append(S(i, 0));
        stops.blocks[0].append(Stitch::stop);
    }
    auto fits = PECCodec().write(stops, WriteOptions());
    EXPECT_EQ(fits.data[8 + 48], 254);
    stops.blocks[0].append(Stitch::stop);
    EXPECT_EQ(codecError([&] { PECCodec().write(stops, WriteOptions()); }),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 255, 256));
}

TEST(PECCodec, NamesBecomeLabels)
{
    struct Case {
        std::string name;
        std::string field;
        std::string readBack;
    };
    const Case cases[] = {
        {"A very long design name", "A very long desi", "A very long desi"},
        {"Rose", "Rose            ", "Rose"},
        {"Crème brûlée au four", "Crème brûlée ", "Crème brûlée"}, // whole characters within 16 bytes
    };
    for (const Case& c : cases) {
        auto data = PECCodec().write(StitchSequence{}, WriteOptions(), c.name).data;
        EXPECT_EQ(std::string(data.begin() + 11, data.begin() + 27), c.field.substr(0, 16)) << c.name;
        EXPECT_EQ(PECCodec::readSection(data, 8).label, c.readBack) << c.name;
    }
}

TEST(PECCodec, TogglesAlternateOverStopsAndChanges)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(0, 0), Stitch::stop, S(1, 0)}));
    s.blocks.push_back(makeBlock(1, {S(2, 0), Stitch::stop, S(3, 0)}));
    Bytes stream = writtenStream(PECCodec().write(s, WriteOptions()).data);
    std::vector<std::uint8_t> toggles;
    for (std::size_t i = 0; i + 2 < stream.size(); ++i)
        if (stream[i] == 0xFE && stream[i + 1] == 0xB0)
            toggles.push_back(stream[i + 2]);
    EXPECT_EQ(toggles, (std::vector<std::uint8_t>{2, 1, 2}));
}

TEST(PECCodec, RoundTripsSyntheticSequences)
{
    for (const SyntheticCase& c : syntheticSequences()) {
        SCOPED_TRACE(c.name);
        auto prepared = CodecPreflight::prepare<PECCodec>(c.sequence, WriteOptions());
        auto written = PECCodec().write(c.sequence, WriteOptions());
        StitchSequence back = PECCodec().read(written.data);
        EXPECT_EQ(written.report.stitchesWritten, prepared.sequence.totalStitchCount());
        EXPECT_EQ(stitchPoints(back), stitchPoints(prepared.sequence));
        // Blocks merged onto one palette entry read back as one block with a stop.
        auto merged = written.report.loss(LossKind::colorsMerged);
        EXPECT_EQ(countOf(back, Kind::stop), countOf(prepared.sequence, Kind::stop) + (merged ? merged->count : 0));
        EXPECT_EQ(finalNeedle(back), finalNeedle(prepared.sequence));
        // Every stitch reads back in the Brother colour its block snapped to.
        std::vector<RGB> expected, got;
        for (const auto& block : prepared.sequence.blocks) {
            RGB rgb = block.colorIndex < std::int64_t(prepared.sequence.colors.size())
                          ? prepared.sequence.colors[std::size_t(block.colorIndex)].rgb
                          : RGB{0, 0, 0};
            for (std::int64_t i = 0; i < block.stitchCount(); ++i)
                expected.push_back(BrotherPECPalette::entry(BrotherPECPalette::nearestIndex(rgb))->rgb);
        }
        for (const auto& block : back.blocks)
            for (std::int64_t i = 0; i < block.stitchCount(); ++i)
                got.push_back(back.colors.at(std::size_t(block.colorIndex)).rgb);
        EXPECT_EQ(got, expected);
    }
}

TEST(PECCodec, ReadsTheSampleFile)
{
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.PEC"));
    Bytes data = readFile(samplePath("Embroidermodder.PEC"));
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(PECCodec().sniff(data));
    auto result = PECCodec::readSection(data, 8);
    EXPECT_EQ(result.label, "Embroidermodder");
    const StitchSequence& s = result.sequence;
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.colors.size(), 1u);
    const Bounds b = s.sewnBounds();
    // 222.5 mm wide, 51.4 mm high, about 3,400 stitches.
    EXPECT_NEAR(b.maxX - b.minX, 2225, 2);
    EXPECT_NEAR(b.maxY - b.minY, 514, 2);
    EXPECT_NEAR(double(s.totalStitchCount()), 3400, 50);
    EXPECT_EQ(s.blocks.back().stitches().back().kind, Kind::end);
}

TEST(PECCodec, DamagedInputOnlyThrowsCodecErrors)
{
    for (const SyntheticCase& c : syntheticSequences())
        expectOnlyCodecErrors<PECCodec>(PECCodec().write(c.sequence, WriteOptions()).data);
}
