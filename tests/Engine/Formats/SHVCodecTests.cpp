#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Formats/Codecs/SHVCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

struct ShvColour {
    std::uint32_t records = 0;
    std::uint8_t paletteIndex = 0;
};

struct ShvHeader {
    std::string name = "Test";
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::vector<ShvColour> colours;
};

void putU32BE(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift & 0xFF));
}

// Everything before the stitch records, filled with 0xEE where the reader skips. The last two
// bytes of the colour table (of the 18 skipped bytes without colours) are the first stitch
// record, so they are left off here: shvFile() puts the records right after this.
Bytes shvHead(const ShvHeader& h)
{
    Bytes out(86, 0xEE);
    out.push_back(static_cast<std::uint8_t>(h.name.size()));
    out.insert(out.end(), h.name.begin(), h.name.end());
    out.push_back(h.width);
    out.push_back(h.height);
    out.insert(out.end(), std::size_t((h.height + 1) / 2) * h.width + 4, 0xEE);
    out.push_back(static_cast<std::uint8_t>(h.colours.size()));
    out.insert(out.end(), 18, 0xEE);
    for (const auto& c : h.colours) {
        putU32BE(out, c.records);
        out.push_back(c.paletteIndex);
        out.insert(out.end(), 9, 0xEE);
    }
    out.pop_back();
    out.pop_back();
    return out;
}

Bytes shvFile(const ShvHeader& h, const Bytes& records)
{
    Bytes out = shvHead(h);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// One colour that never runs out, so that records are read without colour changes.
ShvHeader unlimited()
{
    return ShvHeader{"Test", 0, 0, {{0xFFFFFFFF, 13}}};
}

CodecError readError(const Bytes& data)
{
    try {
        SHVCodec().read(data);
    } catch (const CodecError& e) {
        return e;
    }
    ADD_FAILURE() << "read did not fail";
    return CodecError::unrecognized();
}

Stitch C(std::int32_t x, std::int32_t y)
{
    return Stitch(Kind::colorChange, Point(x, y));
}
Stitch E(std::int32_t x, std::int32_t y)
{
    return Stitch(Kind::end, Point(x, y));
}

} // namespace

TEST(SHVCodec, FormatCapabilitiesSniffAndWrite)
{
    EXPECT_EQ(SHVCodec::staticFormat(),
              MachineFormat("shv", "Husqvarna Viking SHV", "Husqvarna Viking", {"shv"}, MachineFormat::Kind::stitch));
    const auto& c = SHVCodec::staticCapabilities();
    EXPECT_TRUE(c.read && c.storesColorTable);
    EXPECT_FALSE(c.write || c.supportsTrim || c.supportsStop);
    EXPECT_EQ(c.maxStitches, std::nullopt);
    EXPECT_EQ(c.maxColors, std::nullopt);
    EXPECT_EQ(c.maxStitchDeltaMM, 12.7);
    EXPECT_EQ(c.maxDesignSizeMM, std::nullopt);

    const SHVCodec codec;
    EXPECT_FALSE(codec.sniff(Bytes{}));
    EXPECT_FALSE(codec.sniff(shvFile(unlimited(), {0x05, 0x05})));

    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(1, 1)}));
    try {
        codec.write(s, WriteOptions{});
        ADD_FAILURE() << "write did not fail";
    } catch (const CodecError& e) {
        EXPECT_EQ(e, CodecError::writeUnsupported());
    }
}

