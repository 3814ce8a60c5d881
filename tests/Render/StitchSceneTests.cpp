/*
 * Checks how a StitchScene turns a StitchSequence, or a GeneratedDesignSequence with object spans,
 * into segments, jumps, block colours, labels and segment ranges. Coordinates go in as integers
 * and come out of segments and jumps as floats a tenth the size, while bounds stay in the integer
 * units. The early tests feed small hand-made sequences and pin exact values. The later ones build
 * a scene from an earlier design together with that design's scene, and use the scene built from
 * scratch as the reference for it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationPipeline.h"
#include "Render/Scene/StitchScene.h"
#include "tests/Render/SceneComparison.h"

namespace qm {
namespace {

Stitch st(int x, int y) { return Stitch::stitchTo({x, y}); }
Stitch jp(int x, int y) { return Stitch::jumpTo({x, y}); }

// The palette holds a single colour, so the default index 0 is the one index that finds it.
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
    // With no points the box is inverted: the minimum is the largest 32-bit int and the maximum
    // the smallest. The smallest is written as a subtraction because 2147483648 does not fit in a
    // 32-bit int.
    EXPECT_EQ(scene.bounds(), (Bounds{2147483647, 2147483647, -2147483647 - 1, -2147483647 - 1}));
}

TEST(StitchScene, FirstStitchOnlySetsPosition)
{
    // Three stitches make two segments, because the first has no earlier point to draw from. The
    // point (10, 0) comes out as (1, 0).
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
    // The first jump moves from 0 to 50 and is recorded as 0 to 5; the second lands on the same
    // point and leaves nothing. The next stitch draws 5 to 6, starting where the jump ended.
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
    // This block has a single stitch and still draws a segment, since the position carries over
    // from the block before: (1, 0) to (2, 0), counted to block 1.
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
    // Thirteen blocks put the out-of-range one at position 13, past the end of the 12-entry
    // default palette, so that wrapping round is covered too.
    for (int i = 0; i < 13; ++i)
        s.blocks.emplace_back(2, std::vector<Stitch>{st(i, 0)});
    s.blocks.emplace_back(7, std::vector<Stitch>{st(0, 0)}); // block 13, out of range
    s.blocks.emplace_back(-1, std::vector<Stitch>{});         // block 14, empty and negative
    // One label for fifteen blocks: the blocks beyond the end of the list get no label.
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
    // The fallback goes by the block's position, not by its colour index: 13 mod 12 is entry 1,
    // whereas index 7 would have given #734D26.
    EXPECT_EQ(out.hex, "#264DCC");
    EXPECT_EQ(out.colorName, std::nullopt);
    EXPECT_EQ(out.thread, std::nullopt);
    EXPECT_EQ(scene.colors()[13], StitchScene::defaultPalette()[1]);
    EXPECT_EQ(scene.blocks()[14].hex, "#269940"); // block 14: entry 14 mod 12
}

TEST(StitchScene, DefaultPaletteHex)
{
    // The order counts as much as the values, since a block without a valid colour takes its entry
    // by position.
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
    // The same input gives two different ids, so an id stands for one build and equal ids cannot
    // be used to test for equal content.
    EXPECT_NE(StitchScene(s).id(), StitchScene(s).id());
}

// The records lo to hi are half-open and count within the given block, not within the whole
// sequence.
GeneratedObjectSpan span(const char* name, std::int64_t block, std::int64_t lo, std::int64_t hi)
{
    return {Uuid::random(), name, block, {lo, hi}};
}

TEST(StitchScene, GeneratedLabelsAndRanges)
{
    GeneratedDesignSequence g;
    // Nine records give eight segments, as the opening jump only sets the position.
    g.sequence = oneBlock({jp(0, 0), st(10, 0), st(20, 0), st(30, 0), st(40, 0), st(50, 0), st(60, 0), st(70, 0),
                           st(80, 0)});
    g.sequence.blocks.emplace_back(0, std::vector<Stitch>{st(90, 0)});
    g.sequence.blocks.emplace_back(0, std::vector<Stitch>{st(95, 0)});
    // "A" holds the jump and four stitches, hence segments 0 to 3; "B" holds the other four
    // stitches, hence 4 to 7. The stitch in block 1 draws segment 8 for "C", and the one in block
    // 2 draws segment 9 for no object.
    g.objectSpans = {span("A", 0, 0, 5), span("B", 0, 5, 9), span("C", 1, 0, 1)};
    StitchScene scene{g};
    // A block with several spans is labelled with their number, one with a single span with that
    // object's name, and one without spans not at all.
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
    // The design has ten segments, so this asks for index 10, one past the last.
    EXPECT_FALSE(scene.object(static_cast<std::int64_t>(scene.segments().size())));
}

TEST(StitchScene, SpansWithoutRecordsGetEmptyRangesAtTheEnd)
{
    GeneratedDesignSequence g;
    g.sequence = oneBlock({st(0, 0), st(10, 0), st(20, 0)});
    // The block has records 0 to 2, so "ghost" starts just past its end, and "far" names a block
    // that does not exist. Both still get a range, empty at the segment count of 2, which keeps
    // the ranges in step with the spans.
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


// The scene built from an earlier one is the scene built anew, with an id of its own.
void expectSameScene(const StitchScene& resumed, const StitchScene& whole, const std::string& name)
{
    test::expectSameScene(resumed, whole, name);
    // The name goes into the failure message, so that a mismatch points to the change that caused
    // it.
    EXPECT_NE(resumed.id(), whole.id()) << name;
}

// The ids are drawn once and kept, so the same n gives the same id on every call and designs built
// separately agree on their objects. Only 0 to 7 are valid, and the index is not checked.
const Uuid& fixedID(int n)
{
    static const std::vector<Uuid> ids = [] {
        std::vector<Uuid> made;
        for (int i = 0; i < 8; ++i)
            made.push_back(Uuid::random());
        return made;
    }();
    return ids[static_cast<std::size_t>(n)];
}

// Three blocks of two colours, five objects; the second block starts with a stitch, so its
// first segment joins the end of the first block.
GeneratedDesignSequence threeBlocks()
{
    GeneratedDesignSequence g;
    g.sequence.colors = {{RGB(200, 0, 0), "Red", ThreadRef{"Madeira", "1000"}}, {RGB(0, 0, 200), "Blue", std::nullopt}};
    // This block draws four segments: two for "A" from records 0 to 2, and two for "B" from
    // records 3 to 6, where the jump and the trim add none.
    g.sequence.blocks.emplace_back(0, std::vector<Stitch>{jp(0, 0), st(10, 0), st(20, 5), jp(40, 5), st(50, 5),
                                                          st(60, 0), Stitch::trim});
    // Four more segments follow, 4 to 7. The first runs from (60, 0) at the end of block 0, so it
    // depends on the block before as well as on this one.
    g.sequence.blocks.emplace_back(1, std::vector<Stitch>{st(60, 10), st(70, 10), jp(0, 30), st(5, 30), st(9, 31)});
    g.sequence.blocks.emplace_back(0, std::vector<Stitch>{jp(-5, -5), st(0, -5), st(0, 0), Stitch::end});
    // The spans cover each block's records without gaps, including trims and the end record. A
    // change below that alters a record count has to adjust them too.
    g.objectSpans = {{fixedID(0), "A", 0, {0, 3}}, {fixedID(1), "B", 0, {3, 7}}, {fixedID(2), "C", 1, {0, 2}},
                     {fixedID(3), "D", 1, {2, 5}}, {fixedID(4), "E", 2, {0, 4}}};
    return g;
}

// One edit, made in place on a copy of the design, with a name for failure messages.
struct SceneChange {
    std::string name;
    std::function<void(GeneratedDesignSequence&)> change;
};

TEST(StitchScene, BuiltFromAnEarlierSceneItIsTheSceneBuiltAnew)
{
    // The edits cover geometry at the end, middle and start, then colours, labels, spans and the
    // number of blocks, so that the first difference from the earlier design falls in different
    // places.
    const std::vector<SceneChange> changes = {
        {"nothing", [](GeneratedDesignSequence&) {}},
        {"last block moved", [](GeneratedDesignSequence& g) { g.sequence.blocks[2] = StitchBlock(0, {jp(-3, -5), st(2, -5), Stitch::end}); }},
        {"middle block moved",
         [](GeneratedDesignSequence& g) { g.sequence.blocks[1] = StitchBlock(1, {st(61, 10), st(71, 10), jp(0, 30), st(5, 30), st(9, 31)}); }},
        {"first block moved", [](GeneratedDesignSequence& g) { g.sequence.blocks[0] = StitchBlock(0, {jp(1, 0), st(11, 0), st(21, 5), jp(40, 5), st(50, 5), st(60, 0), Stitch::trim}); }},
        {"block recoloured", [](GeneratedDesignSequence& g) { g.sequence.blocks[1].colorIndex = 0; }},
        {"palette changed", [](GeneratedDesignSequence& g) { g.sequence.colors[1].rgb = RGB(1, 2, 3); }},
        {"thread changed", [](GeneratedDesignSequence& g) { g.sequence.colors[0].thread = ThreadRef{"Isacord", "20"}; }},
        {"object renamed", [](GeneratedDesignSequence& g) { g.objectSpans[2].name = "renamed"; }},
        {"span moved within its block", [](GeneratedDesignSequence& g) {
             // Both ends move together so that "C" and "D" still meet, now at record 3. The record
             // that changes hands is a jump, which draws no segment.
             g.objectSpans[2].records.upperBound = 3;
             g.objectSpans[3].records.lowerBound = 3;
         }},
        {"last block dropped", [](GeneratedDesignSequence& g) {
             // "E" is the only span in the last block, so both lists lose their last entry.
             g.sequence.blocks.pop_back();
             g.objectSpans.pop_back();
         }},
        {"block added", [](GeneratedDesignSequence& g) {
             g.sequence.blocks.emplace_back(1, std::vector<Stitch>{jp(90, 90), st(95, 95), Stitch::end});
             g.objectSpans.push_back({fixedID(5), "F", 3, {0, 3}});
         }},
        {"object hidden", [](GeneratedDesignSequence& g) {
             // The block keeps just the two stitches of "C". The span at index 3 is "D", whose
             // records are gone; "E" stays and still names block 2.
             g.sequence.blocks[1] = StitchBlock(1, {st(60, 10), st(70, 10)});
             g.objectSpans.erase(g.objectSpans.begin() + 3);
         }},
        {"no spans", [](GeneratedDesignSequence& g) { g.objectSpans.clear(); }},
    };
    for (const auto& change : changes) {
        const GeneratedDesignSequence earlier = threeBlocks();
        const StitchScene earlierScene(earlier);
        GeneratedDesignSequence later = earlier;
        change.change(later);
        // The second and third arguments belong together: the scene has to be the one built from
        // that earlier design.
        expectSameScene(StitchScene(later, earlier, earlierScene), StitchScene(later), change.name);
        // And in the other direction: the changed scene as the earlier one.
        const StitchScene laterScene(later);
        // Swapping the roles tests each edit undone, so "block added" also covers a block being
        // removed.
        expectSameScene(StitchScene(earlier, later, laterScene), StitchScene(earlier), change.name + ", back");
    }
}

TEST(StitchScene, AnEmptyEarlierSceneGivesNothingToTakeOver)
{
    const GeneratedDesignSequence generated = threeBlocks();
    // The two designs are equal, but the scene passed with them holds no blocks. Comparing the
    // designs alone would suggest that everything can be reused.
    expectSameScene(StitchScene(generated, generated, StitchScene()), StitchScene(generated), "empty scene");
}

} // namespace
} // namespace qm
