/*
 * Checks the EXP codec in both directions: byte lists against decoded blocks, sequences against
 * exact bytes, and a write followed by a read. A plain record is two signed bytes, x and then
 * negated y, while 0x80 starts a four-byte command whose second byte selects jump, colour change,
 * stitch or trim. A stop is written with the colour change command, so it reads back as the start
 * of a new block. The segment and round-trip tests rest on that rule when they predict block
 * counts.
 */
#include <gtest/gtest.h>

#include "Engine/Formats/Codecs/EXPCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = CompatibilityReport::LossKind;

namespace {

StitchSequence readBytes(std::initializer_list<std::uint8_t> bytes)
{
    Bytes data(bytes);
    return EXPCodec().read(data);
}

// Hands back the error the reader threw, so that a case fits on one line. If nothing is thrown,
// the test is already marked as failed, and the value returned at the end matches none of the
// errors the callers expect.
CodecError readError(std::initializer_list<std::uint8_t> bytes)
{
    try {
        readBytes(bytes);
    } catch (const CodecError& e) {
        return e;
    }
    ADD_FAILURE() << "read did not fail";
    return CodecError::unrecognized();
}

} // namespace

TEST(EXPCodec, FormatCapabilitiesAndNoContentTest)
{
    EXPECT_EQ(EXPCodec::staticFormat(), MachineFormat("exp", "Melco EXP", "Melco", {"exp"}, MachineFormat::Kind::stitch));
    const auto& c = EXPCodec::staticCapabilities();
    EXPECT_TRUE(c.read && c.write && c.supportsTrim && c.supportsStop && !c.storesColorTable);
    EXPECT_EQ(c.maxStitchDeltaMM, 12.7);
    // A readable stream, one stitch and a colour change, and still sniff answers false: the codec
    // does not claim a file by its content.
    Bytes data{0x0A, 0x14, 0x80, 0x01, 0x00, 0x00};
    EXPECT_FALSE(EXPCodec().sniff(data));
}

// A colour change opens a new block only when something follows it; at the end of the data, the
// end record stays in the old block. Its own movement bytes, if not zero, become a jump in the new
// block: 05 00 after (10, -20) gives J(15, -20). Two changes in a row leave a middle block that
// holds only a colour change. The movement bytes of a trim, here 0x33 and 0x44, are dropped.
TEST(EXPCodec, ReadsRecords)
{
    struct Case {
        const char* name;
        StitchSequence got;
        std::vector<std::vector<Stitch>> blocks;
    };
    // The reads run while this table is being built, so an exception there ends the test before a
    // case name is traced.
    const Case cases[] = {
        {"stitch", readBytes({0x0A, 0x14}), {{S(10, -20), at(Stitch::Kind::end, 10, -20)}}},
        {"jump then stitch", readBytes({0x80, 0x04, 0x0A, 0x0A, 0x05, 0x05}),
         {{J(10, -10), S(15, -15), at(Stitch::Kind::end, 15, -15)}}},
        {"leading trim", readBytes({0x80, 0x80, 0x33, 0x44}), {{Stitch::trim, Stitch::end}}},
        {"trailing colour change", readBytes({0x0A, 0x14, 0x80, 0x01, 0x00, 0x00}),
         {{S(10, -20), at(Stitch::Kind::colorChange, 10, -20), at(Stitch::Kind::end, 10, -20)}}},
        {"colour change with jump", readBytes({0x0A, 0x14, 0x80, 0x01, 0x05, 0x00, 0x01, 0x01}),
         {{S(10, -20), at(Stitch::Kind::colorChange, 10, -20)}, {J(15, -20), S(16, -21), at(Stitch::Kind::end, 16, -21)}}},
        {"control stitch", readBytes({0x80, 0x02, 0xFF, 0xFE}), {{S(-1, 2), at(Stitch::Kind::end, -1, 2)}}},
        {"double colour change", readBytes({0x01, 0x01, 0x80, 0x01, 0, 0, 0x80, 0x01, 0, 0, 0x01, 0x01}),
         {{S(1, -1), at(Stitch::Kind::colorChange, 1, -1)}, {Stitch::colorChange}, {S(2, -2), at(Stitch::Kind::end, 2, -2)}}},
        {"empty", readBytes({}), {{Stitch::end}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.got.blocks.size(), c.blocks.size());
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(c.got.blocks[i].stitches(), c.blocks[i]);
            // The data carries no thread colours, so blocks are simply numbered in order.
            EXPECT_EQ(c.got.blocks[i].colorIndex, static_cast<std::int64_t>(i));
        }
        EXPECT_TRUE(c.got.colors.empty());
    }
}