// The name length and the two dimension bytes decide where the colour count sits: the
// reader skips ceil(H / 2) × W + 4 bytes after them. A wrong skip reads the wrong count and
// the wrong first record.
TEST(SHVCodec, HeaderSkipFollowsNameAndDimensions)
{
    struct Case {
        std::string name;
        std::uint8_t width, height;
        std::size_t previewBytes; // ceil(H / 2) × W + 4
    };
    const std::vector<Case> cases = {
        {"", 0, 0, 4},
        {"A", 10, 1, 14},
        {"Rose", 3, 5, 13},
        {"Rose", 3, 6, 13},
        {"Leaf", 7, 2, 11},
        {std::string(255, 'n'), 255, 255, 128 * 255 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size() + 1000 * c.width + 1000000 * c.height);
        ShvHeader h{c.name, c.width, c.height, {{3, 13}, {0xFFFFFFFF, 42}}};
        const Bytes file = shvFile(h, {0x05, 0x06, 0x01, 0x02, 0x80, 0x03, 0x02, 0x02});
        EXPECT_EQ(file.size(), 86 + 1 + c.name.size() + 2 + c.previewBytes + 1 + 18 + 2 * 14 + 6);

        const StitchSequence s = SHVCodec().read(file);
        ASSERT_EQ(s.colors.size(), 2u);
        EXPECT_EQ(s.colors[0], HusqvarnaSHVPalette::colorStop(13));
        EXPECT_EQ(s.colors[1], HusqvarnaSHVPalette::colorStop(42));
        // Three units for colour 0 (two stitches and a no-op record), then colour 1.
        ASSERT_EQ(s.blocks.size(), 2u);
        EXPECT_EQ(s.blocks[0], makeBlock(0, {S(5, 6), S(6, 8), C(6, 8)}));
        EXPECT_EQ(s.blocks[1], makeBlock(1, {S(8, 10), E(8, 10)}));
    }
}

TEST(SHVCodec, FirstRecordOverlapsTheEndOfTheColourTable)
{
    // With colours, the last two of a colour record's nine skipped bytes are the first record.
    Bytes withColour = shvHead({"X", 0, 0, {{0xFFFFFFFF, 0}}});
    withColour.insert(withColour.end(), {0x0A, 0xF6});
    EXPECT_EQ(withColour.size(), 86u + 1 + 1 + 2 + 4 + 1 + 18 + 14);
    EXPECT_EQ(SHVCodec().read(withColour).blocks, std::vector<StitchBlock>{makeBlock(0, {S(10, -10), E(10, -10)})});

    // Without colours, the last two of the 18 skipped bytes are.
    Bytes noColour = shvHead({"X", 0, 0, {}});
    noColour.insert(noColour.end(), {0x0A, 0xF6});
    EXPECT_EQ(noColour.size(), 86u + 1 + 1 + 2 + 4 + 1 + 18);
    const StitchSequence s = SHVCodec().read(noColour);
    EXPECT_TRUE(s.colors.empty());
    // No colour to change to: the records stay in the one block.
    EXPECT_EQ(s.blocks, (std::vector<StitchBlock>{makeBlock(0, {S(10, -10), E(10, -10)})}));
}

TEST(SHVCodec, RecordsRunningOutMidColourEndTheDesign)
{
    const ShvHeader h{"Test", 0, 0, {{5, 1}, {3, 2}}};
    const StitchSequence s = SHVCodec().read(shvFile(h, {0x01, 0x02, 0xFF, 0xFE, 0x10, 0x00, 0x7F}));
    ASSERT_EQ(s.colors.size(), 2u);
    EXPECT_EQ(s.colors[1], HusqvarnaSHVPalette::colorStop(2));
    // The odd byte at the end is not a record.
    EXPECT_EQ(s.blocks, std::vector<StitchBlock>{makeBlock(0, {S(1, 2), S(0, 0), S(16, 0), E(16, 0)})});
}

TEST(SHVCodec, RecordsBeyondTheColourCountsStayInTheLastColour)
{
    // No block without a colour: a one-colour design with a record after its count (as the
    // sample files have) reads as one colour.
    const ShvHeader h{"Test", 0, 0, {{2, 5}, {1, 6}}};
    const Bytes records = {0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 0x02, 0x02, 0x02};
    const StitchSequence s = SHVCodec().read(shvFile(h, records));
    ASSERT_EQ(s.colors.size(), 2u);
    EXPECT_EQ(s.blocks, (std::vector<StitchBlock>{makeBlock(0, {S(1, 0), S(2, 0), C(2, 0)}),
                                                  makeBlock(1, {S(2, 1), S(4, 3), S(6, 5), E(6, 5)})}));
    const ShvHeader one{"Test", 0, 0, {{1, 5}}};
    const StitchSequence single = SHVCodec().read(shvFile(one, {0x01, 0x00, 0x80, 0x02}));
    EXPECT_EQ(single.blocks, (std::vector<StitchBlock>{makeBlock(0, {S(1, 0), E(1, 0)})}));
}

