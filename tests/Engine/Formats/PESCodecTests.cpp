/*
 * Checks PES files in both directions: a header with optional texts and threads, wrapped around a
 * PEC section that holds the stitches. Reading tests assemble files byte by byte, with pecSection
 * for the stitch part and pesV6 for what goes before it, and look at the outcome of
 * PESCodec::readDetailed. Writing tests turn a StitchSequence into version 1 or 6 bytes, then read
 * them back or measure the raw layout with parseObjectBlock and fixed offsets. The little-endian
 * number at byte 8 leads to the PEC section, so hand-built files fill it in after everything
 * before that section is in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/PECCodec.h"
#include "Engine/Formats/Codecs/PESCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;
using Text = std::optional<std::string>;

namespace {

// Writes one length byte and then the characters, so a text must not exceed 255 bytes; a longer
// one would wrap the length and shift all that follows. An absent text and an empty one both come
// out as a single 0 byte, so a reader cannot tell them apart.
void putText(Bytes& out, const Text& text)
{
    if (!text) {
        out.push_back(0);
        return;
    }
    out.push_back(std::uint8_t(text->size()));
    out.insert(out.end(), text->begin(), text->end());
}

// A PEC section (no magic) with a palette list and a stream of one stitch per colour slot.
Bytes pecSection(const std::vector<std::uint8_t>& palette, const std::string& label = "Label")
{
    // The head of the section is 512 bytes of spaces; the fields below overwrite single positions
    // in it.
    Bytes section(512, 0x20);
    section[0] = 'L';
    section[1] = 'A';
    section[2] = ':';
    // The label has room for 31 bytes; a longer one would run into the size fields at 34 and 35.
    std::copy(label.begin(), label.end(), section.begin() + 3);
    // Thumbnail size: 6 bytes per row times 38 rows gives the 228 bytes per image that the
    // addendum tests count with.
    section[34] = 6;
    section[35] = 38;
    // The count is stored less one, so the list {5, 5, 12} gives 2. An empty list cannot be
    // expressed that way and is marked with 0xFF.
    section[48] = palette.empty() ? 0xFF : std::uint8_t(palette.size() - 1);
    std::copy(palette.begin(), palette.end(), section.begin() + 49);
    Bytes stream;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The colour change goes between slots only, so n slots give n - 1 changes and as many
        // stitch runs as palette entries.
        if (i > 0)
            stream.insert(stream.end(), {0xFE, 0xB0, 0x02});
        stream.insert(stream.end(), {0x01, 0x01});
    }
    stream.push_back(0xFF);
    // Counted from byte 512, so the 16 header bytes plus the stream. Two slots give 2 + 3 + 2 + 1
    // = 8 stream bytes and an offset of 24. No images are appended, so the section ends where this
    // offset points.
    const std::size_t graphics = 16 + stream.size();
    Bytes header = {0x00, 0x00, std::uint8_t(graphics), std::uint8_t(graphics >> 8), 0x00, 0x31, 0xFF, 0xF0,
                    0, 0, 0, 0, 0xE0, 0x01, 0xB0, 0x01};
    section.insert(section.end(), header.begin(), header.end());
    section.insert(section.end(), stream.begin(), stream.end());
    return section;
}

// One thread table entry as it lies in the file. Each text can be absent on its own, which lets
// the tests build threads without a catalogue number or without a brand.
struct RawThread {
    Text catalog;
    RGB rgb;
    Text description, brand, chart;
};

// A version 6 header with the given texts and thread table, then the PEC section. The
// thread table can be cut after `cutAfter` bytes to make a lying count.
Bytes pesV6(const std::vector<Text>& texts, const Text& imageFile, const std::vector<RawThread>& threads,
            const Bytes& pec, std::optional<std::uint16_t> claimedCount = std::nullopt,
            std::uint16_t firstReserved = 0)
{
    // Bytes 8 to 11 are a placeholder for the PEC offset, which is known only once the texts and
    // threads have been written.
    Bytes out = {'#', 'P', 'E', 'S', '0', '0', '6', '0', 0, 0, 0, 0, 1, 0, '0', '2'};
    for (const Text& t : texts)
        putText(out, t);
    out.insert(out.end(), 36, 0);
    putText(out, imageFile);
    out.insert(out.end(), 24, 0);
    // Three reserved values stand before the thread count. The first can be made non-zero to see
    // whether the reader then gives up on the table.
    putU16LE(out, firstReserved);
    putU16LE(out, 0);
    putU16LE(out, 0);
    // A claimed count changes this field alone. The entries written below still match `threads`,
    // so a reader that believes the number runs on into the PEC section.
    putU16LE(out, claimedCount ? *claimedCount : std::uint32_t(threads.size()));
    for (const RawThread& t : threads) {
        putText(out, t.catalog);
        // Eight fixed bytes follow the catalogue number, so the smallest entry, with all four
        // texts absent, takes 12 bytes.
        out.insert(out.end(), {t.rgb.r, t.rgb.g, t.rgb.b, 0, 10, 0, 0, 0});
        putText(out, t.description);
        putText(out, t.brand);
        putText(out, t.chart);
    }
    const auto offset = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[8 + std::size_t(i)] = std::uint8_t(offset >> (8 * i));
    out.insert(out.end(), pec.begin(), pec.end());
    return out;
}

// A run of points of one kind: type 0 for stitches and 1 for jumps, with color as a Brother
// palette index. Points are signed offsets from the (minX, maxY) corner of the sewn bounds.
struct Segment {
    std::uint32_t type, color;
    std::vector<std::pair<std::int16_t, std::int16_t>> points;
    bool operator==(const Segment&) const = default;
};

// Each colour record pairs a segment index with the palette index that starts there: {4, 29} means
// colour 29 from segment 4 on.
struct ObjectBlock {
    std::vector<Segment> segments;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> colorRecords;
};

// The object block of a version 1 file, which starts at offset 22.
ObjectBlock parseObjectBlock(const Bytes& d)
{
    // The design needs at least one stitch, because a file with jumps only has no object block to
    // parse. The two name checks pin the fixed offsets, so a header that changes length is
    // reported here and not just as odd segment data.
    ObjectBlock block;
    EXPECT_EQ(std::string(d.begin() + 24, d.begin() + 31), "CEmbOne");
    const std::uint32_t segmentCount = u16LEAt(d, 89);
    EXPECT_EQ(std::string(d.begin() + 97, d.begin() + 104), "CSewSeg");
    std::size_t p = 104;
    for (std::uint32_t i = 0; i < segmentCount; ++i) {
        // The first segment follows the class name directly, and later ones are introduced by the
        // marker 0x8003. Skipping these two bytes at the wrong place would shift every later
        // field.
        if (i > 0) {
            EXPECT_EQ(u16LEAt(d, p), 0x8003u);
            p += 2;
        }
        Segment s{u16LEAt(d, p), u16LEAt(d, p + 2), {}};
        const std::uint32_t n = u16LEAt(d, p + 4);
        p += 6;
        // The helper reads unsigned values, so the cast restores the sign: -30 is stored as 65506.
        for (std::uint32_t k = 0; k < n; ++k, p += 4)
            s.points.emplace_back(std::int16_t(u16LEAt(d, p)), std::int16_t(u16LEAt(d, p + 2)));
        block.segments.push_back(std::move(s));
    }
    const std::uint32_t records = u16LEAt(d, p);
    p += 2;
    for (std::uint32_t i = 0; i < records; ++i, p += 4)
        block.colorRecords.emplace_back(u16LEAt(d, p), u16LEAt(d, p + 2));
    return block;
}

WriteOptions version(std::int64_t v)
{
    WriteOptions options;
    options.pesVersion = v;
    return options;
}

// The colour of every stitch, in sewing order.
std::vector<ColorStop> stitchColors(const StitchSequence& s)
{
    // Looking the colour up for each stitch makes two sequences comparable even when they number
    // their colours differently. An index past the end of the table yields a default ColorStop, so
    // the result keeps one entry per stitch.
    std::vector<ColorStop> out;
    for (const auto& block : s.blocks)
        for (std::int64_t i = 0; i < block.stitchCount(); ++i)
            out.push_back(block.colorIndex < std::int64_t(s.colors.size()) ? s.colors[std::size_t(block.colorIndex)]
                                                                            : ColorStop{});
    return out;
}

} // namespace

// Pins PES before PEC at the head of the registry, and a lookup by file name that ignores the case
// of the extension.
TEST(PESCodec, FormatRecordAndRegistryOrder)
{
    EXPECT_EQ(PESCodec::staticFormat().id, "pes");
    EXPECT_EQ(PESCodec::staticCapabilities(), PECCodec::staticCapabilities());
    EXPECT_EQ(PESCodec::knownVersions().size(), 13u);
    EXPECT_EQ(PESCodec::knownVersions().at("#PES0100"), 10.0);
    auto registry = CodecRegistry::standard();
    auto formats = registry.formats();
    ASSERT_GE(formats.size(), 2u);
    EXPECT_EQ(formats[0].id, "pes");
    EXPECT_EQ(formats[1].id, "pec");
    EXPECT_EQ(registry.codecForFileNamed("Rose.PES")->format().id, "pes");
}

TEST(PESCodec, HeaderErrors)
{
    // Eight magic bytes and a four-byte offset make 12 bytes the smallest header, so 11 bytes fail
    // on their length before the offset matters.
    Bytes eleven = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 0, 0, 0};
    EXPECT_EQ(codecError([&] { PESCodec().read(eleven); }), CodecError::truncated(12, 11));
    // Offset 0 would point back at the header itself, and it is refused with the same error as an
    // offset past the end.
    Bytes twelve = {'#', 'P', 'E', 'S', '0', '0', '0', '1', 0, 0, 0, 0};
    EXPECT_EQ(codecError([&] { PESCodec().read(twelve); }),
              CodecError::corrupt("PEC offset 0 beyond end of file (12 bytes)"));
    // The offset has to be read as unsigned: as a signed number these bytes would be -1 and could
    // pass a check against the file size.
    Bytes lying = {'#', 'P', 'E', 'S', '0', '0', '4', '0', 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(codecError([&] { PESCodec().read(lying); }),
              CodecError::corrupt("PEC offset 4294967295 beyond end of file (12 bytes)"));
    // The offset is 0 here too, so getting `unrecognized` shows that the version is checked before
    // the offset.
    Bytes unknown = {'#', 'P', 'E', 'S', '0', '0', '6', '5', 0, 0, 0, 0};
    EXPECT_EQ(codecError([&] { PESCodec().read(unknown); }), CodecError::unrecognized());
    EXPECT_FALSE(PESCodec().sniff(unknown));
    // Sniffing needs the eight magic bytes and nothing after them; seven are not enough.
    EXPECT_TRUE(PESCodec().sniff(Bytes{'#', 'P', 'E', 'S', '0', '0', '5', '6'}));
    EXPECT_FALSE(PESCodec().sniff(Bytes{'#', 'P', 'E', 'S', '0', '0', '5'}));
}

TEST(PESCodec, ThreadTableColoursSlotsByPosition)
{
    const std::vector<Text> texts = {"Name", std::nullopt, "Author", std::nullopt, "Comment"};
    const RawThread red{"800", RGB{255, 0, 0}, "Red", "Brand", std::nullopt};
    const RawThread noCatalog{std::nullopt, RGB{0, 255, 0}, "Green", "Brand", std::nullopt};
    const RawThread noBrand{"123", RGB{0, 0, 255}, std::nullopt, std::nullopt, "Chart"};

    // Fewer threads than slots: the rest take palette colours.
    auto fewer = PESCodec::readDetailed(pesV6(texts, "pic.png", {red}, pecSection({5, 5, 12})));
    EXPECT_EQ(fewer.version, 6.0);
    PESMetadata expectedMeta("Name", std::nullopt, "Author", std::nullopt, "Comment");
    expectedMeta.imageFile = "pic.png";
    EXPECT_EQ(fewer.metadata, expectedMeta);
    // Three slots give two colours. The first 5 takes the red thread, the second 5 adds no colour
    // of its own, and 12 comes from the palette. The list of palette indices still holds all three
    // slots.
    ASSERT_EQ(fewer.sequence.colors.size(), 2u);
    EXPECT_EQ(fewer.sequence.colors[0], (ColorStop{RGB{255, 0, 0}, "Red", ThreadRef{"Brand", "800"}}));
    EXPECT_EQ(fewer.sequence.colors[1], BrotherPECPalette::entry(12)->colorStop());
    EXPECT_EQ(fewer.pecPaletteIndices, (std::vector<std::int64_t>{5, 5, 12}));
    EXPECT_TRUE(fewer.warnings.empty());

    // More threads than slots: all returned, the extra ones colour nothing.
    auto more = PESCodec::readDetailed(pesV6(texts, std::nullopt, {red, noCatalog, noBrand}, pecSection({5, 7})));
    ASSERT_EQ(more.threads.size(), 3u);
    EXPECT_EQ(more.threads[2], (PESThread{"123", RGB{0, 0, 255}, std::nullopt, std::nullopt, "Chart"}));
    ASSERT_EQ(more.sequence.colors.size(), 2u);
    // The catalogue number decides whether there is a ThreadRef: a brand alone gives none, while a
    // number alone gives one with an empty brand, as the last check of this test shows.
    EXPECT_EQ(more.sequence.colors[1], (ColorStop{RGB{0, 255, 0}, "Green", std::nullopt}));

    auto brandless = PESCodec::readDetailed(pesV6(texts, std::nullopt, {noBrand}, pecSection({5})));
    EXPECT_EQ(brandless.sequence.colors[0], (ColorStop{RGB{0, 0, 255}, std::nullopt, ThreadRef{"", "123"}}));
}

TEST(PESCodec, TextsDecodeAsUTF8OrLatin1)
{
    // A lone 0xE9 is not valid UTF-8, so it falls back to Latin-1, where it is é. The bytes C3 A9
    // are valid UTF-8 for the same letter and must not turn into two characters.
    auto result = PESCodec::readDetailed(
        pesV6({std::nullopt, "\xE9", "Ren\xC3\xA9", "", std::nullopt}, "img", {}, pecSection({20}, "PEC label")));
    EXPECT_EQ(result.metadata.name, "PEC label"); // absent name: the label stands in
    EXPECT_EQ(result.metadata.category, "é");
    EXPECT_EQ(result.metadata.author, "René");
    EXPECT_EQ(result.metadata.keywords, std::nullopt); // length 0 is absent
    EXPECT_EQ(result.metadata.imageFile, "img");
    EXPECT_EQ(result.metadata.hoopName, std::nullopt);
}

TEST(PESCodec, DamagedThreadTablesCostOnlyTheThreads)
{
    const std::vector<Text> texts = {"N", "C", "A", "K", "X"};
    const RawThread red{"800", RGB{255, 0, 0}, "Red", "Brand", std::nullopt};

    // A count that claims more threads than the data holds.
    Bytes pec = pecSection({5, 12});
    // At 12 bytes or more per entry, 500 threads need at least 6000 bytes, while this whole file
    // has 659. The one complete entry is given up as well, so the caller gets either the full
    // table or none of it.
    Bytes file = pesV6(texts, "image", {red}, pec, std::uint16_t(500));
    auto lying = PESCodec::readDetailed(file);
    EXPECT_EQ(lying.warnings, std::set<PESCodec::Warning>{PESCodec::Warning::threadTableSkipped});
    EXPECT_TRUE(lying.threads.empty());
    EXPECT_EQ(lying.metadata.comments, "X");
    EXPECT_EQ(lying.metadata.imageFile, "image");
    EXPECT_EQ(lying.sequence.colors[0], BrotherPECPalette::entry(5)->colorStop());
    // The stitches are reached through the offset at byte 8 and not by reading on after the table,
    // so both blocks survive.
    EXPECT_EQ(lying.sequence.blocks.size(), 2u);
    // The codec's general read passes the warning on with the same sequence.
    const ReadResult general = PESCodec().readWithWarnings(file);
    EXPECT_EQ(general.warnings, std::vector<ReadWarning>{ReadWarning::threadTableSkipped});
    EXPECT_EQ(general.sequence, lying.sequence);
    EXPECT_TRUE(PESCodec().readWithWarnings(pesV6(texts, "image", {red}, pec, std::nullopt)).warnings.empty());

    // Reserved values that are not 0.
    auto reserved = PESCodec::readDetailed(pesV6(texts, "image", {red}, pec, std::nullopt, 1));
    // The count and the entry are correct this time; the non-zero reserved value alone is enough
    // to drop the table.
    EXPECT_EQ(reserved.warnings, std::set<PESCodec::Warning>{PESCodec::Warning::threadTableSkipped});
    EXPECT_TRUE(reserved.threads.empty());
}

TEST(PESCodec, OlderVersionsReadTextsAndPalette)
{
    // Version 4: skip 4, then five texts; no thread table and so no warning.
    Bytes v4 = {'#', 'P', 'E', 'S', '0', '0', '4', '0', 0, 0, 0, 0, 1, 0, '0', '1'};
    for (const char* t : {"Rose", "Flowers", "Me", "red", "ok"})
        putText(v4, std::string(t));
    const auto offset = std::uint32_t(v4.size());
    // The 16 header bytes and 23 bytes of text put the section at 39, so the low byte of the
    // offset is enough.
    v4[8] = std::uint8_t(offset);
    Bytes pec = pecSection({20});
    v4.insert(v4.end(), pec.begin(), pec.end());
    auto r4 = PESCodec::readDetailed(v4);
    EXPECT_EQ(r4.metadata, PESMetadata("Rose", "Flowers", "Me", "red", "ok"));
    EXPECT_TRUE(r4.warnings.empty());
}

TEST(PESCodec, WriterRefusesUnknownVersions)
{
    // The reader takes more versions than the writer, version 4 among them. Asking for another
    // version is an error even for an empty design; the writer does not fall back to a nearby one.
    EXPECT_EQ(codecError([&] { PESCodec().write(StitchSequence{}, version(5)); }),
              CodecError::unsupportedVersion("PES v5 (write supports 1 and 6)"));
}

TEST(PESCodec, VersionOneKeepsNoColourTable)
{
    StitchSequence s;
    s.colors = {namedColor(255, 0, 0, "Red")};
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 10)}));
    auto v1 = PESCodec().write(s, version(1));
    // Version 1 has no place for the RGB values, so the report must announce the loss. Reading
    // back can then give only the Brother entry nearest to pure red.
    EXPECT_TRUE(v1.report.loss(LossKind::colorTableNotStored));
    auto v6 = PESCodec().write(s, version(6));
    EXPECT_FALSE(v6.report.loss(LossKind::colorTableNotStored));

    auto back = PESCodec::readDetailed(v1.data);
    EXPECT_EQ(back.version, 1.0);
    EXPECT_EQ(back.metadata.name, "Untitled"); // from the PEC label
    EXPECT_TRUE(back.threads.empty());
    // A version that has no thread table is not a damaged file, so no warning is due.
    EXPECT_TRUE(back.warnings.empty());
    EXPECT_EQ(back.sequence.colors[0], BrotherPECPalette::entry(BrotherPECPalette::nearestIndex({255, 0, 0}))->colorStop());
}

TEST(PESCodec, JumpsOnlyWriteNoObjectBlock)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {J(10, 10), J(20, 20)}));
    auto v1 = PESCodec().write(s, version(1)).data;
    // Offset 22 is where the object block would start if there were stitches. Without them the PEC
    // section takes its place, right after six zero bytes.
    EXPECT_EQ(u32LEAt(v1, 8), 22u);
    EXPECT_EQ((Bytes(v1.begin() + 16, v1.begin() + 22)), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v1[22], 'L'); // the PEC section follows at once

    auto v6 = PESCodec().write(s, version(6)).data;
    const std::size_t pec = u32LEAt(v6, 8);
    EXPECT_EQ((Bytes(v6.begin() + std::ptrdiff_t(pec) - 6, v6.begin() + std::ptrdiff_t(pec))), (Bytes{0, 0, 0, 0, 0, 0}));
    // Addendum after the section: list of one entry padded to 128, 144 zeros, one colour, 0.
    auto section = PESCodec::readDetailed(v6);
    // The next check adds up the end of the PEC section: 512 bytes of head, the 24-bit graphics
    // offset, and two images of 228 bytes, one for the whole design and one for the single colour.
    // What is left must be 277 bytes.
    EXPECT_EQ(section.sequence.totalJumpCount(), 2);
    EXPECT_EQ(v6.size() - (pec + 512 + u16LEAt(v6, pec + 514) + std::size_t(v6[pec + 516]) * 65536 + 2 * 228),
              128u + 144 + 3 + 2);
}

TEST(PESCodec, VersionSixReadsBackTextsAndThreads)
{
    StitchSequence s;
    // The four colours cover a complete thread, a bare RGB value, a number without a brand, and a
    // brand without a number under a name that is too long.
    s.colors = {ColorStop{RGB{200, 10, 10}, "Poppy", ThreadRef{"Madeira", "1147"}},
                ColorStop{RGB{10, 200, 10}, std::nullopt, std::nullopt},
                ColorStop{RGB{10, 10, 200}, "Sky", ThreadRef{"", "77"}},
                ColorStop{RGB{90, 90, 90}, std::string(300, 'n'), ThreadRef{"Brand", ""}}};
    for (int i = 0; i < 4; ++i)
        s.blocks.push_back(makeBlock(i, {S(i * 10, 0), S(i * 10 + 5, 5)}));
    // With a one-byte length, 300 characters must be cut to 255; storing the length unchecked
    // would wrap it to 44.
    PESMetadata meta("Meta name", "Cat", std::string(300, 'a'), std::nullopt, "Note");
    // Both a design name and a metadata name are given, and the metadata name wins. The design
    // name is used when the metadata has none, as the end of this test shows.
    auto written = PESCodec().write(s, version(6), "Design", meta);
    auto back = PESCodec::readDetailed(written.data);
    EXPECT_EQ(back.metadata, PESMetadata("Meta name", "Cat", std::string(255, 'a'), std::nullopt, "Note"));
    ASSERT_EQ(back.threads.size(), 4u);
    EXPECT_EQ(back.threads[0], (PESThread{"1147", RGB{200, 10, 10}, "Poppy", "Madeira", std::nullopt}));
    EXPECT_EQ(back.threads[1], (PESThread{std::nullopt, RGB{10, 200, 10}, std::nullopt, std::nullopt, std::nullopt}));
    ASSERT_EQ(back.sequence.colors.size(), 4u);
    EXPECT_EQ(back.sequence.colors[0], s.colors[0]);
    EXPECT_EQ(back.sequence.colors[1], s.colors[1]);
    EXPECT_EQ(back.sequence.colors[2], s.colors[2]); // an empty brand stays empty
    // An empty catalogue number reads back as absent, and a brand alone makes no ThreadRef, so the
    // brand is lost with it.
    EXPECT_EQ(back.sequence.colors[3], (ColorStop{RGB{90, 90, 90}, std::string(255, 'n'), std::nullopt}));

    // Without metadata the design name is the first text.
    auto plain = PESCodec::readDetailed(PESCodec().write(s, version(6), "Design", PESMetadata()).data);
    EXPECT_EQ(plain.metadata.name, "Design");
}

TEST(PESCodec, ReusedColourReadsBackInEveryBlock)
{
    // Blocks in colours 0, 1, 0: the reader gives the k-th slot the k-th thread, so the table
    // must hold one entry per slot in sewing order.
    StitchSequence s;
    s.colors = {ColorStop{RGB{250, 20, 20}, "Red", ThreadRef{"Brand", "1"}},
                ColorStop{RGB{20, 20, 250}, "Blue", ThreadRef{"Brand", "2"}}};
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 0), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(1, {S(20, 0), S(30, 0), Stitch::colorChange}));
    s.blocks.push_back(makeBlock(0, {S(40, 0), S(50, 0)}));
    auto written = PESCodec().write(s, version(6));
    auto back = PESCodec::readDetailed(written.data);
    ASSERT_EQ(back.sequence.blocks.size(), 3u);
    // The reader may number the colours differently from the design, so each side looks its
    // block's colour up in its own table.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(back.sequence.colors.at(std::size_t(back.sequence.blocks[k].colorIndex)),
                  s.colors[std::size_t(s.blocks[k].colorIndex)])
            << "block " << k;
    // Red, Blue, Red: with Red stored once, the third block would find no thread and drop to a
    // palette colour.
    EXPECT_EQ(back.threads.size(), 3u);
    EXPECT_EQ(stitchColors(back.sequence), stitchColors(s));
}

TEST(PESCodec, ObjectBlockSegments)
{
    // stitch, jump, jump, stitch: a stitch segment, a two-point jump segment from the last
    // stitch to the second jump's target, and a new stitch segment.
    StitchSequence s;
    // Blocks 0 and 1 use two separate table entries that are both black and so share palette index
    // 20; white becomes 29.
    s.colors = {namedColor(0, 0, 0), namedColor(0, 0, 0), namedColor(255, 255, 255)};
    s.blocks.push_back(makeBlock(0, {S(0, 0), J(50, 0), J(60, 10), S(70, 20)}));
    s.blocks.push_back(makeBlock(1, {S(80, 20)}));
    s.blocks.push_back(makeBlock(2, {S(90, 30)}));
    auto data = PESCodec().write(s, version(1)).data;
    ObjectBlock block = parseObjectBlock(data);
    // Points are relative to (minX, maxY) of the sewn bounds (0, 30).
    ASSERT_EQ(block.segments.size(), 5u);
    EXPECT_EQ(block.segments[0], (Segment{0, 20, {{0, -30}}}));
    // The jump segment holds the last stitch (0, 0) and the second target (60, 10), each less the
    // origin (0, 30). The first target, (50, 0), is not stored.
    EXPECT_EQ(block.segments[1], (Segment{1, 20, {{0, -30}, {60, -20}}}));
    // After a jump the new segment starts at the stitch itself, (70, 20), and not where the jump
    // ended.
    EXPECT_EQ(block.segments[2], (Segment{0, 20, {{70, -10}}}));
    // A new block opens a new segment even though the palette colour stays the same.
    EXPECT_EQ(block.segments[3], (Segment{0, 20, {{80, -10}}}));
    EXPECT_EQ(block.segments[4], (Segment{0, 29, {{90, 0}}}));
    // Two blocks of the same colour give one colour record.
    EXPECT_EQ(block.colorRecords, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 20}, {4, 29}}));
    // Counted from the block start at 22: the name and its length take 9 bytes, and 16 and 24
    // bytes more lead to 71. That puts the width at byte 77 and the height at 79.
    EXPECT_EQ(u16LEAt(data, 22 + 2 + 7 + 16 + 24 + 6), 90u); // width
    EXPECT_EQ(u16LEAt(data, 22 + 2 + 7 + 16 + 24 + 8), 30u); // height
}

TEST(PESCodec, LongStitchRunsAreSplitIntoSegments)
{
    // 70,000 stitch points exceed the 16-bit point count of one segment.
    StitchSequence s;
    StitchBlock b(0);
    appendRun(b, 0, 0, 1, 0, 70000);
    s.blocks.push_back(b);
    auto data = PESCodec().write(s, version(1)).data;
    ObjectBlock block = parseObjectBlock(data);
    ASSERT_EQ(block.segments.size(), 2u);
    EXPECT_EQ(block.segments[0].points.size(), 65535u);
    // The second segment starts where the first ends, so no stitch goes missing.
    EXPECT_EQ(block.segments[1].points.front(), block.segments[0].points.back());
    // The first segment takes 65,535 points and leaves 4,465. With the shared point repeated the
    // second holds 4,466, which makes 70,001.
    EXPECT_EQ(block.segments[0].points.size() + block.segments[1].points.size(), 70001u);
    // The repeated point exists in the object block only. The stitches are read from the PEC
    // section, so their number is unchanged.
    EXPECT_EQ(PESCodec().read(data).totalStitchCount(), 70000);
}

TEST(PESCodec, TooManySegmentsAreRefused)
{
    // Every stitch-jump pair opens two segments: 32,768 pairs need 65,536.
    StitchSequence s;
    StitchBlock b(0);
    // The remainder keeps x between 0 and 199, so the design stays small while the number of
    // segments grows.
    for (int i = 0; i < 32768; ++i) {
        b.append(S((i % 100) * 2, 0));
        b.append(J((i % 100) * 2 + 1, 0));
    }
    s.blocks.push_back(b);
    // One segment too many has to be an error, since 65,536 would be stored as 0 in the 16-bit
    // count.
    EXPECT_EQ(codecError([&] { PESCodec().write(s, version(1)); }),
              CodecError::limitExceeded(CodecError::Limit::maxStitches, 65535, 65536));
}

TEST(PESCodec, AddendumFillerDependsOnListLength)
{
    // Finds the first byte after the thumbnails, of which there is one per colour and one for the
    // whole design. Three colours store 2 at byte 48 of the section, so four images, or 912 bytes,
    // are skipped.
    auto addendumStart = [](const Bytes& d) {
        const std::size_t pec = u32LEAt(d, 8);
        const std::size_t graphics = u16LEAt(d, pec + 514) + std::size_t(d[pec + 516]) * 65536;
        const std::size_t entries = d[pec + 48] == 0xFF ? 0 : d[pec + 48] + 1u;
        return pec + 512 + graphics + 228 * (entries + 1);
    };
    // One length on each side of the 127 limit. Three entries get 125 bytes of filler and make 128
    // + 432 + 9 + 2 = 571 bytes; 200 entries get none and make 200 + 28,800 + 600 + 2 = 29,602.
    for (int blocks : {3, 200}) {
        StitchSequence s;
        for (int i = 0; i < blocks; ++i) {
            // Red is the block number, at most 199, so the colours stay distinct even where i * 7
            // wraps past 255.
            s.colors.push_back(namedColor(std::uint8_t(i), std::uint8_t(i * 7), 100));
            s.blocks.push_back(makeBlock(i, {S(i, 0)}));
        }
        auto written = PESCodec().write(s, version(6));
        const Bytes& d = written.data;
        const std::size_t start = addendumStart(d);
        const std::size_t slots = PESCodec::readDetailed(d).threads.size();
        const std::size_t list = std::size_t(blocks);
        const std::size_t filler = list <= 127 ? 128 - list : 0;
        EXPECT_EQ(d.size() - start, list + filler + 144 * slots + 3 * slots + 2) << blocks;
    }
}

TEST(PESCodec, RoundTripsSyntheticSequences)
{
    for (std::int64_t v : {1, 6}) {
        for (const SyntheticCase& c : syntheticSequences()) {
            SCOPED_TRACE(c.name + " v" + std::to_string(v));
            FormatCapabilities caps = PESCodec::staticCapabilities();
            // The expected stitches are those of the prepared design, not of the raw case.
            // Preparation depends on the capabilities, and version 1 keeps no colour table, so
            // this flag has to follow the version being written.
            caps.storesColorTable = v == 6;
            auto prepared = CodecPreflight::prepare(c.sequence, PESCodec::staticFormat(), caps, version(v));
            auto written = PESCodec().write(c.sequence, version(v));
            StitchSequence back = PESCodec().read(written.data);
            EXPECT_EQ(written.report.stitchesWritten, prepared.sequence.totalStitchCount());
            EXPECT_EQ(stitchPoints(back), stitchPoints(prepared.sequence));
            EXPECT_EQ(finalNeedle(back), finalNeedle(prepared.sequence));
            // Version 1 returns palette colours, and merged colours no longer match stitch by
            // stitch, so neither can be compared exactly.
            if (v == 6 && !written.report.loss(LossKind::colorsMerged)) {
                // Version 6 keeps the design's own colours, name and thread included.
                std::vector<ColorStop> expected = stitchColors(prepared.sequence);
                // A thread without a catalogue number does not survive writing, so it is taken out
                // of the expectation first.
                for (ColorStop& stop : expected)
                    if (stop.thread && stop.thread->code.empty())
                        stop.thread.reset();
                EXPECT_EQ(stitchColors(back), expected);
            }
        }
    }
}

TEST(PESCodec, ReadsTheSampleFileTurned)
{
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.PES"));
    // The PEC copy is the reference for the thread length below, so the test needs both samples
    // and is skipped if either is absent.
    QM_SKIP_WITHOUT(samplePath("Embroidermodder.PEC"));
    Bytes data = readFile(samplePath("Embroidermodder.PES"));
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(PESCodec().sniff(data));
    auto result = PESCodec::readDetailed(data);
    EXPECT_EQ(result.version, 4.0);
    EXPECT_EQ(result.metadata.name, "Embroidermodder");
    const StitchSequence& s = result.sequence;
    // Coordinates are in tenths of a millimetre, so a tolerance of 2 allows 0.2 mm.
    const Bounds b = s.sewnBounds();
    // The PES copy is turned a quarter turn: 51.4 mm wide, 222.5 mm high.
    EXPECT_NEAR(b.maxX - b.minX, 514, 2);
    EXPECT_NEAR(b.maxY - b.minY, 2225, 2);
    EXPECT_NEAR(double(s.totalStitchCount()), 3400, 50);

    // The same stitch lengths as the PEC copy.
    Bytes pec = readFile(samplePath("Embroidermodder.PEC"));
    StitchSequence flat = PECCodec().read(pec);
    // Turning a design leaves its thread length unchanged, so the two copies can be compared by
    // length although their coordinates differ.
    auto lengths = [](const StitchSequence& seq) {
        double sum = 0;
        for (const auto& block : seq.blocks)
            sum += block.threadLength();
        return sum;
    };
    EXPECT_NEAR(lengths(s), lengths(flat), lengths(flat) * 0.01);
}

TEST(PESCodec, DamagedInputOnlyThrowsCodecErrors)
{
    // Files of both versions are used because version 6 carries a thread table that version 1
    // lacks, which takes the reader through different steps.
    for (const SyntheticCase& c : syntheticSequences()) {
        expectOnlyCodecErrors<PESCodec>(PESCodec().write(c.sequence, version(6)).data);
        expectOnlyCodecErrors<PESCodec>(PESCodec().write(c.sequence, version(1)).data);
    }
}
