/*
 * Checks which segment lies nearest to a point, how many lie within a radius, how the search grid
 * is sized, and what StitchInfo makes of those results. Each test builds a scene from stitches,
 * then a StitchHitTester on that scene, and hands both with a segment index to StitchInfo.
 * Stitches are given in tenths of a millimetre but queries and results are in millimetres, so a
 * stitch at x = 100 is found at x = 10.
 */
#include <gtest/gtest.h>

#include "Engine/Generation/GenerationPipeline.h"
#include "Render/Scene/StitchHitTester.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

// Builds a scene where line i becomes segment i. The jump to a line's start yields no segment of
// its own, so neighbouring lines stay unconnected and indices match the order of the list.
StitchScene sceneOf(std::vector<std::pair<Point, Point>> lines)
{
    StitchSequence s;
    StitchBlock b(0);
    for (auto& [a, c] : lines) {
        b.append(Stitch::jumpTo(a));
        b.append(Stitch::stitchTo(c));
    }
    s.blocks.push_back(b);
    return StitchScene{s};
}

TEST(StitchHitTester, EmptyAndVisibleLimits)
{
    StitchHitTester empty(StitchScene{StitchSequence{}});
    EXPECT_FALSE(empty.nearest({0, 0}, 10));
    EXPECT_EQ(empty.count(10, {0, 0}), 0);
    EXPECT_EQ(empty.cols(), 0);
    // Even without cells the offset list keeps its closing entry, here 0.
    EXPECT_EQ(empty.cellStart(), std::vector<std::int32_t>{0});

    auto scene = sceneOf({{{0, 0}, {100, 0}}, {{0, 10}, {100, 10}}});
    StitchHitTester t(scene);
    // The last argument limits the search to that many segments from the start. Both lines are
    // within 2 mm of the point, so 0 finds none, 1 finds one, and 99, more than exist, finds both.
    EXPECT_FALSE(t.nearest({5, 0}, 2, 0));
    EXPECT_EQ(t.count(2, {5, 0}, 0), 0);
    EXPECT_EQ(t.count(2, {5, 0}, 99), 2);
    EXPECT_EQ(t.count(2, {5, 0}, 1), 1);
}

TEST(StitchHitTester, TiesGoToTheLaterSegment)
{
    // Two crossing segments: both at distance 0, the later one wins.
    auto crossing = sceneOf({{{0, 0}, {100, 100}}, {{0, 100}, {100, 0}}});
    StitchHitTester t(crossing);
    auto hit = t.nearest({5, 5}, 1);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 1);
    EXPECT_NEAR(hit->distanceMM, 0, 1e-5);

    // Distances 0.499975 and 0.500025 (nearer one first): the later one still wins the tie.
    auto close = sceneOf({{{0, 5}, {100, 5}}, {{0, -5}, {100, -5}}});
    // The distances differ by 0.00005 mm, so ties are judged with a tolerance and not by exact
    // equality.
    auto h2 = StitchHitTester(close).nearest({5, 0.000025f}, 1);
    ASSERT_TRUE(h2);
    EXPECT_EQ(h2->index, 1);
    // 0.5 against 0.6: the closer one.
    auto apart = sceneOf({{{0, 5}, {100, 5}}, {{0, -6}, {100, -6}}});
    auto h3 = StitchHitTester(apart).nearest({5, 0}, 1);
    ASSERT_TRUE(h3);
    EXPECT_EQ(h3->index, 0);
    EXPECT_NEAR(h3->pointMM.x, 5, 1e-5);
    EXPECT_NEAR(h3->pointMM.y, 0.5f, 1e-5);
}

TEST(StitchHitTester, OutsideQueriesAndTinySegments)
{
    auto scene = sceneOf({{{0, 0}, {100, 0}}});
    StitchHitTester t(scene);
    // The point lies before the start of the segment and outside the drawn area, so the nearest
    // place is the end point, 0.5 mm away.
    auto hit = t.nearest({-0.5f, 0}, 1);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distanceMM, 0.5f, 1e-5);

    StitchSequence s;
    // A stitch of zero length has no direction to project onto; the distance is then the one to
    // its point: 0.3 and 0.4 give 0.5.
    s.blocks.push_back(test::polylineBlock(0, {{0, 0}, {0, 0}}));
    StitchScene dot{s};
    auto h = StitchHitTester(dot).nearest({0.3f, 0.4f}, 1);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->distanceMM, 0.5f, 1e-6);
    EXPECT_EQ(h->pointMM, (Float2{0, 0}));
}