TEST(SHVCodec, ColourWithZeroRecordsStillTakesOneRecord)
{
    // The limit is checked once per record, before it is read as a move.
    const ShvHeader h{"Test", 0, 0, {{1, 0}, {0, 1}, {0xFFFFFFFF, 2}}};
    const StitchSequence s = SHVCodec().read(shvFile(h, {0x01, 0x01, 0x02, 0x02, 0x03, 0x03}));
    EXPECT_EQ(s.blocks, (std::vector<StitchBlock>{makeBlock(0, {S(1, 1), C(1, 1)}), makeBlock(1, {S(3, 3), C(3, 3)}),
                                                  makeBlock(2, {S(6, 6), E(6, 6)})}));
}

TEST(SHVCodec, LongJumpsAndJumpMode)
{
    const Bytes records = {0x80, 0x01, 0x00, 0x64, 0xFF, 0x9C, // long jump by (100, -100)
                           0x05, 0x05,                         // a jump while jump mode is on
                           0x80, 0x02,                         // jump mode off
                           0x05, 0x05, 0x80, 0x01, 0x80, 0x00, 0x7F, 0xFF, 0xFB, 0xFB};
    const StitchSequence s = SHVCodec().read(shvFile(unlimited(), records));
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0],
              makeBlock(0, {J(100, -100), J(105, -95), S(110, -90), J(110 - 32768, -90 + 32767), J(105 - 32768, 32672),
                            E(105 - 32768, 32672)}));
}

