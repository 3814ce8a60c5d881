/*
 * Runs CodecPreflight::prepare on small hand-made sequences and checks two results together: the
 * rewritten sequence and the report of what was lost. The tests start from a permissive set of
 * capabilities and then cap or switch off only what they are about, so a reported loss can be
 * traced to that setting. Coordinates are in tenths of a millimetre while the limits are in
 * millimetres, so a limit of 12.1 lets a step of 121 pass and splits one of 122.
 */
#include <gtest/gtest.h>

#include "Engine/Formats/CodecPreflight.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = CompatibilityReport::LossKind;

namespace {

const MachineFormat& testFormat()
{
    static const MachineFormat f("tst", "Test", "Test", {"tst"}, MachineFormat::Kind::stitch);
    return f;
}

// Sets no size, colour, stitch count or stitch length limit, so those keep their defaults. Tests
// rely on this to get an unchanged sequence and an empty report until they tighten a field.
FormatCapabilities open()
{
    FormatCapabilities c;
    c.read = c.write = true;
    c.storesColorTable = c.supportsTrim = c.supportsStop = true;
    return c;
}

// Returns a copy, so the records stay usable apart from the sequence. A missing block makes at()
// throw, which fails the test instead of reading past the end.
std::vector<Stitch> recordsOf(const StitchSequence& s, std::size_t block = 0)
{
    return s.blocks.at(block).stitches();
}

StitchSequence oneBlock(std::initializer_list<Stitch> records)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, records));
    return s;
}

} // namespace

// The longer axis decides the number of pieces: 250 against 121 needs three. Piece k ends at k/3
// of the way, so -83.3 becomes -83 and -166.6 becomes -166, while the last piece lands exactly on
// the original point. The limit holds for each axis by itself, which is why (121, 121) stays whole
// although its diagonal is about 171.
TEST(CodecPreflight, SplitsLongStitchesIntoEqualPiecesTruncatingTowardZero)
{
    struct Case {
        Stitch record;
        std::vector<Point> pieces;
    };
    const Case cases[] = {
        {S(300, 0), {{100, 0}, {200, 0}, {300, 0}}},
        {S(-250, 0), {{-83, 0}, {-166, 0}, {-250, 0}}},
        {S(130, -40), {{65, -20}, {130, -40}}},
        {S(121, 121), {{121, 121}}},
        {S(122, 0), {{61, 0}, {122, 0}}},
    };
    auto caps = open();
    caps.maxStitchDeltaMM = 12.1;
    for (const auto& c : cases) {
        const auto sequence = oneBlock({c.record});
        auto prepared = CodecPreflight::prepare(sequence, testFormat(), caps, WriteOptions());
        std::vector<Point> points;
        for (const auto& r : recordsOf(prepared.sequence))
            points.push_back(r.point);
        EXPECT_EQ(points, c.pieces);
        // A stitch that already fits must leave no entry at all, not an entry with count zero.
        EXPECT_EQ(prepared.report.loss(Kind::longStitchesSplit).has_value(), c.pieces.size() > 1);
    }
}

// Block 0 ends at (100, 0), so the jump to 400 covers 300 and becomes three jumps: 200, 300 and
// 400. Measured from the origin it would cover 400 and need four, which would change both the
// record count and the first record. Splitting a jump sews nothing different, so the report stays
// lossless.
TEST(CodecPreflight, PositionCarriesAcrossBlocksAndJumpsSplitSilently)
{
    auto caps = open();
    caps.maxStitchDeltaMM = 12.1;
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(100, 0)}));
    s.blocks.push_back(makeBlock(1, {J(400, 0), S(400, 100)}));
    auto prepared = CodecPreflight::prepare(s, testFormat(), caps, WriteOptions());
    EXPECT_TRUE(prepared.report.isLossless());
    auto records = recordsOf(prepared.sequence, 1);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], J(200, 0));
    EXPECT_EQ(records[2], J(400, 0));
    EXPECT_EQ(records[3], S(400, 100));
}

