/*
 * Exercises two functions that reshape a polyline: treatingCorners replaces vertices with a
 * straight cut or a sampled curve, and compensatingEndpoints lengthens or shortens an open path at
 * either end. Both work in millimetres and either return a polyline or throw, so the tests compare
 * point lists for accepted input and message text for refused input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/RunPathShaping.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;
using namespace qm::generationtest;

namespace {

const Polyline kLShape{{{0, 0}, {10, 0}, {10, 10}}, false};

// The fatal size check leaves only this helper, which keeps the loop from reading past a shorter
// list; the calling test goes on.
void expectPointsNear(const std::vector<FPoint>& actual, const std::vector<FPoint>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << "point " << i;
    }
}

} // namespace

// Both ends of the range are allowed, and negative zero counts as zero. An empty text means that
// nothing was thrown.
TEST(RunPathShaping, CornerSetbackRange)
{
    const std::string message = "Corner setback must be 0–100 mm";
    const struct {
        double radius;
        bool accepted;
    } cases[] = {
        {0, true}, {-0.0, true}, {100, true}, {2, true},
        {100.000001, false}, {-0.5, false}, {kNaN, false}, {kInf, false},
    };
    for (const auto& c : cases) {
        const std::string text = failureText([&] { treatingCorners(kLShape, CornerStyle::capped, c.radius); });
        EXPECT_EQ(text, c.accepted ? "" : message) << c.radius;
    }
    // The setback is checked even where it would not be used.
    EXPECT_EQ(failureText([&] { treatingCorners(kLShape, CornerStyle::miter, 101); }), message);
}

// Miter style and a zero setback return the path before duplicates are removed, so repeated points
// survive. A two-point path has no corner to treat and also comes back whole, even when marked
// closed.
TEST(RunPathShaping, UntreatedPathsComeBackUnchanged)
{
    const Polyline withDuplicates{{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}}, true};
    EXPECT_EQ(treatingCorners(withDuplicates, CornerStyle::miter, 2), withDuplicates);
    EXPECT_EQ(treatingCorners(withDuplicates, CornerStyle::rounded, 0), withDuplicates);
    const Polyline two{{{0, 0}, {10, 0}}, true};
    EXPECT_EQ(treatingCorners(two, CornerStyle::capped, 2), two);
    // After duplicate removal fewer than three points remain: returned deduplicated.
    const Polyline collapsed{{{0, 0}, {0, 0}, {5, 5}}, false};
    EXPECT_EQ(treatingCorners(collapsed, CornerStyle::capped, 2), (Polyline{{{0, 0}, {5, 5}}, false}));
}

// The setback is measured from the vertex along both neighbouring segments and is held to half of
// the shorter one: 10 mm on 10 mm legs becomes 5. In a closed path the first vertex is a corner
// too, so the square's output begins on its last side at (0, 1) and four vertices give eight
// points. A repeated closing point adds no extra corner.
TEST(RunPathShaping, CappedAndRoundedCorners)
{
    const struct {
        const char* name;
        Polyline path;
        CornerStyle style;
        double radius;
        Polyline expected;
    } cases[] = {
        {"capped L", kLShape, CornerStyle::capped, 2, {{{0, 0}, {8, 0}, {10, 2}, {10, 10}}, false}},
        {"setback limited to half the shorter segment", kLShape, CornerStyle::capped, 10,
         {{{0, 0}, {5, 0}, {10, 5}, {10, 10}}, false}},
        {"repeated interior point treated once", {{{0, 0}, {10, 0}, {10, 0}, {10, 10}}, false}, CornerStyle::capped, 2,
         {{{0, 0}, {8, 0}, {10, 2}, {10, 10}}, false}},
        {"closed square starts next to the first corner",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
         CornerStyle::capped,
         1,
         {{{0, 1}, {1, 0}, {9, 0}, {10, 1}, {10, 9}, {9, 10}, {1, 10}, {0, 9}}, true}},
        {"closed square repeating its first point",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true},
         CornerStyle::capped,
         1,
         {{{0, 1}, {1, 0}, {9, 0}, {10, 1}, {10, 9}, {9, 10}, {1, 10}, {0, 9}}, true}},
        {"straight pass-through vertex becomes two collinear points", {{{0, 0}, {5, 0}, {10, 0}}, false},
         CornerStyle::capped, 1, {{{0, 0}, {4, 0}, {6, 0}, {10, 0}}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Polyline result = treatingCorners(c.path, c.style, c.radius);
        EXPECT_EQ(result.closed, c.expected.closed);
        expectPointsNear(result.points, c.expected.points);
    }

    // Rounded: |A + B − 2C| = 2√2, √(2.83 / 0.04) ≈ 8.41, so nine pieces and eight curve points.
    const Polyline rounded = treatingCorners(kLShape, CornerStyle::rounded, 2);
    ASSERT_EQ(rounded.points.size(), 12u);
    EXPECT_EQ(rounded.points[1], (FPoint{8, 0}));
    EXPECT_EQ(rounded.points[10], (FPoint{10, 2}));
    // The curve is a quadratic Bezier from A to B with the removed vertex as control point. At j =
    // 3, w is 1/3 and the point is about (9.111, 0.222).
    for (int j = 1; j <= 8; ++j) {
        const double w = j / 9.0;
        const FPoint& p = rounded.points[static_cast<std::size_t>(1 + j)];
        EXPECT_NEAR(p.x, 8 * (1 - w) * (1 - w) + 10 * 2 * w * (1 - w) + 10 * w * w, 1e-12);
        EXPECT_NEAR(p.y, 2 * w * w, 1e-12);
    }
}

TEST(RunPathShaping, CornerLimits)
{
    EXPECT_EQ(failureText([] { treatingCorners(Polyline{{{0, 0}, {kNaN, 1}, {2, 2}}, false}, CornerStyle::capped, 1); }),
              "Non-finite or out-of-range geometry");

    // A zigzag of 100,001 distinct vertices is refused before any corner is treated; one of
    // 100,000 passes.
    auto zigzag = [](std::size_t count, double step) {
        Polyline path;
        for (std::size_t i = 0; i < count; ++i)
            path.points.push_back(FPoint{static_cast<double>(i) * step, (i % 2) * step});
        return path;
    };
    EXPECT_EQ(failureText([&] { treatingCorners(zigzag(100001, 1), CornerStyle::capped, 0.1); }),
              "Too many corner vertices");
    // The two ends stay and each of the 99,998 interior vertices becomes two points, 199,998 in
    // all.
    EXPECT_EQ(treatingCorners(zigzag(100000, 1), CornerStyle::capped, 0.1).points.size(), 2u + 2u * 99998u);
    // Large rounded corners (fifteen points each) overflow the output limit.
    EXPECT_EQ(failureText([&] { treatingCorners(zigzag(100000, 10), CornerStyle::rounded, 5); }),
              "Too many rounded corner points");
}

// Positive amounts extend and negative ones trim. An extension adds a point in line with the
// nearest segment of nonzero length and keeps the old end; repeated end points are skipped because
// they give no direction. Trimming measures along the path, so −12 on the L uses up the first 10
// mm leg and 2 mm of the second, and the result starts at (10, 2).
TEST(RunPathShaping, EndpointCompensation)
{
    const Polyline straight{{{0, 0}, {10, 0}}, false};
    const struct {
        const char* name;
        Polyline path;
        double start;
        double end;
        std::vector<FPoint> expected;
    } cases[] = {
        {"extend start", straight, 2, 0, {{-2, 0}, {0, 0}, {10, 0}}},
        {"trim both", straight, -3, -3, {{3, 0}, {7, 0}}},
        {"extend end", straight, 0, 1.5, {{0, 0}, {10, 0}, {11.5, 0}}},
        {"extension skips a repeated start point", {{{0, 0}, {0, 0}, {10, 0}}, false}, 1, 0, {{-1, 0}, {0, 0}, {10, 0}}},
        {"extension skips a repeated end point", {{{0, 0}, {10, 0}, {10, 0}}, false}, 0, 1, {{0, 0}, {10, 0}, {11, 0}}},
        {"trim past a corner", {{{0, 0}, {10, 0}, {10, 10}}, false}, -12, 0, {{10, 2}, {10, 10}}},
        {"extend along the last chord", {{{0, 0}, {10, 0}, {10, 10}}, false}, 0, 2, {{0, 0}, {10, 0}, {10, 10}, {10, 12}}},
        {"start limit accepted", straight, 100, -9.5, {{-100, 0}, {0, 0}, {0.5, 0}}},
        {"end limit accepted", straight, -5, 100, {{5, 0}, {10, 0}, {110, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Polyline result = compensatingEndpoints(c.path, c.start, c.end);
        EXPECT_FALSE(result.closed);
        expectPointsNear(result.points, c.expected);
    }

    const std::string range = "Endpoint compensation requires an open path and amounts within ±100 mm";
    const std::string whole = "Endpoint trimming would remove the whole path";
    // The two trims are judged together against the path length. Amounts of −5 and −5 leave
    // nothing of 10 mm, and −4.9995 with −5 is refused as well although 0.0005 mm would remain,
    // while an accepted case above keeps 0.5 mm. A closed path is refused even with zero amounts.
    const struct {
        Polyline path;
        double start;
        double end;
        std::string message;
    } failures[] = {
        {straight, -5, -5, whole},
        {straight, -4.9995, -5, whole},
        {straight, -11, 0, whole},
        {straight, 0, -10, whole},
        {{{{0, 0}, {10, 0}}, true}, 0, 0, range},
        {straight, 100.1, 0, range},
        {straight, 0, -100.1, range},
        {straight, kNaN, 0, range},
        {straight, 0, kInf, range},
        {{{{0, 0}}, false}, 1, 1, "A rail needs at least two points"},
        {{{{3, 3}, {3, 3}}, false}, 1, 1, "A rail must have nonzero length"},
        {{{{0, 0}, {kNaN, 0}}, false}, 1, 1, "Non-finite or out-of-range geometry"},
        // Extending past the coordinate limit is refused rather than producing bad points.
        {{{{0, 0}, {214748364, 0}}, false}, 0, 50, "Non-finite or out-of-range geometry"},
    };
    for (const auto& f : failures)
        EXPECT_EQ(failureText([&] { compensatingEndpoints(f.path, f.start, f.end); }), f.message)
            << f.start << " " << f.end;
}
