// Barudan U01 and Toyota 10o: 3-byte sign-and-magnitude records, read and written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Formats/Codecs/TenOCodec.h"
#include "Engine/Formats/Codecs/U01Codec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = Stitch::Kind;

namespace {

// Wraps records in a header the reader accepts: 128 bytes of 0x30, then zeros up to offset 256,
// where the records begin.
Bytes u01File(const Bytes& records)
{
    Bytes data(128, 0x30);
    data.resize(256, 0);
    data.insert(data.end(), records.begin(), records.end());
    return data;
}

} // namespace

TEST(U01Codec, SniffAndHeaderLength)
{
    EXPECT_FALSE(U01Codec().sniff(Bytes(255, 0x30)));
    EXPECT_TRUE(U01Codec().sniff(Bytes(256, 0x30)));
    Bytes other(256, 0x30);
    // Offset 127 is the last byte of the run of 0x30 and still counts; offset 200, changed further
    // down, lies beyond it and doesn't.
    other[127] = 0x31;
    EXPECT_FALSE(U01Codec().sniff(other));
    other[127] = 0x30;
    other[200] = 0x00;
    EXPECT_TRUE(U01Codec().sniff(other));
    // A header with no records is still a design: it reads as a single end at the origin.
    EXPECT_EQ(recordsOf(U01Codec().read(Bytes(256, 0x30))), std::vector<Stitch>{at(Kind::end, 0, 0)});
    EXPECT_EQ(codecError([] { U01Codec().read(Bytes(255, 0x30)); }), CodecError::truncated(256, 255));
}