TEST(StitchHitTester, GridSizes)
{
    // 100 × 50 mm with 2000 segments: cells of about 3.162 mm, 33 × 17.
    StitchSequence s;
    StitchBlock b(0);
    b.append(Stitch::stitchTo({0, 0}));
    // The first stitch only sets the start, so 2001 stitches give 2000 segments. The integer
    // division reaches 500, which is 50 mm, at the last step.
    for (int i = 0; i < 2000; ++i)
        b.append(Stitch::stitchTo({(i % 2) ? 1000 : 0, (i * 500) / 1999}));
    s.blocks.push_back(b);
    StitchScene scene{s};
    ASSERT_EQ(scene.segments().size(), 2000u);
    StitchHitTester t(scene);
    // The cell size is twice the root of area over count: 5000 / 2000 = 2.5, whose root is 1.581.
    // Of such cells 31 fit whole into 100 mm and 15 into 50 mm, and the grid has two more each
    // way.
    EXPECT_NEAR(t.cellMM(), 3.16228f, 1e-4);
    EXPECT_EQ(t.cols(), 33);
    EXPECT_EQ(t.rows(), 17);
    // One offset per cell plus a closing one, which equals the total number of entries.
    EXPECT_EQ(t.cellStart().size(), 33u * 17u + 1);
    EXPECT_EQ(static_cast<std::size_t>(t.cellStart().back()), t.entries().size());

    auto line = sceneOf({{{0, 0}, {500, 0}}, {{500, 0}, {1000, 0}}});
    StitchHitTester flat(line);
    // A design without height still gets the two additional rows.
    EXPECT_EQ(flat.rows(), 2);
}

TEST(StitchInfo, LengthAngleDensityAndNotes)
{
    auto scene = sceneOf({{{0, 0}, {75, 0}}, {{200, 0}, {200, 30}}, {{400, 0}, {400, -10}}});
    StitchHitTester t(scene);
    StitchInfo long0(scene, t, 0);
    // Density is the number of segments within 1 mm divided by the circle's area, π mm². The lines
    // here are far apart, so each counts only itself.
    EXPECT_NEAR(long0.densityPerMM2, 1 / 3.1415925f, 1e-6);
    // At the same low density the length decides the note: 7.5 mm is called a long run, 3 mm a
    // running stitch.
    EXPECT_EQ(long0.densityNote, "sparse — long run or travel (7.5 mm)");
    EXPECT_NEAR(long0.lengthMM, 7.5f, 1e-6);
    EXPECT_EQ(long0.angleDegrees, 0);
    StitchInfo down(scene, t, 1);
    EXPECT_EQ(down.densityNote, "sparse — running stitch");
    // The y axis points down while angles count upwards, so a stitch towards larger y has −90
    // degrees.
    EXPECT_FLOAT_EQ(down.angleDegrees, -90);
    StitchInfo up(scene, t, 2);
    EXPECT_FLOAT_EQ(up.angleDegrees, 90);
    EXPECT_FALSE(down.objectID);
    EXPECT_THROW(StitchInfo(scene, t, 3), std::out_of_range);

    // The counts come in pairs around each change of note: 3 and 4 give 0.95 and 1.27 per mm², 9
    // and 10 give 2.86 and 3.18, 21 and 22 give 6.68 and 7.003.
    struct Case {
        int count;
        const char* note;
    } cases[] = {{3, "sparse — running stitch"},
                 {4, "light — open fill or underlay"},
                 {9, "light — open fill or underlay"},
                 {10, "full coverage — satin or fill density"},
                 {21, "full coverage — satin or fill density"},
                 {22, "heavy — overlapping layers; check for stiffness"}};
    for (const auto& c : cases)
        EXPECT_EQ(StitchInfo::note(static_cast<float>(c.count) / 3.1415925f, 1), c.note) << c.count;
    EXPECT_NEAR(22 / 3.1415925f, 7.003f, 1e-3);
}

TEST(StitchInfo, DensityCountsNeighboursAndObjectLabel)
{
    GeneratedDesignSequence g;
    StitchBlock b(0);
    b.append(Stitch::stitchTo({0, 0}));
    for (int i = 0; i < 22; ++i)
        b.append(Stitch::stitchTo({(i % 2) ? 10 : 0, 0}));
    g.sequence.blocks.push_back(b);
    // The span covers 23 stitches, one more than the 22 segments they form.
    g.objectSpans = {{Uuid::random(), "Satin 1", 0, {0, 23}}};
    StitchScene scene{g};
    StitchHitTester t(scene);
    StitchInfo info(scene, t, 5);
    EXPECT_NEAR(info.densityPerMM2, 22 / 3.1415925f, 1e-4);
    EXPECT_EQ(info.densityNote, "heavy — overlapping layers; check for stiffness");
    EXPECT_EQ(info.block.objectLabel, "Satin 1");
    EXPECT_EQ(info.objectID, g.objectSpans[0].objectID);
    // Limited to the first 21 segments, the count drops by one, which is enough to move the note
    // down a class.
    StitchInfo limited(scene, t, 5, 21);
    EXPECT_EQ(limited.densityNote, "full coverage — satin or fill density");
}

} // namespace
} // namespace qm