// The sequence holds two trims and one stop, the last trim being its final record, so handling at
// the end of a block is covered too.
TEST(CodecPreflight, TrimsAndStopsFollowTheFormatAndOptions)
{
    StitchSequence s = oneBlock({S(10, 10), Stitch::trim, J(50, 50), S(60, 60), Stitch::stop, S(70, 70), Stitch::trim});
    auto caps = open();
    caps.supportsTrim = false;
    caps.supportsStop = false;

    auto dropped = CodecPreflight::prepare(s, testFormat(), caps, WriteOptions());
    EXPECT_EQ(dropped.report.loss(Kind::trimsDropped)->count, 2);
    EXPECT_EQ(dropped.report.loss(Kind::stopsDropped)->count, 1);
    EXPECT_EQ(countOf(dropped.sequence, Stitch::Kind::trim), 0);
    EXPECT_EQ(dropped.report.losses[0].kind, Kind::trimsDropped);

    // A converted trim becomes a jump to where the needle already is: the first follows S(10, 10)
    // and the second follows S(70, 70), so neither moves the design.
    WriteOptions jumps;
    jumps.trimsBecomeJumps = true;
    auto converted = CodecPreflight::prepare(s, testFormat(), caps, jumps);
    EXPECT_EQ(converted.report.loss(Kind::trimsBecameJumps)->count, 2);
    auto records = recordsOf(converted.sequence);
    EXPECT_EQ(records[1], J(10, 10));
    EXPECT_EQ(records.back(), J(70, 70));
}

// With no earlier record to take a position from, the needle counts as being at (0, 0).
TEST(CodecPreflight, TrimBeforeAnyNeedleBecomesJumpAtOrigin)
{
    auto caps = open();
    caps.supportsTrim = false;
    WriteOptions o;
    o.trimsBecomeJumps = true;
    const auto sequence = oneBlock({Stitch::trim, S(5, 5)});
    auto prepared = CodecPreflight::prepare(sequence, testFormat(), caps, o);
    EXPECT_EQ(recordsOf(prepared.sequence)[0], J(0, 0));
}

// Colours are counted as distinct block indices, not as table entries: the blocks use 0, 1, 0, 2,
// which makes three, although the table has one. Preflight merges or recolours nothing here, so
// the sequence must come back equal to the input.
TEST(CodecPreflight, ColourLimitAndTableAreOnlyReported)
{
    StitchSequence s;
    s.colors = {namedColor(1, 1, 1)};
    for (int c : {0, 1, 0, 2})
        s.blocks.push_back(makeBlock(c, {S(c, c)}));
    auto caps = open();
    caps.maxColors = 2;
    caps.storesColorTable = false;
    auto prepared = CodecPreflight::prepare(s, testFormat(), caps, WriteOptions());
    ASSERT_EQ(prepared.report.losses.size(), 2u);
    EXPECT_EQ(prepared.report.losses[0], (CompatibilityReport::Loss{Kind::colorsExceedLimit, 1, "3 colors, format allows 2"}));
    EXPECT_EQ(prepared.report.losses[1].kind, Kind::colorTableNotStored);
    EXPECT_EQ(prepared.sequence, s);
}

// One side over the limit is enough: 1300 units are 130.0 mm against 126, while 95.5 mm fits
// within 110. Jumps do not count towards the size, however far they go, and a design of exactly
// 126 × 110 mm still fits.
TEST(CodecPreflight, DesignSizeIsReportedFromSewnBoundsOnly)
{
    auto caps = open();
    caps.maxDesignSizeMM = FSize{126, 110};
    StitchSequence big = oneBlock({S(0, 0), S(1300, 955)});
    auto r = CodecPreflight::prepare(big, testFormat(), caps, WriteOptions()).report;
    EXPECT_EQ(r.loss(Kind::designExceedsMaxSize)->detail, "130.0 × 95.5 mm, max 126 × 110");

    StitchSequence jumpsOnly = oneBlock({J(-100000, 0), J(100000, 90000)});
    EXPECT_TRUE(CodecPreflight::prepare(jumpsOnly, testFormat(), caps, WriteOptions()).report.isLossless());
    StitchSequence exact = oneBlock({S(0, 0), S(1260, 1100)});
    EXPECT_TRUE(CodecPreflight::prepare(exact, testFormat(), caps, WriteOptions()).report.isLossless());
}

