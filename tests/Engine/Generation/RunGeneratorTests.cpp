/*
 * Checks generateRunStitches from run object to finished stitch records: path points go in as
 * millimetres and needle points come out as whole tenths. Helpers build a run, reduce its block to
 * coordinate pairs and count short stitches, so a test can state input and expected records as a
 * table. Straight paths, ties and polyline corners are pinned to exact points; curves are judged
 * by counts, lengths and a few fixed points, and refused input by its message or exception type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/RunGenerator.h"
#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/BezierPathError.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"
#include "tests/Engine/Generation/StitchPng.h"

using namespace qm;
using namespace qm::generationtest;

namespace {

// Builds a polyline run with both ties switched off, so the expected points hold only the
// subdivision of the path. Colour 3 is there to show that the object's colour reaches the block.
RunObject makeRun(std::vector<FPoint> points, bool closed = false, double stitchLength = 2.0, std::int64_t passes = 1)
{
    RunObject run;
    run.base.colorIndex = 3;
    run.path = Polyline{std::move(points), closed};
    run.parameters = RunParameters(stitchLength, passes, false, false, 1.0);
    return run;
}

// Record points in tenths of a millimetre; every record must be a plain stitch.
std::vector<std::pair<int, int>> needlePoints(const StitchBlock& block)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& s : block.stitches()) {
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void; a
        // wrong kind is reported and the coordinates are still compared.
        EXPECT_EQ(s.kind, Stitch::Kind::stitch);
        out.emplace_back(s.point.x, s.point.y);
    }
    return out;
}

using Points = std::vector<std::pair<int, int>>;

BezierPath quarterArc()
{
    return BezierPath(Uuid::random(),
                      {CubicBezierSegment(Uuid::random(), {0, 0}, {5.5, 0}, {10, 4.5}, {10, 10})}, false);
}

} // namespace

// Each segment is cut into the fewest equal stitches that keep within the stitch length: 3 mm at 2
// mm gives two of 1.5 mm. Further passes retrace the path without repeating the turning point, so
// three passes over two stitches give 1 + 3 × 2 = 7 records. A single point gives no record, while
// two coincident points give one, even with two passes.
TEST(RunGenerator, SubdivisionPassesAndClosure)
{
    const struct {
        const char* name;
        RunObject run;
        Points expected;
    } cases[] = {
        {"no points", makeRun({}), {}},
        {"one point", makeRun({{1, 1}}), {}},
        {"6 mm at 2 mm", makeRun({{0, 0}, {6, 0}}), {{0, 0}, {20, 0}, {40, 0}, {60, 0}}},
        {"every vertex is a needle point", makeRun({{0, 0}, {3, 0}, {3, 1}}), {{0, 0}, {15, 0}, {30, 0}, {30, 10}}},
        {"duplicates are skipped", makeRun({{0, 0}, {0, 0}, {4, 0}, {4, 0}}), {{0, 0}, {20, 0}, {40, 0}}},
        {"closed square returns to the start", makeRun({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, true),
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}},
        {"closed square already repeating its start", makeRun({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, true),
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}},
        {"two passes there and back", makeRun({{0, 0}, {4, 0}}, false, 2, 2), {{0, 0}, {20, 0}, {40, 0}, {20, 0}, {0, 0}}},
        {"three passes", makeRun({{0, 0}, {4, 0}}, false, 2, 3),
         {{0, 0}, {20, 0}, {40, 0}, {20, 0}, {0, 0}, {20, 0}, {40, 0}}},
        {"coincident points only", makeRun({{1, 1}, {1, 1}}, false, 2, 2), {{10, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StitchBlock block = generateRunStitches(c.run);
        EXPECT_EQ(block.colorIndex, 3);
        EXPECT_EQ(needlePoints(block), c.expected);
    }

    // A 6.1 mm segment at 2 mm is four equal stitches of 1.525 mm.
    const StitchBlock uneven = generateRunStitches(makeRun({{0, 0}, {6.1, 0}}));
    ASSERT_EQ(uneven.stitches().size(), 5u);
    EXPECT_EQ(uneven.stitches().back().point, (Point{61, 0}));
    // The exact positions are 15.25, 30.5, 45.75 and 61 tenths, so rounded gaps are 15 or 16,
    // whichever way 30.5 goes.
    for (std::size_t i = 1; i < 5; ++i) {
        const int step = uneven.stitches()[i].point.x - uneven.stitches()[i - 1].point.x;
        EXPECT_TRUE(step == 15 || step == 16) << step;
    }
}

// A tie-in goes from the start to a point one tie length along the path, back to the start and
// then on; a tie-off mirrors this at the last point. A vertex nearer than the tie length ends the
// tie: with a 1 mm tie and a vertex at 0.5 mm, x runs 0, 5, 0, 5, 50. A 0.01 mm tie rounds to the
// same tenth as the path end and is dropped.
TEST(RunGenerator, TiesSecureBothEnds)
{
    const struct {
        const char* name;
        std::vector<FPoint> points;
        bool tieIn;
        bool tieOff;
        double tieLength;
        Points expected;
    } cases[] = {
        {"tie-in back-stitch", {{0, 0}, {10, 0}}, true, false, 1, {{0, 0}, {10, 0}, {0, 0}, {100, 0}}},
        {"tie-off back-stitch", {{0, 0}, {10, 0}}, false, true, 1, {{0, 0}, {100, 0}, {90, 0}, {100, 0}}},
        {"both", {{0, 0}, {10, 0}}, true, true, 2, {{0, 0}, {20, 0}, {0, 0}, {100, 0}, {80, 0}, {100, 0}}},
        {"short first segment ties onto the second point", {{0, 0}, {0.5, 0}, {5, 0}}, true, false, 1,
         {{0, 0}, {5, 0}, {0, 0}, {5, 0}, {50, 0}}},
        {"tie within the same tenth adds nothing", {{0, 0}, {10, 0}}, true, true, 0.01, {{0, 0}, {100, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stitch length of 10 mm leaves the straight 10 mm path as one stitch, so extra points
        // come from the ties alone.
        RunObject run = makeRun(c.points, false, 10);
        run.parameters.tieIn = c.tieIn;
        run.parameters.tieOff = c.tieOff;
        run.parameters.tieLength = c.tieLength;
        EXPECT_EQ(needlePoints(generateRunStitches(run)), c.expected);
    }
}

TEST(RunGenerator, CornerTreatmentOfPolylinesAndCurves)
{
    // At 100 mm no segment is subdivided, which leaves the treated corner visible: a 2 mm setback
    // turns the vertex at (100, 0) into (80, 0) and (100, 20).
    RunObject capped = makeRun({{0, 0}, {10, 0}, {10, 10}}, false, 100);
    capped.parameters.corner = CornerStyle::capped;
    capped.parameters.cornerRadiusMM = 2;
    EXPECT_EQ(needlePoints(generateRunStitches(capped)), (Points{{0, 0}, {80, 0}, {100, 20}, {100, 100}}));
    // Absent radius means 1 mm.
    capped.parameters.cornerRadiusMM.reset();
    EXPECT_EQ(needlePoints(generateRunStitches(capped)), (Points{{0, 0}, {90, 0}, {100, 10}, {100, 100}}));
    capped.parameters.cornerRadiusMM = 120;
    EXPECT_EQ(failureText([&] { generateRunStitches(capped); }), "Corner setback must be 0–100 mm");

    RunObject curve(ObjectBase{}, quarterArc(), RunParameters(1, 1, false, false, 1));
    const StitchBlock arc = generateRunStitches(curve);
    ASSERT_GE(arc.stitches().size(), 16u);
    EXPECT_EQ(arc.stitches().front().point, (Point{0, 0}));
    EXPECT_EQ(arc.stitches().back().point, (Point{100, 100}));
    curve.parameters.corner = CornerStyle::miter;
    EXPECT_EQ(generateRunStitches(curve), arc);
    for (CornerStyle style : {CornerStyle::rounded, CornerStyle::capped}) {
        curve.parameters.corner = style;
        EXPECT_EQ(failureText([&] { generateRunStitches(curve); }),
                  "Use cubic anchor controls for curve corners; run corner treatment applies to polylines");
    }
}

// Rows that break more than one rule show the order: {0, 0, 0} reports the stitch length and {2,
// 0, 0} the passes. NaN compares false with everything, so a test written as value <= 0 would let
// it through. The tie length is checked although both ties are off, and an empty message stands
// for an accepted run.
TEST(RunGenerator, ParameterChecksInOrder)
{
    const char* stitchLength = "A run's stitch length must be more than 0 mm.";
    const char* passes = "A run is sewn in 1, 2 or 3 passes.";
    const char* tieLength = "A run's tie stitch length must be more than 0 mm.";
    const struct {
        double stitchLength;
        std::int64_t passes;
        double tieLength;
        const char* message;
    } cases[] = {
        {0, 0, 0, stitchLength},
        {-1, 1, 1, stitchLength},
        {kNaN, 1, 1, stitchLength},
        {std::numeric_limits<double>::infinity(), 1, 1, stitchLength},
        {2, 0, 0, passes},
        {2, 4, 1, passes},
        {2, 1, 0, tieLength},
        {2, 3, kNaN, tieLength},
        {2, 3, 0.5, ""},
    };
    for (const auto& c : cases) {
        RunObject run = makeRun({{0, 0}, {1, 0}});
        run.parameters = RunParameters(c.stitchLength, c.passes, false, false, c.tieLength);
        EXPECT_EQ(failureText([&] { generateRunStitches(run); }), c.message) << c.stitchLength << " " << c.passes;
    }
}

// One segment of 2,000,000 steps is refused by the spacing check, while 1,999,999 steps get past
// it and fail on the run total. Four segments of 500,000 steps are each acceptable alone but add
// up to 2,000,000. Three passes at 666,666 points come to 1,999,998 and are refused, against
// 1,999,995 for the largest run accepted below.
TEST(RunGenerator, GeometryAndRecordLimits)
{
    const struct {
        const char* name;
        RunObject run;
        const char* message;
    } cases[] = {
        {"not a number", makeRun({{0, 0}, {kNaN, 0}}), "Non-finite or out-of-range geometry"},
        {"beyond the record range", makeRun({{0, 0}, {214748364.6, 0}}), "Non-finite or out-of-range geometry"},
        {"one segment of two million steps", makeRun({{0, 0}, {2000000, 0}}, false, 1), "Spacing would exceed the generation limit"},
        {"one traversal too long", makeRun({{0, 0}, {1999999, 0}}, false, 1), "Too many run stitches"},
        {"three passes at 666,666 points", makeRun({{0, 0}, {666665, 0}}, false, 1, 3), "Too many run stitches"},
        {"budget counted over segments", makeRun({{0, 0}, {500000, 0}, {0, 0}, {500000, 0}, {0, 0}}, false, 1),
         "Too many run stitches"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { generateRunStitches(c.run); }), c.message) << c.name;

    // 666,665 points in each of three passes is the largest run accepted.
    const StitchBlock largest = generateRunStitches(makeRun({{0, 0}, {666664, 0}}, false, 1, 3));
    // Later passes leave out the turning point they share with the pass before, so the block holds
    // 1,999,993 records. An odd number of passes finishes at the far end.
    EXPECT_EQ(largest.stitches().size(), 1u + 3u * 666664u);
    EXPECT_EQ(largest.stitches().back().point, (Point{6666640, 0}));
}

TEST(RunGenerator, CurveFlatteningErrorsPassThrough)
{
    // A wildly looping control polygon cannot be flattened within 100,000 points at 0.05 mm.
    RunObject run(ObjectBase{},
                  BezierPath(Uuid::random(),
                             {CubicBezierSegment(Uuid::random(), {0, 0}, {1e9, 1e9}, {-1e9, 1e9}, {1, 0})}, false),
                  RunParameters(1, 1, false, false, 1));
    EXPECT_THROW(generateRunStitches(run), BezierPathError);
}

namespace {

// A circle of radius r about (r, r) as a closed curve of `n` straight segments.
BezierPath polygonCurve(double r, int n)
{
    std::vector<CubicBezierSegment> segments;
    auto at = [&](int k) {
        const double a = 2 * M_PI * k / n;
        return FPoint{r + r * std::cos(a), r + r * std::sin(a)};
    };
    for (int k = 0; k < n; ++k) {
        // The last segment reuses point 0 instead of computing the angle 2π, where rounding could
        // leave the end a hair away from the start of a closed path.
        const FPoint a = at(k), b = at(k + 1 == n ? 0 : k + 1);
        // Control points that coincide with the ends make the cubic a straight line.
        segments.emplace_back(Uuid::random(), a, a, b, b);
    }
    return BezierPath(Uuid::random(), std::move(segments), true);
}

// The same circle drawn with four cubic arcs.
BezierPath roundCurve(double r)
{
    // The usual handle length for drawing a quarter circle with one cubic, about 0.55 of the
    // radius: 5.52 mm for a radius of 10 mm.
    const double k = 0.5522847498 * r;
    const FPoint c{r, r};
    const FPoint e{c.x + r, c.y}, s{c.x, c.y + r}, w{c.x - r, c.y}, n{c.x, c.y - r};
    std::vector<CubicBezierSegment> segments{
        {Uuid::random(), e, {e.x, e.y + k}, {s.x + k, s.y}, s},
        {Uuid::random(), s, {s.x - k, s.y}, {w.x, w.y + k}, w},
        {Uuid::random(), w, {w.x, w.y - k}, {n.x - k, n.y}, n},
        {Uuid::random(), n, {n.x + k, n.y}, {e.x, e.y - k}, e},
    };
    return BezierPath(Uuid::random(), std::move(segments), true);
}

struct LengthSurvey {
    std::size_t stitches = 0;
    std::size_t under03 = 0;
};

// Measures between rounded records, in tenths, and divides by ten for millimetres. Counting starts
// at the second record, so n records give n − 1 stitches and an empty block gives zeros.
LengthSurvey survey(const StitchBlock& block)
{
    LengthSurvey out;
    const auto& r = block.stitches();
    for (std::size_t i = 1; i < r.size(); ++i) {
        const double d = std::hypot(double(r[i].point.x - r[i - 1].point.x), double(r[i].point.y - r[i - 1].point.y)) / 10;
        ++out.stitches;
        if (d < 0.3)
            ++out.under03;
    }
    return out;
}

} // namespace

// With 720 sides, a side is about 0.026 mm at radius 3 and 0.087 mm at radius 10, so sewing every
// vertex would fail the short-stitch check. At radius 40 a side is 0.35 mm and would pass it, but
// 720 stitches against roughly 101 for the curve would break the count check. The two checks are
// needed together.
TEST(RunGenerator, DenseImportedPolylineSewsLikeTheCurveItStandsFor)
{
    for (double r : {3.0, 10.0, 40.0}) {
        RunObject dense;
        dense.curve = polygonCurve(r, 720);
        dense.parameters = RunParameters(2.5, 1, false, false, 1.0);
        RunObject round = dense;
        round.curve = roundCurve(r);
        const auto d = survey(generateRunStitches(dense));
        const auto c = survey(generateRunStitches(round));
        EXPECT_EQ(d.under03, 0u) << r;
        // Within a quarter of the curve's stitch count.
        EXPECT_NEAR(double(d.stitches), double(c.stitches), 0.25 * double(c.stitches) + 2) << r;
        StitchSequence shown;
        shown.blocks = {generateRunStitches(dense), generateRunStitches(round)};
        test::writeRenderIfRequested("run-dense-circle-" + std::to_string(int(r)), shown);
    }
    // Corners of a polygon imported as a curve stay needle points.
    RunObject square;
    // Each inner vertex turns by 90 degrees, against half a degree in the 720-sided circle, so
    // thinning out close vertices must not remove these.
    square.curve = BezierPath(Uuid::random(),
                              {{Uuid::random(), {0, 0}, {0, 0}, {10, 0}, {10, 0}},
                               {Uuid::random(), {10, 0}, {10, 0}, {10, 10}, {10, 10}},
                               {Uuid::random(), {10, 10}, {10, 10}, {0, 10}, {0, 10}}},
                              false);
    square.parameters = RunParameters(2.5, 1, false, false, 1.0);
    const auto block = generateRunStitches(square);
    for (const Point corner : {Point{100, 0}, Point{100, 100}, Point{0, 100}})
        EXPECT_NE(std::find_if(block.stitches().begin(), block.stitches().end(),
                               [&](const Stitch& s) { return s.point == corner; }),
                  block.stitches().end());
}
