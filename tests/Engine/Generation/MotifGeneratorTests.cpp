/*
 * Checks where motifs land, in which order they sew and which inputs are refused, for placement
 * along a path and inside an area. Test objects are built in millimetres and passed to
 * generateMotifPath, which follows the path, or fills it when the object has an area. The
 * resulting block is in units of 0.1 mm, so 7 mm reads as 70. Two helpers reduce a block to the
 * starting points of its motifs, which lets a test compare placement and sewing order without
 * listing the stitches in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/MotifGenerator.h"
#include "Engine/Model/MotifObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;
using namespace qm::generationtest;

namespace {

// The defaults give a 7 mm pitch, a 6 mm motif plus a 1 mm gap, and the expected coordinates below
// rely on them. Colour 3 is set so that tests can see the index carried into the block.
MotifObject motifObject(std::vector<FPoint> path, bool closed, std::string id = "diamond", double size = 6,
                        double spacing = 1, bool mirror = false)
{
    MotifObject object;
    object.base.colorIndex = 3;
    object.path = Polyline{std::move(path), closed};
    object.motifID = std::move(id);
    object.parameters = MotifParameters{size, spacing, mirror};
    return object;
}

// The outline is closed here because an area with an open path is refused. The angle is in
// degrees, and the presence of the area is what turns path placement into filling.
MotifObject areaObject(std::vector<FPoint> outline, std::vector<Polyline> holes, double angle,
                       std::string id = "diamond", double size = 6, double spacing = 1, bool mirror = false)
{
    MotifObject object = motifObject(std::move(outline), true, std::move(id), size, spacing, mirror);
    object.area = MotifArea(std::move(holes), angle);
    return object;
}

// The corners run anticlockwise with y upwards, starting at (x0, y0), and the first one is not
// repeated at the end.
std::vector<FPoint> rectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The first placed point of every motif of a path placement: the target of each jump.
std::vector<Point> jumpTargets(const StitchBlock& block)
{
    std::vector<Point> targets;
    // This works because a path placement opens its first motif with a jump too. An area block
    // opens with a stitch, so using this on one would miss the first motif.
    for (const Stitch& s : block.stitches())
        if (s.kind == Stitch::Kind::jump)
            targets.push_back(s.point);
    return targets;
}

// The first point of every motif of an area placement: the first record, then every jump.
std::vector<Point> motifStarts(const StitchBlock& block)
{
    std::vector<Point> starts;
    // Index 0 is taken whatever its kind, since an area block begins with a stitch. An empty block
    // never enters the loop and gives an empty list.
    for (std::size_t i = 0; i < block.stitches().size(); ++i)
        if (i == 0 || block.stitches()[i].kind == Stitch::Kind::jump)
            starts.push_back(block.stitches()[i].point);
    return starts;
}

} // namespace

TEST(MotifLibrary, BuiltIns)
{
    const auto& motifs = MotifLibrary::builtIns();
    ASSERT_EQ(motifs.size(), 3u);
    // Motif points are in units of the motif size, with x running from 0 to 1 along the path and y
    // measured from its centre line. At size 6 the point (0.5, -0.5) lies 3 mm along and 3 mm to
    // the right.
    EXPECT_EQ(motifs[0], (MotifLibrary::Motif{"diamond", "Diamond", {{0, 0}, {0.5, -0.5}, {1, 0}, {0.5, 0.5}, {0, 0}}}));
    EXPECT_EQ(motifs[1], (MotifLibrary::Motif{"chevron", "Chevron", {{0, -0.5}, {1, 0}, {0, 0.5}}}));
    EXPECT_EQ(motifs[2], (MotifLibrary::Motif{"triangle", "Triangle", {{0, 0}, {0.5, -0.75}, {1, 0}, {0, 0}}}));
    // Both calls must return the same object, not an equal copy, so a reference to the list stays
    // usable between calls.
    EXPECT_EQ(&motifs, &MotifLibrary::builtIns());
}

TEST(MotifPath, DiamondsAlongStraightPath)
{
    // 20 mm, size 6, gap 1: centres at 3, 10 and 17 mm.
    const StitchBlock block = generateMotifPath(motifObject({{0, 0}, {20, 0}}, false));
    EXPECT_EQ(block.colorIndex, 3);
    // A motif starts half a size before its centre: 3 - 3 = 0, 10 - 3 = 7 and 17 - 3 = 14 mm. A
    // fourth centre at 24 mm would lie beyond the 20 mm path.
    EXPECT_EQ(jumpTargets(block), (std::vector<Point>{{0, 0}, {70, 0}, {140, 0}}));
    // Every side of the diamond (4.24 mm) takes two stitches: a jump and 8 stitches a motif.
    ASSERT_EQ(block.stitches().size(), 27u);
    // Nine records make up one motif, so the size check above must stop the test before this range
    // could run past the end.
    const std::vector<Stitch> first(block.stitches().begin(), block.stitches().begin() + 9);
    const std::vector<Stitch> expected{
        Stitch::jumpTo({0, 0}),     Stitch::stitchTo({15, -15}), Stitch::stitchTo({30, -30}),
        Stitch::stitchTo({45, -15}), Stitch::stitchTo({60, 0}),   Stitch::stitchTo({45, 15}),
        Stitch::stitchTo({30, 30}),  Stitch::stitchTo({15, 15}),  Stitch::stitchTo({0, 0}),
    };
    EXPECT_EQ(first, expected);
    // Record 11 is 9 + 2, the second motif's point (0.5, -0.5). Its centre is at 10 mm, which
    // gives x = 100 and y = -30.
    EXPECT_EQ(block.stitches()[11], Stitch::stitchTo({100, -30}));
}

TEST(MotifPath, RepeatCountsAndEmptyResults)
{
    // A motif needs a full size of path length: 6 mm holds one, 5.9 mm holds none. Paths without
    // length give an empty block and not an error. Repeated points add no length, so the last case
    // still measures 20 mm and takes three motifs like a plain line.
    const struct {
        const char* name;
        std::vector<FPoint> points;
        bool closed;
        double size;
        std::size_t motifs;
    } cases[] = {
        {"exactly one size long", {{0, 0}, {6, 0}}, false, 6, 1},
        {"shorter than the motif", {{0, 0}, {5.9, 0}}, false, 6, 0},
        {"no points", {}, false, 6, 0},
        {"one point", {{1, 1}}, true, 6, 0},
        {"one repeated point", {{1, 1}, {1, 1}, {1, 1}}, true, 6, 0},
        {"repeated points inside", {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {20, 0}}, false, 6, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StitchBlock block = generateMotifPath(motifObject(c.points, c.closed, "diamond", c.size, 1));
        EXPECT_EQ(jumpTargets(block).size(), c.motifs);
        // The colour index is set even when no motif fits and the block is empty.
        EXPECT_EQ(block.colorIndex, 3);
    }
    // One motif centred on a 6 mm path starts at the path's start.
    EXPECT_EQ(jumpTargets(generateMotifPath(motifObject({{0, 0}, {6, 0}}, false))), (std::vector<Point>{{0, 0}}));
}

TEST(MotifPath, MirrorAlternateFlipsEverySecondMotif)
{
    // The 27 mm path has centres at 3, 10, 17 and 24 mm, and the last motif ends exactly at 27.
    // Four motifs of nine records make the 36 expected below.
    const StitchBlock plain = generateMotifPath(motifObject({{0, 0}, {27, 0}}, false, "diamond", 6, 1, false));
    const StitchBlock mirrored = generateMotifPath(motifObject({{0, 0}, {27, 0}}, false, "diamond", 6, 1, true));
    ASSERT_EQ(plain.stitches().size(), 36u);
    ASSERT_EQ(mirrored.stitches().size(), 36u);
    // The second point of each diamond (0.5, −0.5) lies on the right of the path, except on
    // the mirrored second and fourth motifs.
    const int expectedY[] = {-30, 30, -30, 30};
    // Motif k begins at record 9k with its jump, 9k + 1 is the middle of the first side, and 9k +
    // 2 is the corner that changes sign when mirrored.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(plain.stitches()[9 * k + 2].point.y, -30) << k;
        EXPECT_EQ(mirrored.stitches()[9 * k + 2].point.y, expectedY[k]) << k;
        // Mirroring flips a motif across the path, so its position along the path must stay the
        // same.
        EXPECT_EQ(mirrored.stitches()[9 * k + 2].point.x, plain.stitches()[9 * k + 2].point.x) << k;
    }
}

TEST(MotifPath, ClosedSquareUsesClosingSideAndCornerDirection)
{
    // Chevrons of 4 mm, gap 4 mm around a 10 mm square: centres at 2, 10, 18, 26 and 34 mm.
    // The centre at 10 mm is the corner (10, 0) and takes the direction of the side going
    // up from it; the centre at 34 mm lies on the closing side.
    const std::vector<Point> expected{{0, -20}, {120, -20}, {120, 60}, {60, 120}, {-20, 80}};
    // The chevron starts 2 mm behind its centre and 2 mm to the right of the direction of travel.
    // At the corner (10, 0), heading up, that is (12, -2), or (120, -20). The centre at 26 mm is
    // (4, 10) heading left, where right means up, so the start is (6, 12).
    const std::vector<FPoint> square = rectangle(0, 0, 10, 10);
    std::vector<FPoint> repeated = square;
    // A closed path may also end with a copy of its first point. That extra side has no length and
    // must not move or add a motif.
    repeated.push_back(square.front());
    EXPECT_EQ(jumpTargets(generateMotifPath(motifObject(square, true, "chevron", 4, 4))), expected);
    EXPECT_EQ(jumpTargets(generateMotifPath(motifObject(repeated, true, "chevron", 4, 4))), expected);
    // Open, the square has no closing side: four motifs.
    EXPECT_EQ(jumpTargets(generateMotifPath(motifObject(square, false, "chevron", 4, 4))).size(), 4u);
}

TEST(MotifPath, CustomMotifReplacesLibraryMotif)
{
    // The id would fail a library lookup, so success here shows that a custom motif is used
    // without needing a valid id. Size 10 on a 10 mm path gives exactly one motif.
    MotifObject object = motifObject({{0, 0}, {10, 0}}, false, "no such motif", 10, 0);
    object.customMotif = CustomMotif("Step", {{0, 0}, {0.5, 1}, {1, 0}});
    const StitchBlock block = generateMotifPath(object);
    ASSERT_FALSE(block.isEmpty());
    EXPECT_EQ(block.stitches().front(), Stitch::jumpTo({0, 0}));
    EXPECT_EQ(block.stitches().back(), Stitch::stitchTo({100, 0}));
    // The point (0.5, 1) lies a full size to the left of the path.
    bool reachesApex = false;
    // The sides are split into several stitches, so the apex has no fixed index and is searched
    // for. At size 10, (0.5, 1) becomes 5 mm along and 10 mm to the left, which is (50, 100).
    for (const Stitch& s : block.stitches())
        reachesApex = reachesApex || s.point == Point(50, 100);
    EXPECT_TRUE(reachesApex);
}

TEST(MotifPath, Failures)
{
    const std::string geometry = "Non-finite or out-of-range geometry";
    const std::string sizeSpacing = "Motif size/spacing";
    const std::string badCustom =
        "Custom motif needs a name (1–120 characters), 2–2,048 finite points, x spanning 0…1, and y within −2…2";
    MotifObject invalidCustom = motifObject({{0, 0}, {20, 0}}, false);
    invalidCustom.customMotif = CustomMotif{};
    invalidCustom.customMotif->name = "Half";
    // The name and the point count are valid. The points break the rule on x, which reaches 0.5
    // here and not 1.
    invalidCustom.customMotif->points = {{0, 0}, {0.5, 0}};
    // One motif fills the path and its two legs are 3e6 mm each. The expected message concerns the
    // total number of stitches, so a single leg of this length has to get past the limit on one
    // segment.
    MotifObject longCustom = motifObject({{0, 0}, {3e6, 0}}, false, "", 3e6, 0);
    longCustom.customMotif = CustomMotif("Out and back", {{0, 0}, {1, 0}, {0, 0}});
    // Here a single leg of 5e6 mm is enough to exceed the limit on steps within one segment, so
    // the message differs from the out-and-back case.
    MotifObject hugeSegment = motifObject({{0, 0}, {5e6, 0}}, false, "", 5e6, 0);
    hugeSegment.customMotif = CustomMotif("Line", {{0, 0}, {1, 0}});

    // Several rows sit just past a limit. For the overflow, 1e308 is finite but twice that is
    // infinite. For the range, the path lies at 2147483000 units and the diamond reaches 100 mm,
    // or 1000 units, above it, which passes the 32-bit maximum of 2147483647. For the repeats,
    // 100000 mm at a pitch of 0.01 mm asks for ten million motifs.
    const struct {
        const char* name;
        MotifObject object;
        std::string message;
    } cases[] = {
        {"size zero", motifObject({{0, 0}, {20, 0}}, false, "diamond", 0, 1), sizeSpacing},
        {"size negative", motifObject({{0, 0}, {20, 0}}, false, "diamond", -1, 1), sizeSpacing},
        {"size NaN", motifObject({{0, 0}, {20, 0}}, false, "diamond", kNaN, 1), sizeSpacing},
        {"size infinite", motifObject({{0, 0}, {20, 0}}, false, "diamond", kInf, 1), sizeSpacing},
        {"spacing negative", motifObject({{0, 0}, {20, 0}}, false, "diamond", 6, -0.1), sizeSpacing},
        {"spacing NaN", motifObject({{0, 0}, {20, 0}}, false, "diamond", 6, kNaN), sizeSpacing},
        {"sum overflows", motifObject({{0, 0}, {20, 0}}, false, "diamond", 1e308, 1e308), sizeSpacing},
        {"capitalised id", motifObject({{0, 0}, {20, 0}}, false, "Diamond"), "Unknown motif: Diamond"},
        {"empty id", motifObject({{0, 0}, {20, 0}}, false, ""), "Unknown motif: "},
        {"invalid custom motif", invalidCustom, badCustom},
        {"non-finite path", motifObject({{0, 0}, {kNaN, 0}}, false), geometry},
        {"placed beyond range", motifObject({{0, 214748300}, {200, 214748300}}, false, "diamond", 200, 0), geometry},
        {"too many repeats", motifObject({{0, 0}, {100000, 0}}, false, "diamond", 0.01, 0), "Too many motif repeats"},
        {"too many stitches", longCustom, "Too many motif stitches"},
        {"segment with too many steps", hugeSegment, "Spacing would exceed the generation limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full text is compared, so a case that fails for a different reason than the intended
        // one does not pass.
        EXPECT_EQ(failureText([&] { generateMotifPath(c.object); }), c.message);
    }
    // Size 0 with spacing 0 is refused for the size; spacing 0 alone is allowed.
    EXPECT_EQ(jumpTargets(generateMotifPath(motifObject({{0, 0}, {18, 0}}, false, "diamond", 6, 0))).size(), 3u);
}

TEST(MotifArea, RectangleAtAngleZero)
{
    // 20 × 10 mm: 3 columns of 6 mm at a pitch of 7 mm, one row; corners on the outline count.
    const StitchBlock block = generateMotifPath(areaObject(rectangle(0, 0, 20, 10), {}, 0));
    EXPECT_EQ(block.colorIndex, 3);
    EXPECT_EQ(motifStarts(block), (std::vector<Point>{{0, 30}, {70, 30}, {140, 30}}));
    // appendRunStitches: a stitch at the start, two per diamond side; a jump before each later motif.
    EXPECT_EQ(block.stitches().size(), 29u);
    EXPECT_EQ(block.stitches().front(), Stitch::stitchTo({0, 30}));
    EXPECT_EQ(block.stitches()[2], Stitch::stitchTo({30, 0}));
    EXPECT_EQ(block.jumpCount(), 2);
}

TEST(MotifArea, AngleTakesRemainderOfFullTurns)
{
    const std::vector<FPoint> outline = rectangle(0, 0, 40, 30);
    const StitchBlock ten = generateMotifPath(areaObject(outline, {}, 10));
    EXPECT_FALSE(ten.isEmpty());
    EXPECT_EQ(generateMotifPath(areaObject(outline, {}, 370)), ten);
    EXPECT_EQ(generateMotifPath(areaObject(outline, {}, 730)), ten);
    // Without this, the equalities above would also hold if the angle had no effect.
    EXPECT_NE(generateMotifPath(areaObject(outline, {}, 0)), ten);
}

TEST(MotifArea, SerpentineOrderAndMirroring)
{
    // 20 × 20 mm: 3 × 3 cells, rows from the bottom, every second row right to left. The
    // chevron starts at (0, −0.5): 3 mm below the row middle, or above it when mirrored.
    const StitchBlock block = generateMotifPath(areaObject(rectangle(0, 0, 20, 20), {}, 0, "chevron", 6, 1, true));
    const std::vector<Point> expected{
        {0, 0},     {70, 60},   {140, 0},    // row 0, left to right
        {140, 130}, {70, 70},   {0, 130},    // row 1, right to left
        {0, 140},   {70, 200},  {140, 140},  // row 2
    };
    EXPECT_EQ(motifStarts(block), expected);
}

TEST(MotifArea, CellTests)
{
    // The first cell spans 0 to 6 mm both ways, so its corner (6, 6) lies on the lower edge of
    // this hole. A corner on a hole's edge drops the cell, although a corner on the outer outline
    // is accepted. The next hole is 0.001 mm higher and leaves the cell in place.
    const Polyline touchingHole{{{5.5, 6}, {6.5, 6}, {6.5, 7}, {5.5, 7}}, true};
    const Polyline clearHole{{{5.5, 6.001}, {6.5, 6.001}, {6.5, 7}, {5.5, 7}}, true};
    // This hole lies within the middle cell, x from 7 to 13 mm, and contains none of its corners.
    // Testing cell corners against the hole would not find it.
    const Polyline smallHole{{{9, 2}, {10, 2}, {10, 3}}, true};
    // A thin notch from the top edge down into the middle cell: all its corners lie inside,
    // but two outline edges pass through it.
    const std::vector<FPoint> notched{{0, 0}, {20, 0}, {20, 10}, {10.1, 10}, {10, 3}, {9.9, 10}, {0, 10}};
    const struct {
        const char* name;
        std::vector<FPoint> outline;
        std::vector<Polyline> holes;
        // A rejected cell leaves a gap in the row, and the other cells keep their places. In the
        // last case the corner (0, 6) falls in a notch cut into the left edge, so the row begins
        // at 70.
        std::vector<Point> starts;
    } cases[] = {
        {"corner on a hole's outline", rectangle(0, 0, 20, 10), {touchingHole}, {{70, 30}, {140, 30}}},
        {"hole just clear of the corner", rectangle(0, 0, 20, 10), {clearHole}, {{0, 30}, {70, 30}, {140, 30}}},
        {"hole inside a cell", rectangle(0, 0, 20, 10), {smallHole}, {{0, 30}, {140, 30}}},
        {"outline edges through a cell", notched, {}, {{0, 30}, {140, 30}}},
        {"corner in a notch", {{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 6.5}, {0.5, 6.5}, {0.5, 5.5}, {0, 5.5}}, {},
         {{70, 30}, {140, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(motifStarts(generateMotifPath(areaObject(c.outline, c.holes, 0))), c.starts);
    }
}

TEST(MotifArea, EmptyGridAndDirectCall)
{
    // Narrower than one motif: no column.
    EXPECT_TRUE(generateMotifPath(areaObject(rectangle(0, 0, 5.9, 10), {}, 0)).isEmpty());
    // The area entry can be called with motif points of the caller's choice.
    const MotifObject object = areaObject(rectangle(0, 0, 20, 10), {}, 0);
    // Passing the diamond's points directly must give the same block as looking them up through
    // the object's id.
    const StitchBlock direct =
        generateMotifArea(object, {}, MotifLibrary::builtIns()[0].points, 0);
    EXPECT_EQ(direct, generateMotifPath(object));
}

TEST(MotifArea, Failures)
{
    const std::string rings = "Motif areas require closed polygon rings";
    const std::string grid = "Motif area grid is too large; increase motif size/gap or simplify geometry";
    const Polyline openHole{{{5, 5}, {6, 5}, {6, 6}}, false};
    // The lower edge is split into 1000 pieces, which gives a valid square with 1003 corners. At 1
    // mm motifs it has 10,000 cells, far fewer than the million in the too-many-cells case, so it
    // is the product of cells and corners that gets refused.
    std::vector<FPoint> manyPoints;
    for (int i = 0; i <= 1000; ++i)
        manyPoints.push_back({100.0 * i / 1000, 0});
    manyPoints.push_back({100, 100});
    manyPoints.push_back({0, 100});
    // About 33 × 33 = 1089 cells times 2048 motif points makes over two million points, although
    // neither number is extreme alone.
    MotifObject manyMotifPoints = areaObject(rectangle(0, 0, 100, 100), {}, 0, "", 3, 0);
    std::vector<FPoint> zigzag;
    // Dividing by 2047 makes x end at exactly 1, and 2048 points is the most a custom motif may
    // have. The motif itself is therefore valid and the grid limit is what fails.
    for (int i = 0; i < 2048; ++i)
        zigzag.push_back({i / 2047.0, (i % 2) * 0.5});
    manyMotifPoints.customMotif = CustomMotif("Fine", zigzag);

    // The last row breaks two rules at once, a negative size and a NaN angle, and fixes which of
    // them is reported.
    const struct {
        const char* name;
        MotifObject object;
        std::string message;
    } cases[] = {
        {"angle NaN", areaObject(rectangle(0, 0, 20, 10), {}, kNaN), "Motif area angle"},
        {"angle infinite", areaObject(rectangle(0, 0, 20, 10), {}, -kInf), "Motif area angle"},
        {"open hole", areaObject(rectangle(0, 0, 20, 10), {openHole}, 0), rings},
        {"two-point outline", areaObject({{0, 0}, {20, 0}}, {}, 0), rings},
        {"non-finite hole", areaObject(rectangle(0, 0, 20, 10), {Polyline{{{1, 1}, {kInf, 1}, {2, 2}}, true}}, 0),
         "Non-finite or out-of-range geometry"},
        {"too many cells", areaObject(rectangle(0, 0, 1000, 1000), {}, 0, "diamond", 1, 0), grid},
        {"too many ring tests", areaObject(manyPoints, {}, 0, "diamond", 1, 0), grid},
        {"too many motif points", manyMotifPoints, grid},
        {"size checked first", areaObject(rectangle(0, 0, 20, 10), {}, kNaN, "diamond", -1, 0), "Motif size/spacing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText([&] { generateMotifPath(c.object); }), c.message);
    }
    // The helper closes the outline, so the flag is cleared afterwards to reach the check on the
    // outer ring.
    MotifObject open = areaObject(rectangle(0, 0, 20, 10), {}, 0);
    open.path.closed = false;
    EXPECT_EQ(failureText([&] { generateMotifPath(open); }), rings);
}

// Cell choice checked against an independent polygon library: random outlines with one
// hole at random angles (tests/data/generation/motif/make_area_cases.py).
TEST(MotifArea, MatchesPolygonOracle)
{
    std::ifstream file(QM_TEST_DATA_DIR "/generation/motif/area_cases.json");
    ASSERT_TRUE(file) << "missing oracle data";
    std::stringstream text;
    text << file.rdbuf();
    const Json cases = parseJson(text.str());
    // A file with no cases would otherwise pass without testing anything.
    ASSERT_GE(cases.size(), 10u);
    for (const Json& c : cases) {
        SCOPED_TRACE(c["name"].get<std::string>());
        std::vector<FPoint> outline;
        for (const Json& p : c["outline"])
            outline.push_back({p[0].get<double>(), p[1].get<double>()});
        std::vector<Polyline> holes;
        for (const Json& hole : c["holes"]) {
            // Holes must be closed rings, and the file lists just their points, so the flag is set
            // here.
            Polyline ring{{}, true};
            for (const Json& p : hole)
                ring.points.push_back({p[0].get<double>(), p[1].get<double>()});
            holes.push_back(ring);
        }
        const StitchBlock block = generateMotifPath(areaObject(outline, holes, c["angle"].get<double>(), "chevron",
                                                              c["size"].get<double>(), c["spacing"].get<double>()));
        const std::vector<Point> starts = motifStarts(block);
        const Json& expected = c["starts"];
        // The counts must agree before the loop indexes both lists. Comparing by position also
        // checks the sewing order, not just which cells were chosen.
        ASSERT_EQ(starts.size(), expected.size());
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // Rounding to 0.1 mm can move a point by up to 0.05 mm: 12.34 mm becomes 123 units, or
            // 12.3 mm. The extra 0.0001 leaves room for floating-point error.
            EXPECT_NEAR(starts[i].x / 10.0, expected[i][0].get<double>(), 0.0501) << i;
            EXPECT_NEAR(starts[i].y / 10.0, expected[i][1].get<double>(), 0.0501) << i;
        }
    }
}