// The blocks hold 5, 4 and 3 stitches, 12 in all. A limit of 7 keeps the first block whole and two
// stitches of the second, and drops the third block entirely, so 5 stitches are lost.
TEST(CodecPreflight, StitchLimitTruncatesOrThrows)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(1, 0), S(2, 0), S(3, 0), S(4, 0), S(5, 0)}));
    s.blocks.push_back(makeBlock(1, {S(6, 0), S(7, 0), S(8, 0), S(9, 0)}));
    s.blocks.push_back(makeBlock(2, {S(10, 0), S(11, 0), S(12, 0)}));
    auto caps = open();
    caps.maxStitches = 7;
    WriteOptions truncate;
    truncate.truncateToStitchLimit = true;
    auto prepared = CodecPreflight::prepare(s, testFormat(), caps, truncate);
    ASSERT_EQ(prepared.sequence.blocks.size(), 2u);
    EXPECT_EQ(prepared.sequence.blocks[0], s.blocks[0]);
    EXPECT_EQ(prepared.sequence.blocks[1], makeBlock(1, {S(6, 0), S(7, 0)}));
    EXPECT_EQ(prepared.report.loss(Kind::stitchesTruncated)->count, 5);

    // Without the truncate option the same input is refused, and the error carries both the limit
    // and the actual count.
    try {
        CodecPreflight::prepare(s, testFormat(), caps, WriteOptions());
        FAIL();
    } catch (const CodecError& e) {
        EXPECT_EQ(e, CodecError::limitExceeded(CodecError::Limit::maxStitches, 7, 12));
    }
    // report() describes the same excess without throwing, so a caller can ask before writing. Its
    // count is 0 because nothing has been cut.
    auto report = CodecPreflight::report(s, testFormat(), caps, WriteOptions());
    ASSERT_EQ(report.losses.size(), 1u);
    EXPECT_EQ(report.losses[0], (CompatibilityReport::Loss{Kind::stitchesTruncated, 0, "stitch limit exceeded"}));

    // The limit is inclusive: 12 stitches pass a limit of 12.
    caps.maxStitches = 12;
    EXPECT_TRUE(CodecPreflight::prepare(s, testFormat(), caps, WriteOptions()).report.isLossless());
}

// stitchesWritten stays 0 because preparing a sequence writes no file.
TEST(CodecPreflight, OpenFormatKeepsEverySyntheticSequence)
{
    for (const auto& c : syntheticSequences()) {
        auto prepared = CodecPreflight::prepare(c.sequence, testFormat(), open(), WriteOptions());
        EXPECT_EQ(prepared.sequence, c.sequence) << c.name;
        EXPECT_TRUE(prepared.report.isLossless()) << c.name;
        EXPECT_EQ(prepared.report.stitchesWritten, 0);
    }
}

// Dropping the stop leaves block 1 with no records, yet the block must remain with its colour
// index so that the blocks after it keep their positions. This differs from truncation, where a
// block past the limit is removed.
TEST(CodecPreflight, EmptiedBlockStaysInPlace)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {S(1, 1)}));
    s.blocks.push_back(makeBlock(1, {Stitch::stop}));
    s.blocks.push_back(makeBlock(2, {S(2, 2)}));
    auto caps = open();
    caps.supportsStop = false;
    auto prepared = CodecPreflight::prepare(s, testFormat(), caps, WriteOptions());
    ASSERT_EQ(prepared.sequence.blocks.size(), 3u);
    EXPECT_TRUE(prepared.sequence.blocks[1].isEmpty());
    EXPECT_EQ(prepared.sequence.blocks[1].colorIndex, 1);
}
