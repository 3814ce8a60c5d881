/*
 * Checks StitchSequence, a palette of colour stops with an ordered list of blocks: its totals, its
 * validation findings and its JSON form. Totals are gathered from the statistics of the blocks,
 * and findings are reported as values without stopping the work. A sequence with findings can
 * therefore still be counted, written and read back. The JSON tests also cover single stitches and
 * blocks, where decoding normalises the records and works out the statistics again instead of
 * trusting coded ones.
 */
#include <gtest/gtest.h>

#include "Engine/Stitches/StitchSequence.h"

using namespace qm;

namespace {

Stitch st(std::int32_t x, std::int32_t y)
{
    return Stitch::stitchTo(Point(x, y));
}

using Issue = StitchSequence::ValidationIssue;

} // namespace

TEST(StitchSequence, TotalsOfNoBlocks)
{
    const StitchSequence empty;
    // An empty sequence is reported as an issue, yet its totals are still defined: zeros and empty
    // bounds. The colour change count stays at 0 and does not become -1, although it counts the
    // boundaries between blocks.
    EXPECT_EQ(empty.validationIssues(), std::vector<Issue>{Issue::noBlocks()});
    EXPECT_EQ(empty.colorChangeCount(), 0);
    EXPECT_EQ(empty.usedColorCount(), 0);
    EXPECT_EQ(empty.bounds(), Bounds::empty);
    EXPECT_EQ(empty.sewnBounds(), Bounds::empty);
    EXPECT_EQ(empty.totalStitchCount(), 0);
    EXPECT_EQ(empty.threadLengthMM(), 0.0);
}

TEST(StitchSequence, Totals)
{
    StitchSequence seq{{ColorStop{RGB(0, 0, 0)}},
                       {StitchBlock(0, {Stitch::jumpTo(Point(-50, 0)), st(0, 0), st(30, 40), Stitch::trim}),
                        StitchBlock(0, {Stitch::jumpTo(Point(500, 500))}),
                        StitchBlock(3, {st(100, 0), st(100, 5), Stitch::trim})}};
    EXPECT_EQ(seq.colorChangeCount(), 2); // counts block boundaries, same colour or not
    // Counts the distinct indexes the blocks use, here 0 and 3. Index 3 counts although the
    // palette has a single colour.
    EXPECT_EQ(seq.usedColorCount(), 2);
    EXPECT_EQ(seq.totalStitchCount(), 4);
    EXPECT_EQ(seq.totalJumpCount(), 2);
    EXPECT_EQ(seq.totalTrimCount(), 2);
    // The first block gives 50 from the jump to (0, 0) and 50 more to (30, 40), the last block
    // gives 5: 105 units, or 10.5 mm. The way from one block to the next is not counted.
    EXPECT_EQ(seq.threadLengthMM(), 10.5); // the first stitch is measured from the jump
    EXPECT_EQ(seq.bounds(), Bounds(-50, 0, 500, 500));
    // The jump-only block adds nothing to the sewn bounds.
    EXPECT_EQ(seq.sewnBounds(), Bounds(0, 0, 100, 40));

    // Blocks without records count too: two of them make one boundary, and their shared index
    // makes one used colour.
    StitchSequence sameColour{{}, {StitchBlock(0), StitchBlock(0)}};
    EXPECT_EQ(sameColour.colorChangeCount(), 1);
    EXPECT_EQ(sameColour.usedColorCount(), 1);
}

TEST(StitchSequence, Findings)
{
    // The first block has records but a negative index; the second has a valid index but no
    // records. Each gives exactly one finding, with the position of the block in it.
    StitchSequence seq{{ColorStop{RGB(1, 2, 3)}}, {StitchBlock(-1, {st(0, 0)}), StitchBlock(0)}};
    EXPECT_EQ(seq.validationIssues(), (std::vector<Issue>{Issue::colorIndexOutOfRange(0, -1), Issue::emptyBlock(1)}));

    // Colour first, then emptiness, for each block in order.
    StitchSequence both{{}, {StitchBlock(0, {st(0, 0)}), StitchBlock(1)}};
    EXPECT_EQ(both.validationIssues(),
              (std::vector<Issue>{Issue::colorIndexOutOfRange(0, 0), Issue::colorIndexOutOfRange(1, 1),
                                  Issue::emptyBlock(1)}));

    // A trim alone is enough for a block not to be empty, and index 1 is the last one valid in a
    // palette of two.
    StitchSequence clean{{ColorStop{RGB()}, ColorStop{RGB()}}, {StitchBlock(1, {Stitch::trim})}};
    EXPECT_TRUE(clean.validationIssues().empty());

    EXPECT_EQ(Issue::colorIndexOutOfRange(0, -1).caseText(), "colorIndexOutOfRange(blockIndex: 0, colorIndex: -1)");
    EXPECT_EQ(Issue::emptyBlock(1).caseText(), "emptyBlock(blockIndex: 1)");
    EXPECT_EQ(Issue::noBlocks().caseText(), "noBlocks");
}

