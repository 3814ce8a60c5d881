/*
 * Pins the JEF reader and writer to concrete bytes and to each other. Reader tests feed files
 * assembled by jefFile, so a table entry, offset or control record can be set or damaged byte by
 * byte. Writer tests build a StitchSequence, write it, then check header fields by byte offset and
 * the stitch bytes cut out by stitchData. The round-trip test compares what is read back with what
 * CodecPreflight made of the input, because the writer may split stitches or drop trims first.
 * Coordinates are tenths of a millimetre, and y has the opposite sign in the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;
using LossKind = CompatibilityReport::LossKind;

namespace {

// A JEF file with the given colour table and stitch bytes.
Bytes jefFile(const std::vector<std::int32_t>& table, const Bytes& stitches)
{
    // Tests patch this layout by position: stitch offset at 0, flags at 4, date at 8, colour count
    // at 24, stitch data length at 28, tables from 116. Each colour costs eight bytes, one 32-bit
    // entry in each of two tables, so a single colour puts the stitches at 116 + 8 = 124.
    Bytes out;
    putU32LE(out, std::uint32_t(116 + 8 * table.size()));
    putU32LE(out, 20);
    const std::string date = "20240101120000";
    out.insert(out.end(), date.begin(), date.end());
    // The date fills bytes 8 to 21; these two zeros bring the colour count to byte 24.
    out.insert(out.end(), {0, 0});
    putU32LE(out, std::uint32_t(table.size()));
    // Counted in byte pairs, so a plain stitch adds one and a four-byte control record adds two.
    putU32LE(out, std::uint32_t(stitches.size() / 2));
    // Leaves the hoop and extent fields zero and must come before the tables, which start right at
    // byte 116.
    out.resize(116, 0);
    for (std::int32_t v : table)
        putU32LE(out, std::uint32_t(v));
    for (std::size_t i = 0; i < table.size(); ++i)
        putU32LE(out, 13);
    out.insert(out.end(), stitches.begin(), stitches.end());
    return out;
}

// A path from the origin whose extents are exactly width by height. For 499 × 499 it visits 100,
// 200, 300, 400 and 499 on both axes; for 500 × 100 y stays at 100 after the first step while x
// goes on.
StitchSequence square(std::int32_t width, std::int32_t height, RGB color = {0, 0, 0})
{
    StitchSequence s;
    s.colors = {ColorStop{color, std::nullopt, std::nullopt}};
    s.blocks.push_back(makeBlock(0, {S(0, 0)}));
    // Walk to the far corner in short stitches so the preflight has nothing to split.
    StitchBlock& b = s.blocks[0];
    std::int32_t x = 0, y = 0;
    while (x != width || y != height) {
        x = std::min(width, x + 100);
        y = std::min(height, y + 100);
        b.append(S(x, y));
    }
    return s;
}

// Takes the start from the offset in the file's first four bytes, so it works for any colour table
// length. The offset must lie within the file, as nothing here checks it.
Bytes stitchData(const Bytes& file)
{
    return Bytes(file.begin() + i32LEAt(file, 0), file.end());
}

// A fixed date keeps the written bytes independent of the clock.
WriteOptions dated()
{
    WriteOptions options;
    options.jefDate = "20240102030405";
    return options;
}

} // namespace

TEST(JEFCodec, Sniff)
{
    JEFCodec codec;
    EXPECT_TRUE(codec.sniff(jefFile({1}, {0x80, 0x10})));
    Bytes badFlags = jefFile({1}, {0x80, 0x10});
    // Changes only the low byte of the flags from 20 to 21, so the refusal rests on that field
    // alone.
    badFlags[4] = 21;
    EXPECT_FALSE(codec.sniff(badFlags));
    Bytes badOffset = jefFile({1}, {0x80, 0x10});
    badOffset[0] = 125; // 125 % 8 != 4
    EXPECT_FALSE(codec.sniff(badOffset));
    // One byte short of the 116-byte header.
    EXPECT_FALSE(codec.sniff(Bytes(115, 0)));
    EXPECT_TRUE(JEFCodec::hoop(4) == JEFCodec::Hoop::h200x200);
    // An unknown hoop number gives an empty result rather than a default hoop.
    EXPECT_FALSE(JEFCodec::hoop(5));
}

TEST(JEFCodec, ReaderErrors)
{
    struct Case {
        const char* what;
        Bytes data;
        CodecError expected;
    };
    Bytes farOffset = jefFile({1}, {});
    farOffset[0] = 200;
    Bytes manyColors = jefFile({1}, {});
    // The count is little-endian, so 0x10 followed by 0x27 reads as 0x2710, the first value above
    // the limit of 9999.
    manyColors[24] = 0x10;
    manyColors[25] = 0x27; // 10000
    // With no table the file ends at byte 116 and the offset, also 116, is still in range. Two
    // entries would need bytes past the end, so the count itself is reported as implausible.
    Bytes shortTable = jefFile({}, {});
    shortTable[24] = 2;    // claims two entries, holds none
    const Case cases[] = {
        {"shorter than the header", Bytes(115, 0), CodecError::truncated(116, 115)},
        {"stitch offset beyond the data", farOffset, CodecError::corrupt("JEF stitch offset 200 beyond end of file (124 bytes)")},
        {"colour count above 9999", manyColors, CodecError::corrupt("JEF color count 10000 implausible")},
        {"colour table beyond the data", shortTable, CodecError::corrupt("JEF color count 2 implausible")},
        {"unknown control", jefFile({1}, {0x80, 0x7A, 0x00, 0x00}), CodecError::corrupt("unknown JEF control 0x7A")},
    };
    // Compares the whole error, including the numbers in its text, so rewording a reader message
    // breaks this table.
    for (const Case& c : cases)
        EXPECT_EQ(codecError([&] { JEFCodec().read(c.data); }), c.expected) << c.what;
}

// A file cut inside its stitch data keeps every whole record before the cut and says it was
// cut; a file that reaches its end record reads without a warning.
TEST(JEFCodec, FilesCutShortKeepTheirWholeRecordsWithAWarning)
{
    struct Case {
        const char* what;
        Bytes stitchData;
        std::vector<Kind> expected;
        std::vector<ReadWarning> warnings;
    };
    const std::vector<ReadWarning> cut{ReadWarning::stitchDataCutShort};
    const Case cases[] = {
        {"one byte left", {0x01, 0x01, 0x05}, {Kind::stitch, Kind::end}, cut},
        {"control record cut short", {0x80, 0x02, 0x01}, {Kind::end}, cut},
        {"colour change cut short", {0x01, 0x01, 0x02, 0x02, 0x80, 0x01}, {Kind::stitch, Kind::stitch, Kind::end}, cut},
        {"cut between records", {0x01, 0x01, 0x02, 0x02}, {Kind::stitch, Kind::stitch, Kind::end}, cut},
        {"no stitch data at all", {}, {Kind::end}, cut},
        {"whole file", {0x01, 0x01, 0x80, 0x10}, {Kind::stitch, Kind::end}, {}},
        {"bytes after the end record", {0x01, 0x01, 0x80, 0x10, 0x05}, {Kind::stitch, Kind::end}, {}},
    };
    for (const Case& c : cases) {
        const Bytes file = jefFile({1}, c.stitchData);
        // The reader closes a cut sequence with an end of its own: 01 01 05 gives one stitch,
        // drops the lone 05 and still ends in Kind::end. Only the warning tells such a file from a
        // whole one.
        const ReadResult result = JEFCodec().readWithWarnings(file);
        // Flattened over the blocks, so the expected lists don't depend on where a colour change
        // would split them.
        std::vector<Kind> kinds;
        for (const auto& block : result.sequence.blocks)
            for (const auto& stitch : block.stitches())
                kinds.push_back(stitch.kind);
        EXPECT_EQ(kinds, c.expected) << c.what;
        EXPECT_EQ(result.warnings, c.warnings) << c.what;
        // The registry's plain read gives the same sequence.
        EXPECT_EQ(JEFCodec().read(file), result.sequence) << c.what;
    }
}

TEST(JEFCodec, EmptyStitchDataIsOneEndRecord)
{
    // Neither colours nor stitch bytes: the caller still gets one block to work with.
    StitchSequence s = JEFCodec().read(jefFile({}, {}));
    ASSERT_EQ(s.blocks.size(), 1u);
    EXPECT_EQ(s.blocks[0].stitches(), (std::vector<Stitch>{Stitch::end}));
}

// Three zero-length jumps in a row are the threshold. One or two stay jumps, while three or five
// collapse into a single trim, so the length of the run is lost beyond that point.
TEST(JEFCodec, ZeroJumpsAndTrims)
{
    struct Case {
        int zeroJumps;
        std::vector<Kind> expected;
    };
    const Case cases[] = {
        {1, {Kind::stitch, Kind::jump, Kind::stitch, Kind::end}},
        {2, {Kind::stitch, Kind::jump, Kind::jump, Kind::stitch, Kind::end}},
        {3, {Kind::stitch, Kind::trim, Kind::stitch, Kind::end}},
        {5, {Kind::stitch, Kind::trim, Kind::stitch, Kind::end}},
    };
    for (const Case& c : cases) {
        Bytes stitches = {0x05, 0x05};
        for (int i = 0; i < c.zeroJumps; ++i)
            stitches.insert(stitches.end(), {0x80, 0x02, 0x00, 0x00});
        stitches.insert(stitches.end(), {0x01, 0x01, 0x80, 0x10});
        StitchSequence s = JEFCodec().read(jefFile({1}, stitches));
        ASSERT_EQ(s.blocks.size(), 1u);
        EXPECT_EQ(kinds(s.blocks[0]), c.expected) << c.zeroJumps;
        // y grows upwards in the file.
        EXPECT_EQ(s.blocks[0].stitches().front().point, Point(5, -5));
    }
}

TEST(JEFCodec, ColourTable)
{
    // Table 1, 0, -12, 79: a stop after the first block; negative entries read as their
    // absolute value; unknown entries become black "Unknown N".
    Bytes stitches = {0x01, 0x00, 0x80, 0x01, 0x00, 0x00, // stop (table position 1 is 0)
                      0x01, 0x00, 0x80, 0x01, 0x02, 0x03, // change to block 1, then a jump
                      0x01, 0x00, 0x80, 0x01, 0x00, 0x00, // change to block 2
                      0x01, 0x00, 0x80, 0x01, 0x00, 0x00, // change right before the end
                      0x80, 0x10};
    // Each 80 01 record moves one position along the table: first to 0, a stop that stays in the
    // block, then to -12 and 79, which open blocks 1 and 2. The fourth steps past the table's end.
    // Stops take no colour, hence three colours from four entries.
    StitchSequence s = JEFCodec().read(jefFile({1, 0, -12, 79}, stitches));
    ASSERT_EQ(s.colors.size(), 3u);
    EXPECT_EQ(s.colors[0], JanomeJEFPalette::entry(1)->colorStop());
    EXPECT_EQ(s.colors[1], JanomeJEFPalette::entry(12)->colorStop());
    EXPECT_EQ(s.colors[2], (ColorStop{RGB{0, 0, 0}, "Unknown 79", std::nullopt}));
    ASSERT_EQ(s.blocks.size(), 3u);
    EXPECT_EQ(kinds(s.blocks[0]),
              (std::vector<Kind>{Kind::stitch, Kind::stop, Kind::stitch, Kind::colorChange}));
    EXPECT_EQ(kinds(s.blocks[1]), (std::vector<Kind>{Kind::jump, Kind::stitch, Kind::colorChange}));
    // Two stitches of +1 put x at 2, and the change record's own delta (2, 3) adds to that: x = 4,
    // y = -3. The movement belongs to the new block, as a jump.
    EXPECT_EQ(s.blocks[1].stitches()[0].point, Point(4, -3));
    // The change right before the end leaves no empty block: the end joins block 2.
    EXPECT_EQ(kinds(s.blocks[2]), (std::vector<Kind>{Kind::stitch, Kind::colorChange, Kind::end}));
    EXPECT_EQ(s.blocks[2].colorIndex, 2);
}

TEST(JEFCodec, HeaderArithmetic)
{
    StitchSequence s;
    s.colors = {ColorStop{RGB{0, 0, 0}, std::nullopt, std::nullopt}, ColorStop{RGB{255, 255, 255}, std::nullopt, std::nullopt}};
    // The extents run over both blocks: x from -10 to 100 and y from -20 to 30, with the last y
    // coming from block 1.
    s.blocks.push_back(makeBlock(0, {S(-10, -20), Stitch::stop, S(100, 21)}));
    s.blocks.push_back(makeBlock(1, {J(90, 21), S(90, 30)}));
    auto written = JEFCodec().write(s, dated());
    const Bytes& d = written.data;
    // Table 1, 0, 2: black, the stop, white.
    EXPECT_EQ(i32LEAt(d, 0), 116 + 8 * 3);
    EXPECT_EQ(i32LEAt(d, 4), 20);
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 22), "20240102030405");
    EXPECT_EQ(i32LEAt(d, 24), 3);
    EXPECT_EQ(i32LEAt(d, 116), 1);
    EXPECT_EQ(i32LEAt(d, 120), 0);
    EXPECT_EQ(i32LEAt(d, 124), 2);
    EXPECT_EQ(i32LEAt(d, 128), 13);
    // W = 110, H = 50: halves 55 and 25, hoop 50 × 50.
    EXPECT_EQ(i32LEAt(d, 32), std::int32_t(JEFCodec::Hoop::h50x50));
    EXPECT_EQ(i32LEAt(d, 36), 55);
    EXPECT_EQ(i32LEAt(d, 40), 25);
    // From byte 52 come four edge blocks of 16 bytes, one per hoop, each holding half the hoop
    // size less half the design size. For the 50 × 50 hoop at byte 68 that is 250 - 55 = 195.
    EXPECT_EQ(i32LEAt(d, 52), 550 - 55);
    EXPECT_EQ(i32LEAt(d, 56), 550 - 25);
    EXPECT_EQ(i32LEAt(d, 68), 250 - 55);
    EXPECT_EQ(i32LEAt(d, 84), 700 - 55);
    EXPECT_EQ(i32LEAt(d, 104), 1000 - 25);
    // Deltas are signed bytes with y negated: from (-10, -20) to (100, 21) is +110 and +41, stored
    // as 6E and D7, which is -41. The first record is measured from the origin.
    Bytes expected = {0xF6, 0x14,             // (-10, -20)
                      0x80, 0x01, 0x00, 0x00, // stop
                      0x6E, 0xD7,             // (+110, +41)
                      0x80, 0x01, 0x00, 0x00, // end of block 0
                      0x80, 0x02, 0xF6, 0x00, // jump (-10, 0)
                      0x00, 0xF7,             // (0, +9)
                      0x80, 0x10};
    EXPECT_EQ(stitchData(d), expected);
    // Twenty bytes make ten pairs, while stitchesWritten counts just the three real stitches and
    // leaves out the jump, the stop and the end.
    EXPECT_EQ(i32LEAt(d, 28), std::int32_t(expected.size() / 2));
    EXPECT_EQ(written.report.stitchesWritten, 3);
}

TEST(JEFCodec, HoopBySize)
{
    struct Case {
        std::int32_t width, height;
        JEFCodec::Hoop hoop;
    };
    // A design must be strictly smaller than the hoop in both directions: 499 still takes 50 × 50,
    // but 500 moves on to the next size. Anything from 2000 up in either direction falls back to
    // h110x110, although it doesn't fit there.
    const Case cases[] = {
        {499, 499, JEFCodec::Hoop::h50x50},     {500, 100, JEFCodec::Hoop::h126x110},
        {100, 500, JEFCodec::Hoop::h126x110},   {1259, 1099, JEFCodec::Hoop::h126x110},
        {1399, 1999, JEFCodec::Hoop::h140x200}, {1999, 1999, JEFCodec::Hoop::h200x200},
        {2000, 100, JEFCodec::Hoop::h110x110},  {100, 2000, JEFCodec::Hoop::h110x110},
    };
    for (const Case& c : cases) {
        Bytes d = JEFCodec().write(square(c.width, c.height), dated()).data;
        EXPECT_EQ(i32LEAt(d, 32), std::int32_t(c.hoop)) << c.width << " × " << c.height;
    }
    // 200 mm wide fits none of the four hoops of the edge blocks.
    Bytes wide = JEFCodec().write(square(2000, 100), dated()).data;
    for (std::size_t at = 52; at < 116; at += 4)
        EXPECT_EQ(i32LEAt(wide, at), -1) << at;
    // Halves round away from zero: 499 / 2 gives 250.
    Bytes odd = JEFCodec().write(square(499, 499), dated()).data;
    EXPECT_EQ(i32LEAt(odd, 36), 250);
    // 250 - 250 = 0 is a real margin, distinct from the -1 that marks a hoop the design doesn't
    // fit.
    EXPECT_EQ(i32LEAt(odd, 68), 0);
}

TEST(JEFCodec, ColourIndicesOfConsecutiveBlocks)
{
    StitchSequence s;
    s.colors = {ColorStop{RGB{1, 1, 1}, std::nullopt, std::nullopt}, ColorStop{RGB{1, 1, 1}, std::nullopt, std::nullopt}, ColorStop{RGB{2, 2, 2}, std::nullopt, std::nullopt}};
    s.blocks.push_back(makeBlock(0, {S(0, 0)}));
    s.blocks.push_back(makeBlock(1, {S(1, 0)}));
    s.blocks.push_back(makeBlock(2, {S(2, 0)}));
    auto written = JEFCodec().write(s, dated());
    // All three lie nearest entry 1. The second, of the very same colour as the first, shares
    // it; the third, of a different colour, takes the next nearest entry.
    EXPECT_EQ(i32LEAt(written.data, 116), 1);
    EXPECT_EQ(i32LEAt(written.data, 120), 1);
    EXPECT_EQ(i32LEAt(written.data, 124), 46);
    ASSERT_TRUE(written.report.loss(LossKind::precisionRounded));
    // Counts colour stops and not palette entries, so the repeated colour is counted too.
    EXPECT_EQ(written.report.loss(LossKind::precisionRounded)->count, 3);
    EXPECT_EQ(written.report.loss(LossKind::precisionRounded)->detail,
              "3 colors snapped to the nearest Janome palette entry");
}

TEST(JEFCodec, DateField)
{
    WriteOptions shortDate;
    shortDate.jefDate = "2024";
    Bytes d = JEFCodec().write(StitchSequence{}, shortDate).data;
    // A short date is filled up with zeros on the right and a long one is cut at fourteen
    // characters, so the fields behind it never move.
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 22), "20240000000000");
    WriteOptions longDate;
    longDate.jefDate = "2024010203040599";
    d = JEFCodec().write(StitchSequence{}, longDate).data;
    EXPECT_EQ(std::string(d.begin() + 8, d.begin() + 22), "20240102030405");
    // Without a date: fourteen digits of the local time.
    d = JEFCodec().write(StitchSequence{}, WriteOptions()).data;
    const std::string now(d.begin() + 8, d.begin() + 22);
    EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos) << now;
    // Comparing as text works because both sides are four digits.
    EXPECT_GE(now.substr(0, 4), "2024");
}

TEST(JEFCodec, TrimsAsZeroJumpsReadBackAsTrims)
{
    StitchSequence s;
    // The jump of 40 after the trim must survive as its own record. If the reader counted it into
    // the run of zero jumps, the trim or the jump would be lost.
    s.blocks.push_back(makeBlock(0, {S(0, 0), S(10, 0), Stitch::trim, J(50, 0), S(60, 0)}));
    WriteOptions options = dated();
    options.jefTrimsAsZeroJumps = true;
    auto written = JEFCodec().write(s, options);
    EXPECT_TRUE(written.report.isLossless());
    StitchSequence back = JEFCodec().read(written.data);
    EXPECT_EQ(kinds(back.blocks[0]),
              (std::vector<Kind>{Kind::stitch, Kind::stitch, Kind::trim, Kind::jump, Kind::stitch, Kind::end}));

    // Without the option the preflight drops the trim and says so.
    auto dropped = JEFCodec().write(s, dated());
    EXPECT_EQ(dropped.report.loss(LossKind::trimsDropped)->count, 1);
}

TEST(JEFCodec, ByteDeltaLimits)
{
    // ±127 fits one record; the preflight splits anything longer.
    StitchSequence s;
    // The way back from (127, -127) is (-127, +127), stored as 81 81 after the sign change. The
    // last move of 128 is one too long and becomes two stitches, so three go in and four come
    // back.
    s.blocks.push_back(makeBlock(0, {S(127, -127), S(0, 0), S(128, 0)}));
    auto written = JEFCodec().write(s, dated());
    Bytes data = stitchData(written.data);
    EXPECT_EQ((Bytes(data.begin(), data.begin() + 4)), (Bytes{0x7F, 0x7F, 0x81, 0x81}));
    EXPECT_EQ(written.report.loss(LossKind::longStitchesSplit)->count, 1);
    EXPECT_EQ(JEFCodec().read(written.data).totalStitchCount(), 4);
}

TEST(JEFCodec, ColourTableLongerThanTheReaderAcceptsIsRefused)
{
    StitchSequence s;
    StitchBlock b(0);
    // The 9999 stops plus the entry for the block's own colour make 10000, one more than the
    // reader accepts. i % 50 keeps the moves short enough not to be split.
    for (int i = 0; i < 9999; ++i) {
        b.append(S(i % 50, 0));
        b.append(Stitch::stop);
    }
    s.blocks.push_back(b);
    EXPECT_EQ(codecError([&] { JEFCodec().write(s, dated()); }),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 9999, 10000));
}

TEST(JEFCodec, RoundTripsSyntheticSequences)
{
    for (bool zeroJumps : {false, true}) {
        for (const SyntheticCase& c : syntheticSequences()) {
            SCOPED_TRACE(c.name + (zeroJumps ? " with trims" : ""));
            WriteOptions options = dated();
            options.jefTrimsAsZeroJumps = zeroJumps;
            // The static capabilities know nothing of the options, so trim support is set by hand
            // to match what the writer does with jefTrimsAsZeroJumps.
            FormatCapabilities caps = JEFCodec::staticCapabilities();
            caps.supportsTrim = zeroJumps;
            auto prepared = CodecPreflight::prepare(c.sequence, JEFCodec::staticFormat(), caps, options);
            auto written = JEFCodec().write(c.sequence, options);
            StitchSequence back = JEFCodec().read(written.data);
            EXPECT_EQ(written.report.stitchesWritten, prepared.sequence.totalStitchCount());
            // Measured against the prepared sequence: the original may hold long stitches or trims
            // that the file stores differently.
            EXPECT_EQ(stitchPoints(back), stitchPoints(prepared.sequence));
            EXPECT_EQ(countOf(back, Kind::stop), countOf(prepared.sequence, Kind::stop));
            EXPECT_EQ(countOf(back, Kind::trim), countOf(prepared.sequence, Kind::trim));
            EXPECT_EQ(stitchPointsByBlock(back).size(), stitchPointsByBlock(prepared.sequence).size());
            // Every block reads back in a Janome palette colour.
            for (const auto& block : back.blocks) {
                // Blocks without stitches are passed over, since no colour shows in them.
                if (block.stitchCount() > 0) {
                    EXPECT_TRUE(back.colors.at(std::size_t(block.colorIndex)).thread);
                }
            }
        }
    }
}

TEST(JEFCodec, DamagedInputOnlyThrowsCodecErrors)
{
    // Starts from valid files, so the damage reaches the code behind the header checks as well.
    for (const SyntheticCase& c : syntheticSequences())
        expectOnlyCodecErrors<JEFCodec>(JEFCodec().write(c.sequence, dated()).data);
}
