// PCS, XXX and VIP: colour tables that readers take entry by entry, one per block, and count
// fields that must hold what is written.

#include <gtest/gtest.h>

#include <string>

#include "Engine/Formats/Codecs/PCSCodec.h"
#include "Engine/Formats/Codecs/VIPCodec.h"
#include "Engine/Formats/Codecs/XXXCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using LossKind = CompatibilityReport::LossKind;

namespace {

// Each colour is the other with its bytes reversed, so a codec that swapped red and blue would
// turn one into the other and fail.
const RGB red(250, 10, 10), blue(10, 10, 250);

// Blocks in the colours `indices` of a red and blue palette, three stitches each.
StitchSequence blocksInColours(const std::vector<std::int64_t>& indices)
{
    StitchSequence s;
    s.colors = {namedColor(red.r, red.g, red.b, "Red"), namedColor(blue.r, blue.g, blue.b, "Blue")};
    for (std::size_t k = 0; k < indices.size(); ++k) {
        // Coordinates are multiples of 30 tenths of a millimetre, which is 18 whole PCS units, so
        // the PCS tests start from a sequence that needs no rounding.
        const auto y = std::int32_t(30 * k);
        s.blocks.push_back(makeBlock(indices[k], {S(0, y), S(30, y), S(60, y)}));
    }
    return s;
}

} // namespace

TEST(PCSCodec, WritesOneColourEntryPerBlockInSewingOrder)
{
    const Bytes d = PCSCodec().write(blocksInColours({0, 1, 0})).data;
    // The count is of entries, not of palette colours: red is used by two blocks and stored twice.
    // Entries start at offset 4 and take four bytes, so three of them end at 16.
    ASSERT_EQ(u16LEAt(d, 2), 3u);
    EXPECT_EQ(Bytes(d.begin() + 4, d.begin() + 16), (Bytes{250, 10, 10, 0, 10, 10, 250, 0, 250, 10, 10, 0}));
    const StitchSequence back = PCSCodec().read(d);
    ASSERT_EQ(back.blocks.size(), 3u);
    // Going through the block's own index keeps the check valid whether or not the reader merges
    // equal colours.
    EXPECT_EQ(back.colors.at(std::size_t(back.blocks[2].colorIndex)).rgb, red);
    EXPECT_EQ(back.colors.at(std::size_t(back.blocks[1].colorIndex)).rgb, blue);
}

TEST(PCSCodec, RoundingIsReportedInSixthsOfAMillimetre)
{
    const WriteResult exact = PCSCodec().write(blocksInColours({0}));
    EXPECT_FALSE(exact.report.loss(LossKind::precisionRounded));
    StitchSequence odd = blocksInColours({0});
    // 61 tenths are 36.6 units and 1 tenth is 0.6, so both coordinates are rounded, yet the count
    // below is 1: it goes by record, not by coordinate.
    odd.blocks[0].append(S(61, 1));
    const auto loss = PCSCodec().write(odd).report.loss(LossKind::precisionRounded);
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->count, 1);
    EXPECT_EQ(loss->detail, "PCS units are 1/6 mm");
}

TEST(PCSCodec, CoordinatesAreWrittenToTheNearestUnit)
{
    // Model tenths -> file sixths of a millimetre (y flipped): 0.6 of a unit and more rounds away.
    struct Case {
        std::int32_t x, y;
        std::int32_t fileX, fileY;
    } const cases[] = {
        {5, -10, 3, 6}, {4, 0, 2, 0}, {1, 0, 1, 0}, {-1, 1, -1, -1}, {3, -3, 2, 2}, {2, 2, 1, -1}, {-4, 0, -2, 0},
    };
    // A tenth of a millimetre is 0.6 of a unit: x 4 gives 2.4 and is stored as 2, x 3 gives 1.8
    // and is stored as 2, and y 2 gives -1.2 after the flip and is stored as -1.
    for (const auto& c : cases) {
        StitchSequence s;
        s.colors = {namedColor(red.r, red.g, red.b, "Red")};
        s.blocks.push_back(makeBlock(0, {S(c.x, c.y)}));
        const Bytes d = PCSCodec().write(s).data;
        // Four bytes of header, one colour entry of four and the two-byte record count come before
        // the first record.
        const std::size_t record = 6 + 4;
        // Values are three bytes, little-endian and signed. When the top bit is set, 0x1000000 is
        // taken off, so FF FF FF reads as -1.
        const auto int24 = [&](std::size_t at) {
            std::int32_t v = d[at] | d[at + 1] << 8 | d[at + 2] << 16;
            return v & 0x800000 ? v - 0x1000000 : v;
        };
        EXPECT_EQ(int24(record + 1), c.fileX) << c.x << "," << c.y;
        EXPECT_EQ(int24(record + 5), c.fileY) << c.x << "," << c.y;
    }
}