// truncated holds what the current record needs and what is left from its start, not totals for
// the file. After the stitch 0A 14, the command 80 04 needs 4 bytes and has 2; a lone last byte
// needs 2 and has 1.
TEST(EXPCodec, ReadFailures)
{
    EXPECT_EQ(readError({0x80, 0x03, 0x00, 0x00}), CodecError::corrupt("unknown EXP control 0x03"));
    EXPECT_EQ(readError({0x80, 0xFE, 0x00, 0x00}), CodecError::corrupt("unknown EXP control 0xFE"));
    EXPECT_EQ(readError({0x0A, 0x14, 0x80, 0x04}), CodecError::truncated(4, 2));
    EXPECT_EQ(readError({0x0A, 0x14, 0x80, 0x04, 0x01}), CodecError::truncated(4, 3));
    EXPECT_EQ(readError({0x01, 0x02, 0x03}), CodecError::truncated(2, 1));
}

TEST(EXPCodec, WritesRecords)
{
    StitchSequence one;
    one.blocks.push_back(makeBlock(0, {S(10, -20)}));
    auto r = EXPCodec().write(one);
    EXPECT_EQ(r.data, (Bytes{0x0A, 0x14}));
    EXPECT_EQ(r.report.stitchesWritten, 1);
    EXPECT_TRUE(r.report.isLossless());

    StitchSequence two;
    two.colors = {namedColor(1, 2, 3)};
    // Steps are taken from the last position, across commands and blocks: J(3, 3) is written as
    // (2, 2) from (1, 1), and S(2, 2) in the next block as (-1, -1), bytes FF 01. Block 0 ends
    // with its own colour change, so none is added before block 1. Block 1 has none, so the writer
    // supplies it.
    two.blocks.push_back(makeBlock(0, {S(1, 1), J(3, 3), Stitch::trim, Stitch::stop, Stitch::colorChange}));
    two.blocks.push_back(makeBlock(1, {S(2, 2)}));
    two.blocks.push_back(makeBlock(2, {S(200, 2)}));
    auto w = EXPCodec().write(two);
    EXPECT_EQ(w.data, (Bytes{0x01, 0xFF, 0x80, 0x04, 0x02, 0xFE, 0x80, 0x80, 0x07, 0x00, 0x80, 0x01, 0x00, 0x00, 0x80,
                             0x01, 0x00, 0x00, 0xFF, 0x01, 0x80, 0x01, 0x00, 0x00, 0x63, 0x00, 0x63, 0x00}));
    // Counts written records, commands included: four plain records and five commands.
    EXPECT_EQ(w.report.stitchesWritten, 9);
    EXPECT_EQ(w.report.losses.size(), 2u);
    EXPECT_EQ(w.report.losses[0].kind, Kind::colorTableNotStored);
    // From x 2 to 200 is 198 steps, more than the 127 a signed byte holds, so it goes out as 99 +
    // 99 (0x63). The loss counts the one stitch, not its two pieces.
    EXPECT_EQ(w.report.losses[1], (CompatibilityReport::Loss{Kind::longStitchesSplit, 1, std::nullopt}));

    StitchSequence far;
    // 200 steps are split evenly into 100 + 100, not into 127 + 73.
    far.blocks.push_back(makeBlock(0, {S(200, 0)}));
    EXPECT_EQ(EXPCodec().write(far).data, (Bytes{0x64, 0x00, 0x64, 0x00}));
}

