#include <gtest/gtest.h>

#include "Engine/Generation/GenerationPipeline.h"
#include "Render/Scene/StitchScene.h"

namespace qm {
namespace {

Stitch st(int x, int y) { return Stitch::stitchTo({x, y}); }
Stitch jp(int x, int y) { return Stitch::jumpTo({x, y}); }

StitchSequence oneBlock(std::vector<Stitch> records, std::int64_t colorIndex = 0)
{
    StitchSequence s;
    s.colors.push_back({RGB(0x12, 0x34, 0x56), "Navy", ThreadRef{"Madeira", "1234"}});
    s.blocks.emplace_back(colorIndex, std::move(records));
    return s;
}

TEST(StitchScene, EmptySequence)
{
    StitchScene scene{StitchSequence{}};
    EXPECT_TRUE(scene.segments().empty());
    EXPECT_TRUE(scene.jumps().empty());
    EXPECT_TRUE(scene.colors().empty());
    EXPECT_TRUE(scene.blocks().empty());
    EXPECT_TRUE(scene.objectRanges().empty());
    EXPECT_EQ(scene.bounds(), (Bounds{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}));
}

TEST(StitchScene, FirstStitchOnlySetsPosition)
{
    StitchScene scene{oneBlock({st(0, 0), st(10, 0), st(10, 10)})};
    ASSERT_EQ(scene.segments().size(), 2u);
    EXPECT_EQ(scene.segments()[0].a, (Float2{0, 0}));
    EXPECT_EQ(scene.segments()[0].b, (Float2{1, 0}));
    EXPECT_EQ(scene.segments()[1].a, (Float2{1, 0}));
    EXPECT_EQ(scene.segments()[1].b, (Float2{1, 1}));
    EXPECT_EQ(scene.segments()[0].order, 0u);
    EXPECT_EQ(scene.segments()[1].order, 1u);
    EXPECT_EQ(scene.bounds(), (Bounds{0, 0, 10, 10}));
}

TEST(StitchScene, JumpsRecordedOnlyWhenMoving)
{
    StitchScene scene{oneBlock({st(0, 0), jp(50, 0), jp(50, 0), st(60, 0), st(60, 0)})};
    ASSERT_EQ(scene.jumps().size(), 1u);
    EXPECT_EQ(scene.jumps()[0].from, (Float2{0, 0}));
    EXPECT_EQ(scene.jumps()[0].to, (Float2{5, 0}));
    ASSERT_EQ(scene.segments().size(), 2u);
    EXPECT_EQ(scene.segments()[0].a, (Float2{5, 0}));
    EXPECT_EQ(scene.segments()[0].b, (Float2{6, 0}));
    // A stitch onto the same point is a zero-length segment.
    EXPECT_EQ(scene.segments()[1].a, scene.segments()[1].b);
}

TEST(StitchScene, TrimDoesNotBreakTheLineAndBlocksConnect)
{
    StitchSequence s = oneBlock({st(0, 0), Stitch::trim, st(10, 0)});
    s.blocks.emplace_back(0, std::vector<Stitch>{st(20, 0)});
    StitchScene scene{s};
    ASSERT_EQ(scene.segments().size(), 2u);
    EXPECT_EQ(scene.segments()[0].a, (Float2{0, 0}));
    EXPECT_EQ(scene.segments()[1].a, (Float2{1, 0}));
    EXPECT_EQ(scene.segments()[1].blockIndex, 1u);
}

TEST(StitchScene, BlockColourResolution)
{
    StitchSequence s;
    s.colors = {{RGB(1, 2, 3)}, {RGB(4, 5, 6)}, {RGB(0x12, 0x34, 0x56), "Navy", ThreadRef{"Madeira", "1234"}}};
    for (int i = 0; i < 13; ++i)
        s.blocks.emplace_back(2, std::vector<Stitch>{st(i, 0)});
    s.blocks.emplace_back(7, std::vector<Stitch>{st(0, 0)}); // block 13, out of range
    s.blocks.emplace_back(-1, std::vector<Stitch>{});         // block 14, empty and negative
    StitchScene scene{s, {std::string("first")}};
    ASSERT_EQ(scene.blocks().size(), 15u);
    ASSERT_EQ(scene.colors().size(), 15u);
    EXPECT_EQ(scene.blocks()[0].hex, "#123456");
    EXPECT_EQ(scene.blocks()[0].colorName, "Navy");
    EXPECT_EQ(scene.blocks()[0].thread, "Madeira 1234");
    EXPECT_EQ(scene.blocks()[0].objectLabel, "first");
    EXPECT_EQ(scene.blocks()[1].objectLabel, std::nullopt);
    const auto& out = scene.blocks()[13];
    EXPECT_EQ(out.colorIndex, 7);
    EXPECT_EQ(out.hex, "#264DCC");
    EXPECT_EQ(out.colorName, std::nullopt);
    EXPECT_EQ(out.thread, std::nullopt);
    EXPECT_EQ(scene.colors()[13], StitchScene::defaultPalette()[1]);
    EXPECT_EQ(scene.blocks()[14].hex, "#269940"); // block 14: entry 14 mod 12
}

TEST(StitchScene, DefaultPaletteHex)
{
    const char* expected[] = {"#D92626", "#264DCC", "#269940", "#F2BF1A", "#9933B3", "#F2801A",
                              "#1AA6B3", "#734D26", "#E66699", "#595959", "#8CBF33", "#1A1A1A"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(StitchScene::hexOf(StitchScene::defaultPalette()[i]), expected[i]) << i;
        EXPECT_EQ(StitchScene::defaultPalette()[i].a, 1.0f);
    }
}

TEST(StitchScene, EveryBuildHasANewId)
{
    StitchSequence s = oneBlock({st(0, 0)});
    EXPECT_NE(StitchScene(s).id(), StitchScene(s).id());
}

GeneratedObjectSpan span(const char* name, std::int64_t block, std::int64_t lo, std::int64_t hi)
{
    return {Uuid::random(), name, block, {lo, hi}};
}

TEST(StitchScene, GeneratedLabelsAndRanges)
{
    GeneratedDesignSequence g;
    g.sequence = oneBlock({jp(0, 0), st(10, 0), st(20, 0), st(30, 0), st(40, 0), st(50, 0), st(60, 0), st(70, 0),
                           st(80, 0)});
    g.sequence.blocks.emplace_back(0, std::vector<Stitch>{st(90, 0)});
    g.sequence.blocks.emplace_back(0, std::vector<Stitch>{st(95, 0)});
    g.objectSpans = {span("A", 0, 0, 5), span("B", 0, 5, 9), span("C", 1, 0, 1)};
    StitchScene scene{g};
    EXPECT_EQ(scene.blocks()[0].objectLabel, "2 objects");
    EXPECT_EQ(scene.blocks()[1].objectLabel, "C");
    EXPECT_EQ(scene.blocks()[2].objectLabel, std::nullopt);
    ASSERT_EQ(scene.objectRanges().size(), 3u);
    EXPECT_EQ(scene.objectRanges()[0].segments, (SegmentRange{0, 4}));
    EXPECT_EQ(scene.objectRanges()[1].segments, (SegmentRange{4, 8}));
    EXPECT_EQ(scene.objectRanges()[2].segments, (SegmentRange{8, 9}));
    EXPECT_EQ(scene.object(4)->name, "B");
    EXPECT_EQ(scene.object(3)->name, "A");
    EXPECT_EQ(scene.object(8)->name, "C");
    EXPECT_FALSE(scene.object(9)); // block 2 is in no span
    EXPECT_FALSE(scene.object(-1));
    EXPECT_FALSE(scene.object(static_cast<std::int64_t>(scene.segments().size())));
}

TEST(StitchScene, SpansWithoutRecordsGetEmptyRangesAtTheEnd)
{
    GeneratedDesignSequence g;
    g.sequence = oneBlock({st(0, 0), st(10, 0), st(20, 0)});
    g.objectSpans = {span("A", 0, 0, 3), span("ghost", 0, 3, 5), span("far", 7, 0, 2)};
    StitchScene scene{g};
    ASSERT_EQ(scene.objectRanges().size(), 3u);
    EXPECT_EQ(scene.objectRanges()[0].segments, (SegmentRange{0, 2}));
    EXPECT_EQ(scene.objectRanges()[1].segments, (SegmentRange{2, 2}));
    EXPECT_EQ(scene.objectRanges()[2].segments, (SegmentRange{2, 2}));
    EXPECT_EQ(scene.object(1)->name, "A");
}

TEST(StitchScene, EmptyRangeDoesNotHideNonEmptyOneAtSameStart)
{
    GeneratedDesignSequence g;
    g.sequence = oneBlock({st(0, 0), st(10, 0), st(20, 0), st(30, 0)});
    // "empty" is passed at segment 0 before "B" opens there.
    g.objectSpans = {span("empty", 0, 0, 0), span("B", 0, 0, 4)};
    StitchScene scene{g};
    EXPECT_EQ(scene.objectRanges()[0].segments, (SegmentRange{0, 0}));
    EXPECT_EQ(scene.object(0)->name, "B");
}

} // namespace
} // namespace qm