TEST(PCSCodec, CountsBeyondTheirSixteenBitFieldsAreRefused)
{
    // 65,535 stitches fit; the colour changes between blocks make the records one too many.
    StitchSequence s;
    StitchBlock a(0), b(0);
    for (int i = 0; i < 65534; ++i)
        a.append(S(i % 2 * 5, 0));
    b.append(S(5, 5));
    s.blocks = {a, b};
    // 65,534 stitches, one colour change and one more stitch make 65,536 records.
    EXPECT_EQ(codecError([&] { PCSCodec().write(s); }),
              CodecError::limitExceeded(CodecError::Limit::maxStitches, 65535, 65536));
    // A single block needs no colour change, so the count is its 65,534 stitches. It sits at
    // offset 8, after one colour entry that is written even though the sequence has no palette.
    s.blocks.pop_back();
    EXPECT_EQ(u16LEAt(PCSCodec().write(s).data, 4 + 4), 65534u);
}

TEST(XXXCodec, HeaderColourCountAgreesWithTheEntries)
{
    const Bytes d = XXXCodec().write(blocksInColours({0, 1, 0})).data;
    EXPECT_EQ(u32LEAt(d, 39), 3u);
    const StitchSequence back = XXXCodec().read(d);
    ASSERT_EQ(back.colors.size(), 3u);
    EXPECT_EQ(back.colors[0].rgb, red);
    EXPECT_EQ(back.colors[1].rgb, blue);
    // The reader keeps one colour per entry, so the repeated red comes back as a third colour.
    EXPECT_EQ(back.colors[2].rgb, red);

    // 25 blocks: the table holds 21 entries, the header says 21, the rest is reported.
    std::vector<std::int64_t> many(25);
    for (std::size_t k = 0; k < many.size(); ++k)
        many[k] = std::int64_t(k % 2);
    const WriteResult written = XXXCodec().write(blocksInColours(many));
    // The header must give the entries stored, not the blocks sewn, or a reader would run past the
    // table.
    EXPECT_EQ(u32LEAt(written.data, 39), 21u);
    const auto loss = written.report.loss(LossKind::colorsExceedLimit);
    ASSERT_TRUE(loss);
    EXPECT_EQ(XXXCodec().read(written.data).colors.size(), 21u);
}

TEST(VIPCodec, MoreSegmentsThanTheColourTableHoldsAreRefused)
{
    std::vector<std::int64_t> indices(101);
    for (std::size_t k = 0; k < indices.size(); ++k)
        indices[k] = std::int64_t(k % 2);
    // Unlike XXX, which shortens its table and reports a loss, VIP refuses the whole write at 101
    // blocks. With one block fewer the table is exactly full, and the alternating colours put red
    // at 98 and blue at 99.
    EXPECT_EQ(codecError([&] { VIPCodec().write(blocksInColours(indices)); }),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 100, 101));
    indices.pop_back();
    const StitchSequence back = VIPCodec().read(VIPCodec().write(blocksInColours(indices)).data);
    ASSERT_EQ(back.colors.size(), 100u);
    EXPECT_EQ(back.colors[98].rgb, red);
    EXPECT_EQ(back.colors[99].rgb, blue);
}

TEST(VIPCodec, ColourSectionIsChainedThroughTheScrambleTable)
{
    const Bytes d = VIPCodec().write(blocksInColours({0, 1})).data;
    // Plain r, g, b, 1 per colour; each stored byte also takes the stored byte before it.
    const Bytes plain{250, 10, 10, 1, 10, 10, 250, 1};
    // There is no stored byte before the first, so the chain starts from zero. Decoding must carry
    // the stored byte forward, not the plain one; otherwise every byte after the first could come
    // out wrong.
    std::uint8_t previous = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::uint8_t stored = d[46 + i];
        EXPECT_EQ(std::uint8_t(stored ^ VIPCodec::colorScrambleTable[i] ^ previous), plain[i]) << i;
        previous = stored;
    }
}