TEST(EXPCodec, LooksLikeStitchData)
{
    EXPECT_FALSE(EXPCodec::looksLikeStitchData(Bytes{1, 2, 3}));
    EXPECT_TRUE(EXPCodec::looksLikeStitchData(Bytes{1, 2, 3, 4}));
    // Carriage return, line feed and tab have to count as text. If none of these four bytes did,
    // 46 of 50, or 92 %, would be text and the string would pass as stitch data.
    std::string text = "Hello world\r\nThis is a text file with\tsome lines.\n";
    EXPECT_FALSE(EXPCodec::looksLikeStitchData(Bytes(text.begin(), text.end())));
    // Exactly 95 % text bytes in the examined first 4,096 bytes is text; 94.9 % is not.
    Bytes data(8000, 'a');
    // Over all 8,000 bytes the text share would be 7,795 / 8,000, about 97.4 %, and the answer
    // would flip, so this case also pins the 4,096-byte cut-off.
    for (int i = 0; i < 4096 - 3891; ++i)
        data[static_cast<std::size_t>(i)] = 0x01; // 3891 / 4096 = 94.995 %
    EXPECT_TRUE(EXPCodec::looksLikeStitchData(data));
    Bytes exact(2000, 'a');
    for (int i = 0; i < 100; ++i)
        exact[static_cast<std::size_t>(i)] = 0x0B; // 1900 / 2000 = 95 %
    EXPECT_FALSE(EXPCodec::looksLikeStitchData(exact));
    exact[100] = 0x0C; // 94.95 %
    EXPECT_TRUE(EXPCodec::looksLikeStitchData(exact));
}

// Gives one colour index for each block that the written file reads back as. A stop splits its
// block and both parts keep the same index, as in {5, 5}. A closing colour change starts no
// segment, while an empty block still takes one. Even without blocks there is one segment, 0,
// because the reader returns a single block for empty data.
TEST(EXPCodec, SegmentColourIndices)
{
    struct Case {
        const char* name;
        std::vector<StitchBlock> blocks;
        std::vector<std::int64_t> segments;
    };
    const Case cases[] = {
        {"no blocks", {}, {0}},
        {"one block", {makeBlock(3, {S(1, 1), S(2, 2)})}, {3}},
        {"two blocks", {makeBlock(0, {S(1, 1)}), makeBlock(1, {S(2, 2)})}, {0, 1}},
        {"ends with colour change", {makeBlock(0, {S(1, 1), Stitch::colorChange})}, {0}},
        {"stop inside", {makeBlock(5, {S(1, 1), Stitch::stop, S(2, 2)})}, {5, 5}},
        {"empty middle block", {makeBlock(0, {S(1, 1)}), StitchBlock(7), makeBlock(2, {S(2, 2)})}, {0, 7, 2}},
        {"only end", {makeBlock(4, {Stitch::end})}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StitchSequence s;
        s.blocks = c.blocks;
        EXPECT_EQ(EXPCodec::segmentColorIndices(s), c.segments);
        // The written file reads back as exactly that many blocks.
        auto back = EXPCodec().read(EXPCodec().write(s).data);
        EXPECT_EQ(back.blocks.size(), c.segments.size());
    }
}

TEST(EXPCodec, SyntheticSequencesRoundTrip)
{
    for (const auto& c : syntheticSequences()) {
        SCOPED_TRACE(c.name);
        auto result = EXPCodec().write(c.sequence);
        auto back = EXPCodec().read(result.data);
        auto expected = stitchPoints(c.sequence);
        // Splitting adds points along the way, so the lists cannot match; the count must grow and
        // the last point must stay where it was.
        if (result.report.loss(Kind::longStitchesSplit)) {
            EXPECT_GT(stitchPoints(back).size(), expected.size());
            EXPECT_EQ(stitchPoints(back).back(), expected.back());
        } else {
            EXPECT_EQ(stitchPoints(back), expected);
        }
        // Compared with the segments, not with the input's own blocks, because a stop inside a
        // block adds a block on the way back.
        EXPECT_EQ(back.blocks.size(), EXPCodec::segmentColorIndices(c.sequence).size());
        EXPECT_EQ(countOf(back, Stitch::Kind::trim), countOf(c.sequence, Stitch::Kind::trim));
        EXPECT_EQ(finalNeedle(back), finalNeedle(c.sequence));
        EXPECT_TRUE(back.colors.empty());
        EXPECT_EQ(result.report.loss(Kind::colorTableNotStored).has_value(), !c.sequence.colors.empty());
        // Only the losses the report names: nothing else is lost.
        for (const auto& loss : result.report.losses)
            EXPECT_TRUE(loss.kind == Kind::colorTableNotStored || loss.kind == Kind::longStitchesSplit);
    }
}