TEST(U01Codec, RecordsReadAsTheirCommands)
{
    struct Case {
        std::string name;
        Bytes records;
        std::vector<Stitch> expected;
    };
    // A record is command, y, x. The magnitudes are unsigned and the command holds the signs: y
    // goes negative unless 0x40 is set, x goes negative when 0x20 is set. So 80 0A 14 leads to
    // (20, -10). In the moving trim, E7 has both bits set: the trim is recorded at (1, -1), then
    // the x of 5 becomes a jump to (-4, -1). An end is added at the last position even when no end
    // record was read.
    const std::vector<Case> cases = {
        {"plain stitch", {0x80, 0x0A, 0x14}, {at(Kind::stitch, 20, -10), at(Kind::end, 20, -10)}},
        {"x negative", {0xA0, 0x0A, 0x14}, {at(Kind::stitch, -20, -10), at(Kind::end, -20, -10)}},
        {"y down", {0xC0, 0x0A, 0x14}, {at(Kind::stitch, 20, 10), at(Kind::end, 20, 10)}},
        {"zero move: 82 nothing, 80 stitch, 81 jump",
         {0x82, 0x00, 0x00, 0x80, 0x00, 0x00, 0x81, 0x00, 0x00},
         {at(Kind::stitch, 0, 0), at(Kind::jump, 0, 0), at(Kind::end, 0, 0)}},
        {"moving trim", {0x80, 0x01, 0x01, 0xE7, 0x00, 0x05},
         {at(Kind::stitch, 1, -1), at(Kind::trim, 1, -1), at(Kind::jump, -4, -1), at(Kind::end, -4, -1)}},
        {"end record stops reading", {0x80, 0x01, 0x01, 0xF8, 0x00, 0x00, 0x80, 0x01, 0x01},
         {at(Kind::stitch, 1, -1), at(Kind::end, 1, -1)}},
        {"stop", {0x80, 0x01, 0x01, 0xE8, 0x00, 0x00}, {at(Kind::stitch, 1, -1), at(Kind::stop, 1, -1), at(Kind::end, 1, -1)}},
        {"trailing partial record", {0x80, 0x01, 0x01, 0x80, 0x01},
         {at(Kind::stitch, 1, -1), at(Kind::end, 1, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordsOf(U01Codec().read(u01File(c.records))), c.expected);
    }
    // A colour change with a move opens the next block with a jump (EA has 0x40 set: y down).
    const StitchSequence s = U01Codec().read(u01File({0x80, 0x01, 0x01, 0xEA, 0x02, 0x00, 0x80, 0x01, 0x01}));
    ASSERT_EQ(s.blocks.size(), 2u);
    // The change stays at the old position; the y move of 2 applies after it, -1 + 2 = 1, and so
    // belongs to the next block.
    EXPECT_EQ(s.blocks[0].stitches().back(), at(Kind::colorChange, 1, -1));
    EXPECT_EQ(s.blocks[1].stitches().front(), at(Kind::jump, 1, 1));
    EXPECT_TRUE(s.colors.empty());
}

TEST(U01Codec, WritesRecordsNeedleCodesAndHeader)
{
    StitchSequence one;
    one.blocks.push_back(makeBlock(0, {S(20, -10), S(20, -10)}));
    const Bytes d = U01Codec().write(one).data;
    // The second stitch repeats the position, so its record has zero magnitudes, with both sign
    // bits added to 0x80 to give E0. The 3 at offset 140 equals the number of records, end
    // included.
    EXPECT_EQ(Bytes(d.begin() + 256, d.end()), (Bytes{0x80, 0x0A, 0x14, 0xE0, 0x00, 0x00, 0xF8, 0x00, 0x00}));
    EXPECT_EQ(d[140], 3);

    // Fifteen blocks: needle codes EA … F6, then E9, EA.
    StitchSequence many;
    // Sixteen blocks have fifteen boundaries. EA to F6 is thirteen codes, so index 12 is the last
    // of them and the next change wraps to E9, not EA.
    for (int i = 0; i < 16; ++i)
        many.blocks.push_back(makeBlock(0, {S(i, 0)}));
    const Bytes m = U01Codec().write(many).data;
    std::vector<std::uint8_t> changes;
    for (std::size_t p = 256; p + 3 <= m.size(); p += 3)
        if (m[p] >= 0xE9 && m[p] <= 0xF6)
            changes.push_back(m[p]);
    ASSERT_EQ(changes.size(), 15u);
    EXPECT_EQ(changes.front(), 0xEA);
    EXPECT_EQ(changes[12], 0xF6);
    EXPECT_EQ(changes[13], 0xE9);
    EXPECT_EQ(changes[14], 0xEA);

    // Header values saturate to 16 bits.
    StitchSequence wide;
    // Clamping turns -40000 into -32768, where plain truncation would give 25536. The header's y
    // is negated, so a y of 50 appears as -50 at offsets 130 and 146.
    wide.blocks.push_back(makeBlock(0, {S(-40000, 0), S(100, 50)}));
    const Bytes w = U01Codec().write(wide).data;
    EXPECT_EQ(i16LEAt(w, 128), -32768);
    EXPECT_EQ(i16LEAt(w, 130), -50);
    EXPECT_EQ(i16LEAt(w, 132), 100);
    EXPECT_EQ(i16LEAt(w, 144), 100);
    EXPECT_EQ(i16LEAt(w, 146), -50);
}

TEST(TenOCodec, RecordsReadAsTheirCommands)
{
    struct Case {
        std::string name;
        Bytes data;
        std::vector<Stitch> expected;
    };
    // The layout and sign bits are those of U01. In the jump row 0x30 is 0x10 for the jump plus
    // 0x20, so (1, -1) moves to (1 - 5, -1 - 5) = (-4, -6). The leading 0x8A record adds no
    // stitch, and rows without it read as well.
    const std::vector<Case> cases = {
        {"stitch", {0x8A, 0, 0, 0x00, 0x0A, 0x14, 0x87, 0, 0}, {at(Kind::stitch, 20, -10), at(Kind::end, 20, -10)}},
        {"y down", {0x40, 0x0A, 0x14, 0x87, 0, 0}, {at(Kind::stitch, 20, 10), at(Kind::end, 20, 10)}},
        {"jump", {0x00, 0x01, 0x01, 0x30, 0x05, 0x05, 0x87, 0, 0},
         {at(Kind::stitch, 1, -1), at(Kind::jump, -4, -6), at(Kind::end, -4, -6)}},
        {"trim moves nothing", {0x00, 0x01, 0x01, 0x81, 0x33, 0x44, 0x87, 0, 0},
         {at(Kind::stitch, 1, -1), at(Kind::trim, 1, -1), at(Kind::end, 1, -1)}},
        {"0x01 ends the design", {0x8A, 0, 0, 0x00, 0x0A, 0x14, 0x01, 0, 0, 0x00, 0x0A, 0x14},
         {at(Kind::stitch, 20, -10), at(Kind::end, 20, -10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recordsOf(TenOCodec().read(c.data)), c.expected);
    }
    // Expected for an end record alone and for a start record alone; input shorter than one record
    // is reported as truncated instead.
    const CodecError none = CodecError::corrupt("10o contains no stitches");
    EXPECT_EQ(codecError([] { TenOCodec().read(Bytes{0x87, 0, 0}); }), none);
    EXPECT_EQ(codecError([] { TenOCodec().read(Bytes{0x8A, 0, 0}); }), none);
    EXPECT_EQ(codecError([] { TenOCodec().read(Bytes{0x8A, 0}); }), CodecError::truncated(3, 2));
}

TEST(TenOCodec, WritesRecords)
{
    StitchSequence one;
    one.blocks.push_back(makeBlock(0, {S(20, -10)}));
    const WriteResult w = TenOCodec().write(one);
    EXPECT_EQ(w.data, (Bytes{0x8A, 0, 0, 0x00, 0x0A, 0x14, 0x87, 0, 0}));
    // Equals the records written, not the stitches given: start, one stitch and end.
    EXPECT_EQ(w.report.stitchesWritten, 3);

    StitchSequence two;
    // The first block ends with its own colour change and the second doesn't, yet one 0x85 stands
    // at each boundary. A move of 300 is too long for one byte and is split evenly into two of 150
    // (0x96), not into 255 and 45.
    two.blocks.push_back(makeBlock(0, {S(300, 0), Stitch::colorChange}));
    two.blocks.push_back(makeBlock(1, {S(300, 1)}));
    two.blocks.push_back(makeBlock(2, {S(300, 2)}));
    EXPECT_EQ(TenOCodec().write(two).data,
              (Bytes{0x8A, 0, 0, 0x00, 0x00, 0x96, 0x00, 0x00, 0x96, 0x85, 0, 0, 0x40, 0x01, 0x00, 0x85, 0, 0, 0x40,
                     0x01, 0x00, 0x87, 0, 0}));
}