// How many units each record takes decides where a colour's block ends. Colour 0 allows three
// units, colour 1 is unlimited; the records after the one under test are stitches by (1, 1).
TEST(SHVCodec, RecordUnitsDecideWhereAColourEnds)
{
    struct Case {
        const char* name;
        Bytes first;
        std::vector<Stitch> block0; // before the colour change
    };
    const std::vector<Case> cases = {
        {"stitch", {0x01, 0x01}, {S(1, 1), S(2, 2), S(3, 3)}},
        {"long jump takes three", {0x80, 0x01, 0x00, 0x0A, 0x00, 0x14}, {J(10, 20)}},
        {"jump mode off takes one", {0x80, 0x02}, {S(1, 1), S(2, 2)}},
        {"no-op takes one", {0x80, 0x03}, {S(1, 1), S(2, 2)}},
        {"escape 0x07 takes two", {0x80, 0x07}, {S(-128, 7), S(-127, 8)}},
        {"escape 0x00 takes two", {0x80, 0x00}, {S(-128, 0), S(-127, 1)}},
        {"escape 0x80 takes two", {0x80, 0x80}, {S(-128, -128), S(-127, -127)}},
        {"escape 0xFF takes two", {0x80, 0xFF}, {S(-128, -1), S(-127, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes records = c.first;
        for (int i = 0; i < 4; ++i)
            records.insert(records.end(), {0x01, 0x01});
        const StitchSequence s = SHVCodec().read(shvFile({"Test", 0, 0, {{3, 0}, {0xFFFFFFFF, 1}}}, records));
        ASSERT_EQ(s.blocks.size(), 2u);
        StitchBlock expected(0);
        for (const auto& r : c.block0)
            expected.append(r);
        expected.append(Stitch::colorChange);
        EXPECT_EQ(s.blocks[0], expected);
        ASSERT_FALSE(s.blocks[1].stitches().empty());
        EXPECT_EQ(s.blocks[1].colorIndex, 1);
        EXPECT_EQ(s.blocks[1].stitches().back().kind, Kind::end);
    }
}

TEST(SHVCodec, EscapeMovesFollowJumpMode)
{
    const Bytes records = {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x07, 0x80, 0x02, 0x80, 0x07};
    const StitchSequence s = SHVCodec().read(shvFile(unlimited(), records));
    EXPECT_EQ(s.blocks, std::vector<StitchBlock>{makeBlock(0, {J(0, 0), J(-128, 7), S(-256, 14), E(-256, 14)})});
}

TEST(SHVCodec, PaletteIndicesBeyondTheTableReadAsUnknown)
{
    const ShvHeader h{"Test", 0, 0, {{1, 0}, {1, 42}, {1, 43}, {1, 255}}};
    const StitchSequence s = SHVCodec().read(shvFile(h, {0x01, 0x01}));
    ASSERT_EQ(s.colors.size(), 4u);
    EXPECT_EQ(s.colors[0].thread, (ThreadRef{"Husqvarna Viking", "0"}));
    EXPECT_EQ(s.colors[1], HusqvarnaSHVPalette::colorStop(42));
    EXPECT_EQ(s.colors[2], (ColorStop{RGB(0, 0, 0), "Unknown 43", std::nullopt}));
    EXPECT_EQ(s.colors[3], (ColorStop{RGB(0, 0, 0), "Unknown 255", std::nullopt}));
    // The stitch records ran out in colour 0: one block only.
    EXPECT_EQ(s.blocks.size(), 1u);
}

TEST(SHVCodec, TruncatedHeaderAndRecordsFailWithWhatWasMissing)
{
    const ShvHeader h{"Rose", 4, 3, {{2, 1}, {2, 2}}};
    // 86 header, 1 + 4 name, 2 dimensions, 2 × 4 + 4 preview, 1 count, 18 skipped, 2 × 14 colours.
    const Bytes full = shvFile(h, {0x01, 0x01, 0x02, 0x02});
    const std::size_t name = 86, dims = name + 1 + 4, preview = dims + 2, count = preview + 12, skip = count + 1,
                      table = skip + 18;
    ASSERT_EQ(full.size(), table + 28 + 2);
    auto cut = [&](std::size_t size) { return Bytes(full.begin(), full.begin() + std::ptrdiff_t(size)); };

    struct Case {
        const char* what;
        std::size_t size;
        CodecError error;
    };
    const std::vector<Case> cases = {
        {"empty", 0, CodecError::truncated(86, 0)},
        {"header", 50, CodecError::truncated(86, 50)},
        {"name length", name, CodecError::truncated(1, 0)},
        {"name", name + 3, CodecError::truncated(4, 2)},
        {"width", dims, CodecError::truncated(1, 0)},
        {"height", dims + 1, CodecError::truncated(1, 0)},
        {"preview", preview + 7, CodecError::truncated(12, 7)},
        {"colour count", count, CodecError::truncated(1, 0)},
        {"skipped bytes", skip + 10, CodecError::truncated(18, 10)},
        {"record count", table + 2, CodecError::truncated(4, 2)},
        {"palette index", table + 4, CodecError::truncated(1, 0)},
        {"colour tail", table + 5 + 5, CodecError::truncated(9, 5)},
        {"second colour", table + 14 + 3, CodecError::truncated(4, 3)},
        {"second colour tail", table + 14 + 5 + 8, CodecError::truncated(9, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readError(cut(c.size)), c.error);
    }
    // A complete colour table is enough: its last two bytes are the one record.
    EXPECT_EQ(SHVCodec().read(cut(table + 28)).blocks.size(), 1u);
}

TEST(SHVCodec, LongJumpCutShortFails)
{
    struct Case {
        Bytes records;
        CodecError error;
    };
    const std::vector<Case> cases = {
        {{0x80, 0x01}, CodecError::truncated(2, 0)},
        {{0x80, 0x01, 0x00}, CodecError::truncated(2, 1)},
        {{0x80, 0x01, 0x00, 0x64}, CodecError::truncated(2, 0)},
        {{0x80, 0x01, 0x00, 0x64, 0xFF}, CodecError::truncated(2, 1)},
        {{0x05, 0x05, 0x80, 0x01, 0x00, 0x64, 0xFF}, CodecError::truncated(2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records.size());
        EXPECT_EQ(readError(shvFile(unlimited(), c.records)), c.error);
    }
}

TEST(SHVCodec, BlockOpenedByTheLastRecordIsKept)
{
    // The no-op record opens block 1 and moves nothing: the block keeps only its end record,
    // at the origin because it has no needle position of its own.
    const ShvHeader h{"Test", 0, 0, {{1, 3}, {5, 4}}};
    const StitchSequence s = SHVCodec().read(shvFile(h, {0x01, 0x01, 0x80, 0x03}));
    EXPECT_EQ(s.blocks,
              (std::vector<StitchBlock>{makeBlock(0, {S(1, 1), C(1, 1)}), makeBlock(1, {E(0, 0)})}));
}