TEST(StitchJson, StitchAndBlockCoding)
{
    EXPECT_EQ(dumpJson(Stitch::stitchTo(Point(3, -4)).toJson()), R"({"kind":"stitch","point":{"x":3,"y":-4}})");
    // The colour change has no needle record before it, so it is written with the origin as its
    // point.
    EXPECT_EQ(dumpJson(StitchBlock(2, {Stitch::colorChange}).toJson()),
              R"({"colorIndex":2,"stitches":[{"kind":"colorChange","point":{"x":0,"y":0}}]})");

    // Decoding normalises and rebuilds the statistics.
    auto block = StitchBlock::fromJson(parseJson(
        R"({"colorIndex": 0, "stitches": [{"kind": "trim", "point": {"x": 5, "y": 5}}, {"kind": "stitch", "point": {"x": 1, "y": 1}}]})"));
    EXPECT_EQ(block.stitches(), (std::vector<Stitch>{Stitch::trim, Stitch::stitchTo(Point(1, 1))}));
    EXPECT_EQ(block.trimCount(), 1);
    EXPECT_EQ(block.sewnBounds(), Bounds(1, 1, 1, 1));

    // Unknown keys, including coded statistics, are ignored.
    auto extra = StitchBlock::fromJson(parseJson(R"({"colorIndex": -7, "stitches": [], "stitchCount": 99})"));
    // The coded stitchCount of 99 has no effect, as the count comes from the empty list. The
    // negative index is kept: decoding a block does not check it against a palette.
    EXPECT_EQ(extra, StitchBlock(-7));
    EXPECT_EQ(extra.stitchCount(), 0);

    // Kind texts must match exactly, coordinates must fit in 32 bits, the index must be a whole
    // number, and each key shown in the good texts is required.
    const char* bad[] = {
        R"({"colorIndex": 0, "stitches": [{"kind": "Stitch", "point": {"x": 0, "y": 0}}]})",
        R"({"colorIndex": 0, "stitches": [{"kind": "colorchange", "point": {"x": 0, "y": 0}}]})",
        R"({"colorIndex": 0, "stitches": [{"kind": "stitch", "point": {"x": 2147483648, "y": 0}}]})",
        R"({"colorIndex": 0, "stitches": [{"kind": "stitch"}]})",
        R"({"colorIndex": 0, "stitches": [{"point": {"x": 0, "y": 0}}]})",
        R"({"colorIndex": 0, "stitches": [{"kind": 0, "point": {"x": 0, "y": 0}}]})",
        R"({"colorIndex": 0.5, "stitches": []})",
        R"({"colorIndex": 0})",
        R"({"stitches": []})",
        R"({"colorIndex": 0, "stitches": {}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(StitchBlock::fromJson(parseJson(text)), JsonDecodeError);
    }
}

TEST(StitchJson, SequenceRoundTrip)
{
    // The second block uses index 5 with a palette of two colours. It must survive the round trip,
    // since decoding does not apply the validation rules.
    StitchSequence seq{{ColorStop{RGB(255, 0, 16), "Poppy", ThreadRef{"Madeira", "1147"}}, ColorStop{RGB(1, 2, 3)}},
                       {StitchBlock(0, {Stitch::jumpTo(Point(-2147483647 - 1, 2147483647)), st(0, 0), Stitch::trim}),
                        StitchBlock(5, {Stitch::stop, st(9, 9), Stitch::end})}};
    const Json json = seq.toJson();
    // Only the colours and blocks are written; totals are left out and have to be worked out again
    // after reading.
    EXPECT_EQ(json.size(), 2u);
    EXPECT_TRUE(json.contains("colors"));
    EXPECT_TRUE(json.contains("blocks"));
    const StitchSequence back = StitchSequence::fromJson(parseJson(dumpJson(json)));
    EXPECT_EQ(back, seq);
    // Equality looks at colours and records, so the derived values are compared separately to show
    // that decoding rebuilt them.
    EXPECT_EQ(back.totalStitchCount(), 2);
    EXPECT_EQ(back.blocks[0].bounds(), seq.blocks[0].bounds());

    // Both keys are required even when their lists would be empty, and a colour stop without rgb
    // is refused.
    EXPECT_THROW(StitchSequence::fromJson(parseJson(R"({"colors": []})")), JsonDecodeError);
    EXPECT_THROW(StitchSequence::fromJson(parseJson(R"({"blocks": []})")), JsonDecodeError);
    EXPECT_THROW(StitchSequence::fromJson(parseJson(R"({"colors": [{}], "blocks": []})")), JsonDecodeError);
}
