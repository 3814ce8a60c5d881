/*
 * Tests ParallelOffset::offset, which shifts an open path sideways by a distance and returns the
 * pieces that stay far enough from the source. Input limits and hand-computed corners come first,
 * then the failures of Bezier input and of oversized output. After that come paths whose shifted
 * segments run too close to the source, random paths, and reference results read from a data file.
 * The later tests mostly check a property instead of exact points: helpers in the unnamed
 * namespaces measure the smallest distance between pieces and source independently of the code
 * under test. That measure is infinite when there are no pieces, so a test that needs output has
 * to ask for it separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/ParallelOffset.h"

using namespace qm;
using Side = ParallelOffset::Side;
using Join = PolygonGeometry::Join;
using Case = ParallelOffset::Failure::Case;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Polyline open(std::vector<FPoint> points)
{
    return Polyline{std::move(points), false};
}

// Turns the outcome into a value that tables can compare: the failure case, or nothing when the
// body finishes. Only ParallelOffset::Failure is caught, so a different exception such as
// BezierPathError still escapes to the test.
std::optional<Case> failureOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ParallelOffset::Failure& failure) {
        return failure.errorCase();
    }
    return std::nullopt;
}

// Projects p onto the line through a and b and clamps the parameter t to 0..1, so that a point
// beyond an end is measured to that end. With a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3,
// becomes 1, and the distance is 5. When a equals b, t stays 0, which avoids dividing by zero.
double distanceToSegment(const FPoint& p, const FPoint& a, const FPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double ll = dx * dx + dy * dy;
    double t = ll > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / ll : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

// A path of one point has no segments and is measured to that point. An empty path leaves the
// distance at infinity.
double distanceToPath(const FPoint& p, const std::vector<FPoint>& path)
{
    double best = kInf;
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        best = std::min(best, distanceToSegment(p, path[k], path[k + 1]));
    if (path.size() == 1)
        best = p.distance(path[0]);
    return best;
}

// Compares the signs of cross products: each segment must have its ends strictly on opposite sides
// of the other one. Touching and collinear segments give a zero sign and count as not crossing,
// but the end point distances in closestApproach then still come out as 0 up to rounding.
bool segmentsCross(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d)
{
    auto side = [](const FPoint& p, const FPoint& q, const FPoint& r) {
        const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return (v > 0) - (v < 0);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// The smallest distance from any point of the pieces to the source path: between two
// segments that do not cross, the closest pair of points includes an end point.
double closestApproach(const std::vector<Polyline>& pieces, const std::vector<FPoint>& source)
{
    double best = kInf;
    for (const auto& piece : pieces)
        for (std::size_t k = 0; k + 1 < piece.points.size(); ++k) {
            const FPoint a = piece.points[k], b = piece.points[k + 1];
            for (std::size_t j = 0; j + 1 < source.size(); ++j) {
                const FPoint c = source[j], d = source[j + 1];
                // Crossing has to be tested before the end points are measured. A segment from (0,
                // 1) to (0, -1) crosses the x axis while both its ends are 1 away from it, so the
                // end points alone would hide the contact.
                if (segmentsCross(a, b, c, d))
                    return 0;
                best = std::min({best, distanceToSegment(a, c, d), distanceToSegment(b, c, d),
                                 distanceToSegment(c, a, b), distanceToSegment(d, a, b)});
            }
        }
    return best;
}

// Must return void, since ASSERT_EQ leaves the function with a plain return. That stops the loop
// from indexing past a piece with too few points, but the calling test carries on.
void expectPoints(const Polyline& piece, const std::vector<FPoint>& expected, double tolerance = 1e-12)
{
    EXPECT_FALSE(piece.closed);
    ASSERT_EQ(piece.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(piece.points[i].x, expected[i].x, tolerance) << "point " << i;
        EXPECT_NEAR(piece.points[i].y, expected[i].y, tolerance) << "point " << i;
    }
}

// Turns left at (10, 0), so a left offset meets an inner corner there and a right offset an outer
// one, where the join style matters.
const Polyline kLTurn = open({{0, 0}, {10, 0}, {10, 10}});

} // namespace

TEST(ParallelOffset, RefusesOutOfRangeInput)
{
    // Only two distinct points remain once repeats are dropped, yet the path is refused: the limit
    // of 2,048 applies to the points as given.
    std::vector<FPoint> many(2049, FPoint{0, 0});
    many.back() = {1, 0};
    const Polyline straight = open({{0, 0}, {10, 0}});
    struct Row {
        const char* name;
        Polyline path;
        double distance;
        double miterLimit;
        std::optional<Case> expected;
    };
    // Limits are tried on both sides: the distance must lie above 0 and up to 1000, the miter
    // limit in 1..100, and coordinates within 1,000,000 either way, end values included. At least
    // two points more than 1e-12 apart are needed. The closed path also has distance -1, so its
    // result shows which check runs first.
    const Row rows[] = {
        {"distance 0", straight, 0, 4, Case::invalidInput},
        {"distance -1", straight, -1, 4, Case::invalidInput},
        {"distance above 1,000", straight, 1000.0001, 4, Case::invalidInput},
        {"distance NaN", straight, kNaN, 4, Case::invalidInput},
        {"distance infinite", straight, kInf, 4, Case::invalidInput},
        {"distance 1,000", straight, 1000, 4, std::nullopt},
        {"miter limit 0.99", straight, 1, 0.99, Case::invalidInput},
        {"miter limit 100.01", straight, 1, 100.01, Case::invalidInput},
        {"miter limit NaN", straight, 1, kNaN, Case::invalidInput},
        {"miter limit 1", straight, 1, 1, std::nullopt},
        {"miter limit 100", straight, 1, 100, std::nullopt},
        {"2,049 points, mostly duplicates", open(many), 1, 4, Case::invalidInput},
        {"all points within 1e-12 of the first", open({{5, 5}, {5 + 1e-13, 5}, {5, 5 - 1e-13}}), 1, 4,
         Case::invalidInput},
        {"one point", open({{5, 5}}), 1, 4, Case::invalidInput},
        {"no points", open({}), 1, 4, Case::invalidInput},
        {"coordinate NaN", open({{0, 0}, {kNaN, 1}}), 1, 4, Case::invalidInput},
        {"coordinate infinite", open({{0, 0}, {1, -kInf}}), 1, 4, Case::invalidInput},
        {"coordinate beyond 1,000,000", open({{0, 0}, {1000000.001, 0}}), 1, 4, Case::invalidInput},
        {"coordinate at 1,000,000", open({{-1000000, 0}, {1000000, 0}}), 1, 4, std::nullopt},
        {"closed, checked before the distance", Polyline{{{0, 0}, {10, 0}, {10, 10}}, true}, -1, 4,
         Case::closedPathUnsupported},
    };
    for (const auto& row : rows)
        EXPECT_EQ(failureOf([&] { ParallelOffset::offset(row.path, row.distance, Side::left, Join::miter, row.miterLimit); }),
                  row.expected)
            << row.name;
}

TEST(ParallelOffset, FailureSentences)
{
    using F = ParallelOffset::Failure;
    EXPECT_EQ(F(Case::invalidInput).errorDescription(),
              "the distance must be above 0 and at most 1,000 mm, on a path of at most 2,048 points");
    EXPECT_EQ(F(Case::closedPathUnsupported).errorDescription(),
              "a closed path has an inside and an outside, not two sides");
    EXPECT_EQ(F(Case::outputLimit).errorDescription(), "the offset would need more than 20,000 points");
    // The general message function must pass on the failure's own sentence unchanged.
    EXPECT_EQ(userFacingMessage(F(Case::outputLimit)), "the offset would need more than 20,000 points");
    EXPECT_EQ(F(Case::invalidInput), F(Case::invalidInput));
    EXPECT_FALSE(F(Case::invalidInput) == F(Case::outputLimit));
}

TEST(ParallelOffset, WorkedExamples)
{
    // All rows use distance 1. Each entry of expected is one piece, in the order in which the
    // pieces are returned.
    struct Row {
        const char* name;
        Polyline path;
        Side side;
        Join join;
        double miterLimit;
        std::vector<std::vector<FPoint>> expected;
        double tolerance;
    };
    // Left of a path heading towards +x is +y. A right-angle miter tip lies sqrt(2) = 1.41
    // distances from the corner, so limit 4 keeps (11, -1) and limit 1 falls back to the bevel. In
    // the sharp bend the tip (3.18656, 1) is 6.89 from (10, 0). Limit 4 rejects it, and cutting
    // leaves two pieces that meet there, while limit 8 keeps one piece. The arms of the narrow
    // bend are at most 0.5 apart, so nothing on the left stays 1 away and no piece is left.
    const Row rows[] = {
        {"straight left", open({{0, 0}, {10, 0}}), Side::left, Join::miter, 4, {{{0, 1}, {10, 1}}}, 1e-12},
        {"straight right", open({{0, 0}, {10, 0}}), Side::right, Join::miter, 4, {{{0, -1}, {10, -1}}}, 1e-12},
        {"outer miter", kLTurn, Side::right, Join::miter, 4, {{{0, -1}, {11, -1}, {11, 10}}}, 1e-12},
        {"inner miter", kLTurn, Side::left, Join::miter, 4, {{{0, 1}, {9, 1}, {9, 10}}}, 1e-12},
        {"inner corner ignores the join", kLTurn, Side::left, Join::round, 4, {{{0, 1}, {9, 1}, {9, 10}}}, 1e-12},
        {"outer square", kLTurn, Side::right, Join::square, 4, {{{0, -1}, {10, -1}, {11, 0}, {11, 10}}}, 1e-12},
        {"outer miter beyond the limit bevels", kLTurn, Side::right, Join::miter, 1,
         {{{0, -1}, {10, -1}, {11, 0}, {11, 10}}}, 1e-12},
        {"sharp inner bend, limit 4", open({{0, 0}, {10, 0}, {0, 3}}), Side::left, Join::miter, 4,
         {{{0, 1}, {3.18656, 1}}, {{3.18656, 1}, {-0.28735, 2.04217}}}, 1e-5},
        {"sharp inner bend, limit 8", open({{0, 0}, {10, 0}, {0, 3}}), Side::left, Join::miter, 8,
         {{{0, 1}, {3.18656, 1}, {-0.28735, 2.04217}}}, 1e-5},
        {"narrow bend", open({{0, 0}, {10, 0}, {0, 0.5}}), Side::left, Join::miter, 4, {}, 0},
        {"repeated points are dropped", open({{0, 0}, {0, 0}, {10, 0}, {10, 0}}), Side::left, Join::miter, 4,
         {{{0, 1}, {10, 1}}}, 1e-12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pieces = ParallelOffset::offset(row.path, 1.0, row.side, row.join, row.miterLimit);
        // Stops the test on a wrong number of pieces, because the loop below indexes expected by
        // piece.
        ASSERT_EQ(pieces.size(), row.expected.size());
        for (std::size_t i = 0; i < pieces.size(); ++i)
            expectPoints(pieces[i], row.expected[i], row.tolerance);
    }
}

TEST(ParallelOffset, RoundJoinPutsArcPointsOnTheCircle)
{
    const auto pieces = ParallelOffset::offset(kLTurn, 1.0, Side::right, Join::round);
    ASSERT_EQ(pieces.size(), 1u);
    const auto& points = pieces[0].points;
    // (0,-1), (10,-1), five arc points for the quarter turn (n = 6), (11,0), (11,10).
    ASSERT_EQ(points.size(), 9u);
    // The ends of the arc are compared exactly, the points between them with a tolerance.
    EXPECT_EQ(points[1], (FPoint{10, -1}));
    EXPECT_EQ(points[7], (FPoint{11, 0}));
    // The quarter turn runs from -90 to 0 degrees in six steps of 15 degrees (pi / 12). Points 2
    // to 6 therefore lie at -75, -60, -45, -30 and -15 degrees around the corner (10, 0).
    double previousAngle = -M_PI / 2;
    for (std::size_t i = 2; i <= 6; ++i) {
        EXPECT_NEAR(points[i].distance({10, 0}), 1.0, 1e-12);
        const double angle = std::atan2(points[i].y, points[i].x - 10);
        EXPECT_NEAR(angle - previousAngle, M_PI / 12, 1e-12);
        previousAngle = angle;
    }
}

TEST(ParallelOffset, ClosedBezierAndFlatteningFailures)
{
    const Uuid a = Uuid::fromString("00000000-0000-4000-8000-000000000001");
    const Uuid b = Uuid::fromString("00000000-0000-4000-8000-000000000002");
    // Control points at one and two thirds of the way make the cubic an evenly paced straight
    // line, so flattening it gives just the two end points.
    const CubicBezierSegment straight(a, {0, 0}, {10.0 / 3, 0}, {20.0 / 3, 0}, {10, 0});
    const BezierPath openPath(b, {straight}, false);
    const BezierPath closedPath(b, {straight}, true);

    const auto pieces = ParallelOffset::offset(openPath, 1.0, Side::left, Join::miter, 4, 0.01);
    ASSERT_EQ(pieces.size(), 1u);
    expectPoints(pieces[0], {{0, 1}, {10, 1}});

    // The distance -5 and the flattening tolerance 0 are invalid as well. Getting
    // closedPathUnsupported shows that the closed check comes before both of them.
    EXPECT_EQ(failureOf([&] { ParallelOffset::offset(closedPath, -5, Side::left, Join::miter, 4, 0); }),
              Case::closedPathUnsupported);
    // A flattening error reaches the caller as BezierPathError and is not turned into
    // ParallelOffset::Failure, so failureOf cannot be used here. Without FAIL the test would pass
    // when nothing is thrown.
    try {
        ParallelOffset::offset(openPath, 1.0, Side::left, Join::miter, 4, 0);
        FAIL() << "expected a flattening failure";
    } catch (const BezierPathError& error) {
        EXPECT_EQ(error.errorCase(), BezierPathError::Case::invalidFlatteningOptions);
    }
    // A wiggly curve that needs more than 2,048 points at this tolerance.
    std::vector<CubicBezierSegment> segments;
    // Each segment ends at x + 10, where the next one starts, so the 64 segments form one
    // connected curve.
    for (int i = 0; i < 64; ++i) {
        const double x = i * 10.0;
        // Gives each segment its own id by ending it in i as two hex digits, 5 as 05 and 63 as 3f.
        // The padding is needed to keep the last group of the id at twelve digits.
        segments.emplace_back(Uuid::fromString("00000000-0000-4000-8000-0000000001" +
                                               std::string(i < 16 ? "0" : "") + [&] {
                                                   std::ostringstream hex;
                                                   hex << std::hex << i;
                                                   return hex.str();
                                               }()),
                              FPoint{x, 0}, FPoint{x + 3, 40}, FPoint{x + 7, -40}, FPoint{x + 10, 0});
    }
    const BezierPath wiggly(b, segments, false);
    try {
        ParallelOffset::offset(wiggly, 1.0, Side::left, Join::miter, 4, 0.0001);
        FAIL() << "expected a flattening failure";
    } catch (const BezierPathError& error) {
        EXPECT_EQ(error.errorCase(), BezierPathError::Case::outputLimitExceeded);
    }
}

TEST(ParallelOffset, RawOffsetAboveTwentyThousandPointsFails)
{
    // A zigzag of 2,048 points: every second corner is an outer corner with a large turn,
    // and a round join at 100 mm gets 64 pieces there.
    std::vector<FPoint> zigzag;
    // Even points lie at y = 0 and odd ones at y = 10, one millimetre apart in x, which makes
    // almost every turn a near reversal.
    for (int i = 0; i < 2048; ++i)
        zigzag.push_back({static_cast<double>(i), i % 2 == 0 ? 0.0 : 10.0});
    // Of the 2,046 inner points about 1,023 are outer corners on the left. At 64 pieces each they
    // come to some 65,000 points, far above the limit of 20,000.
    EXPECT_EQ(failureOf([&] { ParallelOffset::offset(open(zigzag), 100, Side::left, Join::round); }),
              Case::outputLimit);
    // Square joins add one point per corner at most and stay within the limit.
    zigzag.resize(600);
    EXPECT_EQ(failureOf([&] { ParallelOffset::offset(open(zigzag), 100, Side::left, Join::square); }),
              std::nullopt);
}

// A segment of the raw offset whose two ends are far enough from the source can still pass
// right over it; such a segment must be cut, not kept whole.
TEST(ParallelOffset, SegmentsPassingCloseToTheSourceAreCut)
{
    struct Row {
        const char* name;
        Polyline path;
        Side side;
        Join join;
    };
    const Row rows[] = {
        // Turning straight back: the raw offset jumps across the source to the other side.
        {"turn back", open({{0, 0}, {10, 0}, {5, 0}}), Side::left, Join::miter},
        {"turn back, right", open({{0, 0}, {10, 0}, {5, 0}}), Side::right, Join::round},
        // A sharp inner bend whose rejected miter leaves a long bevel across the corner,
        // next to a third segment that comes back under it.
        {"bevel over a returning segment", open({{0, 0}, {10, 0}, {0, 1.2}, {10, 2.4}}), Side::left, Join::round},
        {"long segment over a short spike", open({{0, 0}, {20, 0}, {20, -3}, {20.5, -3}, {20.5, 0.2}, {40, 0.2}}),
         Side::right, Join::square},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pieces = ParallelOffset::offset(row.path, 1.0, row.side, row.join, 4);
        // Each piece has to be an open line with at least one segment.
        for (const auto& piece : pieces) {
            EXPECT_FALSE(piece.closed);
            EXPECT_GE(piece.points.size(), 2u);
        }
        // The three bounds below follow the join. The corners in the square row are right angles,
        // so the middle of the chord across one is cos 45 degrees = 1 / sqrt(2) = 0.707 from the
        // corner.
        const double approach = closestApproach(pieces, row.path.points);
        // Square joins cut the corner on purpose and round-join chords sit up to 0.01 mm
        // inside their arc; everything else holds the distance.
        if (row.join == Join::miter)
            EXPECT_GE(approach, 1.0 - 1e-6);
        else if (row.join == Join::round)
            EXPECT_GE(approach, 1.0 - 0.0101);
        else
            EXPECT_GE(approach, 1.0 / std::sqrt(2.0) - 1e-6);
    }
    // Turning back, the raw offset runs from (0,1) straight across the source to (10,-1):
    // only a sliver at its start (where the margin lies just below the distance) and the
    // part beside the returning segment remain.
    const auto back = ParallelOffset::offset(open({{0, 0}, {10, 0}, {5, 0}}), 1.0, Side::left, Join::miter);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_LT(back[0].length(), 1e-7);
    // The start of the second piece is compared with a tolerance, its end exactly. On the way back
    // the path heads towards -x, where left is -y, so the piece runs beside the returning segment
    // from about (10, -1) to (5, -1).
    EXPECT_NEAR(back[1].points.front().x, 10, 1e-6);
    EXPECT_NEAR(back[1].points.front().y, -1, 1e-6);
    EXPECT_EQ(back[1].points.back(), (FPoint{5, -1}));
}

TEST(ParallelOffset, RandomPathsKeepTheirDistance)
{
    // The fixed seed repeats the same paths on each run with a given standard library. The
    // distributions may produce other values in another library, so the checks below rely on
    // properties and not on coordinates. Adding or moving a draw changes all the paths after it.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> coordinate(-10, 10);
    std::uniform_real_distribution<double> distance(0.2, 3);
    for (int round = 0; round < 60; ++round) {
        // Paths have 3 to 8 points. With coordinates in -10..10 and distances up to 3, many of
        // them cross themselves or bend too tightly for the offset to stay whole.
        std::vector<FPoint> points(3 + round % 6);
        for (auto& p : points)
            p = {coordinate(random), coordinate(random)};
        const double d = distance(random);
        const Side side = round % 2 == 0 ? Side::left : Side::right;
        const auto pieces = ParallelOffset::offset(open(points), d, side, Join::round);
        // Round-join chords sit at most 0.01 mm inside their arc.
        EXPECT_GE(closestApproach(pieces, points), d - 0.0101) << "round " << round;
        for (const auto& piece : pieces) {
            EXPECT_GE(piece.points.size(), 2u);
            // Rules out pieces that have two points but practically no length.
            EXPECT_GT(piece.length(), 1e-9);
        }
    }
    // Long random walks of short steps, some spread over a large area, so that the source
    // segments are spread over many cells of the search grid.
    std::uniform_real_distribution<double> turn(-2.5, 2.5);
    for (int round = 0; round < 8; ++round) {
        // Six walks take steps of 0.8 and the last two take steps of 40, which spreads their 300
        // segments over a much larger area.
        const double step = round < 6 ? 0.8 : 40;
        std::vector<FPoint> walk{{0, 0}};
        double heading = 0;
        for (int i = 0; i < 300; ++i) {
            // Each step turns by up to 2.5 radians, about 143 degrees, to either side, so sharp
            // bends are frequent.
            heading += turn(random);
            walk.push_back({walk.back().x + step * std::cos(heading), walk.back().y + step * std::sin(heading)});
        }
        // Rounds 0, 3 and 6 use 0.3 and the others 1.1. The larger distance exceeds a step of 0.8,
        // so the offset of one segment often comes too close to its neighbours and has to be cut.
        const double d = round % 3 == 0 ? 0.3 : 1.1;
        const auto pieces = ParallelOffset::offset(open(walk), d, round % 2 == 0 ? Side::left : Side::right, Join::round);
        // Needed before the next check, because closestApproach returns infinity for an empty
        // result and would satisfy the bound without testing anything.
        EXPECT_FALSE(pieces.empty());
        EXPECT_GE(closestApproach(pieces, walk), d - 0.0101) << "walk " << round;
    }
}

namespace {

// Gives the distance to the nearest of several separate lines, without bridging the gaps between
// them. With no lines it is infinity, which fails an upper bound.
double distanceToLines(const FPoint& p, const std::vector<std::vector<FPoint>>& lines)
{
    double best = kInf;
    for (const auto& line : lines)
        best = std::min(best, distanceToPath(p, line));
    return best;
}

// Area of a ring whose last point is joined to the first by the modulo. Dropping the sign makes
// the direction irrelevant, but in a ring that crosses itself, loops running in opposite
// directions cancel each other.
double shoelace(const std::vector<FPoint>& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const FPoint& a = ring[i];
        const FPoint& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

} // namespace

// Cases computed by GEOS (tests/data/geometry/make_offsets.py): both results lie on each
// other, have the same length, and enclose the same area with the source.
TEST(ParallelOffset, AgreesWithShapely)
{
    // QM_TEST_DATA_DIR has to be defined as a string by the build.
    std::ifstream file(std::string(QM_TEST_DATA_DIR) + "/geometry/offset_cases.json", std::ios::binary);
    ASSERT_TRUE(file) << "offset_cases.json missing";
    std::stringstream text;
    text << file.rdbuf();
    const Json cases = parseJson(text.str()).at("cases");
    // A file with an empty case list would otherwise let the loop pass without checking anything.
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        const std::string name = c.at("name").get<std::string>();
        SCOPED_TRACE(name);
        std::vector<FPoint> source;
        for (const auto& p : c.at("points"))
            source.push_back({p.at(0).get<double>(), p.at(1).get<double>()});
        std::vector<std::vector<FPoint>> expected;
        for (const auto& line : c.at("offsetLines")) {
            expected.emplace_back();
            for (const auto& p : line)
                expected.back().push_back({p.at(0).get<double>(), p.at(1).get<double>()});
        }
        const std::string joinText = c.at("join").get<std::string>();
        // Text other than round or miter selects square, and below, a side other than left selects
        // right, so new values in the data file need a branch here.
        const Join join = joinText == "round" ? Join::round : joinText == "miter" ? Join::miter : Join::square;
        const Side side = c.at("side").get<std::string>() == "left" ? Side::left : Side::right;
        const double d = c.at("distance").get<double>();

        const auto pieces = ParallelOffset::offset(open(source), d, side, join, c.at("miterLimit").get<double>());
        // A fatal assertion ends the whole test, so an empty result also skips the cases that
        // follow.
        ASSERT_FALSE(pieces.empty());
        std::vector<std::vector<FPoint>> ours;
        // Strings the pieces together in the order returned. The area check below depends on that
        // order following the source from start to end.
        std::vector<FPoint> joined;
        double length = 0;
        for (const auto& piece : pieces) {
            ours.push_back(piece.points);
            length += piece.length();
            joined.insert(joined.end(), piece.points.begin(), piece.points.end());
        }
        // Both results replace round arcs by chords, whose points need not coincide, so the round
        // tolerance lies a little above the 0.01 mm that a chord may sit inside its arc. The other
        // joins have straight edges and must agree closely.
        const double tolerance = join == Join::round ? 0.012 : 1e-6;
        // Checked in both directions: this loop finds points of ours that stray from the expected
        // lines, and the next one finds expected parts that ours lacks. Only corner points are
        // measured, so the length and the area are compared as well.
        for (const auto& p : joined)
            EXPECT_LE(distanceToLines(p, expected), tolerance) << p.x << "," << p.y;
        for (const auto& line : expected)
            for (const auto& p : line)
                EXPECT_LE(distanceToLines(p, ours), tolerance) << p.x << "," << p.y;
        EXPECT_NEAR(length, c.at("offsetLength").get<double>(), join == Join::round ? 0.02 : 1e-6);

        // The area between the source and its offset: the source forward, the offset back.
        std::vector<FPoint> ring = source;
        // The offset is added backwards so that the ring goes round the strip once. For the source
        // (0, 0), (10, 0) and the offset (0, 1), (10, 1) this gives area 10. Added forwards, the
        // ring would cross itself and its two halves would cancel to 0.
        ring.insert(ring.end(), joined.rbegin(), joined.rend());
        const double area = c.at("sideArea").get<double>();
        // For round joins the allowance grows with the area: an area of 20 may differ by 0.02 +
        // 0.02 = 0.04.
        EXPECT_NEAR(shoelace(ring), area, join == Join::round ? 0.02 + area * 1e-3 : 1e-6);
    }
}
