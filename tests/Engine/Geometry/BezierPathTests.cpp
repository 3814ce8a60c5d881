/*
 * Tests the cubic segment and the path built from it: construction rules, splitting, flattening to
 * a polyline, JSON, equality and error texts. Flattening gets the closest look, with its options,
 * its depth and point limits, and its accuracy, measured by sampling the true curve and taking the
 * distance to the polyline. errorOf turns a refusal into a value the tables can compare. The JSON
 * tests rely on it too, since decoding must apply the same construction rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/BezierPath.h"

using namespace qm;
using Case = BezierPathError::Case;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only the low byte of n is stored, so numbers must stay within 0 to 255 to be distinct.
Uuid uuid(int n)
{
    Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    id.bytes[6] = 0x40;
    return id;
}

// Handles at thirds of the chord make the segment straight, so flattening has nothing to
// subdivide.
CubicBezierSegment line(int id, FPoint a, FPoint b)
{
    return CubicBezierSegment(uuid(id), a, FPoint{a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3},
                              FPoint{a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3}, b);
}

// A quarter-circle-like arc from (0, 0) to (10, 10).
CubicBezierSegment arc(int id)
{
    // The x values 0, 5.5, 10, 10 never fall, so x never falls along the curve either. The
    // ordering check on flattened points depends on this.
    return CubicBezierSegment(uuid(id), {0, 0}, {5.5, 0}, {10, 4.5}, {10, 10});
}

// Returns nullopt when nothing was thrown. Other exception types, JsonDecodeError among them,
// aren't caught and fail the test.
std::optional<Case> errorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const BezierPathError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Point on the cubic at t, by the Bernstein form.
FPoint evaluate(const CubicBezierSegment& s, double t)
{
    // The four weights add up to 1, and at t = 0 and t = 1 they leave just the start or the end.
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * s.start().x + b1 * s.control1().x + b2 * s.control2().x + b3 * s.end().x,
            b0 * s.start().y + b1 * s.control1().y + b2 * s.control2().y + b3 * s.end().y};
}

// Projects p onto each piece, clamps to the piece's ends, and keeps the shortest distance. For p =
// (1, 2) and a piece from (0, 0) to (4, 0), t = 4 / 16 = 0.25, the nearest point is (1, 0) and the
// distance is 2. A zero-length piece counts as its first point, which avoids dividing by zero.
// With fewer than two points the result is infinity, and the closing edge of a closed polyline
// isn't considered.
double distanceToPolyline(const FPoint& p, const Polyline& line)
{
    double best = kInf;
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        const FPoint a = line.points[i];
        const FPoint b = line.points[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, p.distance(FPoint{a.x + t * dx, a.y + t * dy}));
    }
    return best;
}

} // namespace

TEST(CubicBezierSegment, RefusesEveryNonFiniteCoordinate)
{
    for (int field = 0; field < 8; ++field) {
        for (const double bad : {kInf, -kInf, kNaN}) {
            SCOPED_TRACE(testing::Message() << "coordinate " << field << " = " << bad);
            // Starts from valid coordinates and spoils one, so a refusal can be due to that
            // coordinate alone.
            double c[8] = {0, 0, 1, 0, 2, 0, 3, 0};
            c[field] = bad;
            EXPECT_EQ(errorOf([&] {
                          CubicBezierSegment(uuid(1), {c[0], c[1]}, {c[2], c[3]}, {c[4], c[5]}, {c[6], c[7]});
                      }),
                      Case::nonFiniteCoordinate);
        }
    }
}

TEST(CubicBezierSegment, SplitTable)
{
    const CubicBezierSegment straight = line(1, {0, 0}, {3, 0});
    // The left half keeps the segment's own id and the right half takes the one passed in.
    const auto halves = straight.split(0.5, uuid(2));
    EXPECT_EQ(halves.left.id(), uuid(1));
    EXPECT_EQ(halves.right.id(), uuid(2));
    EXPECT_EQ(halves.left.start(), (FPoint{0, 0}));
    EXPECT_EQ(halves.left.end(), (FPoint{1.5, 0}));
    EXPECT_EQ(halves.right.start(), halves.left.end());
    EXPECT_EQ(halves.right.end(), (FPoint{3, 0}));

    // The halves trace the same curve: the right half at s is the whole at 0.3 + 0.7·s.
    const CubicBezierSegment curved = arc(1);
    // An uneven split shows up a mix-up of t and 1 - t, which 0.5 would hide. For s = 0.5 the
    // matching point on the whole is at 0.3 + 0.35 = 0.65.
    const auto parts = curved.split(0.3, uuid(2));
    for (double s : {0.0, 0.25, 0.5, 1.0}) {
        const FPoint whole = evaluate(curved, 0.3 + 0.7 * s);
        const FPoint part = evaluate(parts.right, s);
        EXPECT_NEAR(whole.x, part.x, 1e-12);
        EXPECT_NEAR(whole.y, part.y, 1e-12);
    }

    struct Row {
        double t;
        int rightID;
        std::optional<Case> error;
    };
    // Both ends of 0 to 1 are allowed, with no slack beyond them: even -1e-12 is refused. The
    // right half may not reuse the segment's own id, as the two halves would then clash.
    const Row rows[] = {
        {0.0, 2, std::nullopt},   {1.0, 2, std::nullopt},      {1.0000001, 2, Case::invalidParameter},
        {-1e-12, 2, Case::invalidParameter}, {kNaN, 2, Case::invalidParameter}, {0.5, 1, Case::duplicateSegmentID},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "t " << row.t << " rightID " << row.rightID);
        EXPECT_EQ(errorOf([&] { straight.split(row.t, uuid(row.rightID)); }), row.error);
    }
    // At t = 0 the left half collapses onto the start.
    const auto atZero = curved.split(0, uuid(2));
    // The right half is then the whole curve under its new id.
    EXPECT_EQ(atZero.left.end(), curved.start());
    EXPECT_EQ(atZero.left.control1(), curved.start());
    EXPECT_EQ(atZero.right, CubicBezierSegment(uuid(2), curved.start(), curved.control1(), curved.control2(),
                                               curved.end()));
}

TEST(BezierPath, ConstructionChecksIdsBeforeConnection)
{
    const auto a = line(1, {0, 0}, {1, 0});
    const auto b = line(2, {1, 0}, {2, 0});
    // Endpoints must match exactly, so a gap of a millionth is already a break.
    const auto gap = line(2, {1.000001, 0}, {2, 0});
    // Breaks both rules at once, which shows that ids are checked before connections.
    const auto sameIdGap = line(1, {5, 5}, {6, 6});
    struct Row {
        const char* name;
        std::vector<CubicBezierSegment> segments;
        std::optional<Case> error;
    };
    const Row rows[] = {
        {"empty", {}, std::nullopt},
        {"connected", {a, b}, std::nullopt},
        {"gap of 0.000001 mm", {a, gap}, Case::disconnectedSegments},
        {"shared id and disconnected", {a, sameIdGap}, Case::duplicateSegmentID},
        {"shared id, not neighbours", {a, b, line(1, {2, 0}, {3, 0})}, Case::duplicateSegmentID},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorOf([&] { BezierPath(uuid(9), row.segments, false); }), row.error);
    }
    // A closed path need not end where it starts.
    EXPECT_NO_THROW(BezierPath(uuid(9), {a, b}, true));
}

TEST(BezierPath, FlatteningOptionsTable)
{
    const BezierPath empty(uuid(9), {}, true);
    const BezierPath straight(uuid(9), {line(1, {0, 0}, {3, 0})}, false);
    struct Row {
        double tolerance;
        std::int64_t depth;
        std::int64_t points;
        bool valid;
    };
    // Tolerance must be positive and finite, however tiny, the depth from 0 to 64, and the point
    // count above 0 and at most 1000000.
    const Row rows[] = {
        {0.01, 20, 2, true},       {0.01, 0, 2, true},           {0.01, 64, 1000000, true},
        {4.9e-324, 20, 2, true},   {0, 20, 2, false},            {-0.01, 20, 2, false},
        {kInf, 20, 2, false},       {kNaN, 20, 2, false},          {0.01, 65, 2, false},
        {0.01, -1, 2, false},      {0.01, 20, 0, false},         {0.01, 20, 1000001, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.tolerance << " / " << row.depth << " / " << row.points);
        // The empty path has nothing to flatten but must still refuse bad options, so the checks
        // can't wait for the first segment.
        for (const BezierPath* path : {&empty, &straight}) {
            if (row.valid) {
                EXPECT_NO_THROW(path->flattened(row.tolerance, row.depth, row.points));
            } else {
                EXPECT_EQ(errorOf([&] { path->flattened(row.tolerance, row.depth, row.points); }),
                          Case::invalidFlatteningOptions);
            }
        }
    }
    // An empty path gives no points, not even a start, but passes its closed flag on.
    const Polyline flat = empty.flattened(0.05, 20, 10);
    EXPECT_TRUE(flat.points.empty());
    EXPECT_TRUE(flat.closed);
}

TEST(BezierPath, StraightAndDegenerateSegmentsEmitOnlyTheirEnd)
{
    // The line runs along y = 0, so its handles lie exactly on the chord and pass as flat even at
    // a tolerance of 1e-300. Depth 0 and two points are therefore enough.
    const BezierPath straight(uuid(9), {line(1, {0, 0}, {3, 0})}, false);
    for (double tolerance : {1e-300, 0.01, 10.0}) {
        SCOPED_TRACE(tolerance);
        EXPECT_EQ(straight.flattened(tolerance, 0, 2), (Polyline{{{0, 0}, {3, 0}}, false}));
    }
    // A zero-length segment still emits its end, equal to the previous point.
    const BezierPath withDot(uuid(9),
                             {line(1, {0, 0}, {3, 0}), CubicBezierSegment(uuid(2), {3, 0}, {3, 0}, {3, 0}, {3, 0})},
                             false);
    // Equal neighbours aren't merged, so code that uses the polyline has to expect zero-length
    // pieces.
    EXPECT_EQ(withDot.flattened(0.01, 20, 10), (Polyline{{{0, 0}, {3, 0}, {3, 0}}, false}));
}

TEST(BezierPath, FlatteningLimits)
{
    const BezierPath curve(uuid(9), {arc(1)}, false);
    // The curve isn't flat within 0.01 as a whole, nor after two levels of halving. Running out of
    // depth is an error, not a coarser result.
    EXPECT_EQ(errorOf([&] { curve.flattened(0.01, 0, 100); }), Case::depthLimitExceeded);
    EXPECT_EQ(errorOf([&] { curve.flattened(0.01, 2, 100); }), Case::depthLimitExceeded);

    const BezierPath straight(uuid(9), {line(1, {0, 0}, {3, 0})}, false);
    // A limit of 1 is a valid option, but the start and the end already make two points.
    EXPECT_EQ(errorOf([&] { straight.flattened(0.01, 20, 1); }), Case::outputLimitExceeded);
    EXPECT_EQ(straight.flattened(0.01, 20, 2).points.size(), 2u);

    // Exactly as many points as the curve needs succeeds; one fewer fails.
    const std::size_t needed = curve.flattened(0.01, 20, 1000000).points.size();
    EXPECT_EQ(curve.flattened(0.01, 20, static_cast<std::int64_t>(needed)).points.size(), needed);
    EXPECT_EQ(errorOf([&] { curve.flattened(0.01, 20, static_cast<std::int64_t>(needed) - 1); }),
              Case::outputLimitExceeded);

    // Coordinates near the largest double overflow the flatness test: depth limit, not a hang.
    const double big = std::numeric_limits<double>::max();
    // All coordinates are finite, but the chord from -big to big is too long for a double. No
    // piece can then be shown to be flat, and the depth limit is what ends the recursion.
    const BezierPath huge(uuid(9), {CubicBezierSegment(uuid(1), {-big, 0}, {big, big}, {-big, -big}, {big, 0})},
                          false);
    EXPECT_EQ(errorOf([&] { huge.flattened(0.01, 64, 1000000); }), Case::depthLimitExceeded);
}

TEST(BezierPath, FlattenedCurveStaysWithinToleranceInOrder)
{
    // The two segments meet at (10, 10), and the second turns back towards negative x, so the
    // ordering check below stops at that joint.
    const BezierPath curve(uuid(9), {arc(1), CubicBezierSegment(uuid(2), {10, 10}, {10, 20}, {0, 15}, {-5, 25})},
                           false);
    for (const double tolerance : {0.05, 0.01, 0.001}) {
        SCOPED_TRACE(tolerance);
        const Polyline flat = curve.flattened(tolerance, 20, 100000);
        EXPECT_EQ(flat.points.front(), (FPoint{0, 0}));
        EXPECT_EQ(flat.points.back(), (FPoint{-5, 25}));
        // Segment ends are emitted as they are, so an exact comparison finds the joint. The loop
        // over x needs it as its stopping point.
        EXPECT_NE(std::find(flat.points.begin(), flat.points.end(), FPoint{10, 10}), flat.points.end());
        // Every curve point lies near the polyline; the chord error of a flat piece is
        // bounded by its handle distance.
        for (const auto& segment : curve.segments())
            for (int i = 0; i <= 200; ++i)
                EXPECT_LE(distanceToPolyline(evaluate(segment, i / 200.0), flat), tolerance);
        // Points advance along the curve: the x of the first segment's points never falls.
        for (std::size_t i = 1; i < flat.points.size() && flat.points[i - 1] != FPoint{10, 10}; ++i)
            EXPECT_GE(flat.points[i].x, flat.points[i - 1].x);
    }
    // Guards against a flattening that ignores the tolerance and always subdivides finely enough
    // to pass.
    EXPECT_LT(curve.flattened(0.05, 20, 100000).points.size(), curve.flattened(0.001, 20, 100000).points.size());
}

TEST(BezierPath, ClosedSquareEndsOnItsStart)
{
    const BezierPath square(uuid(9),
                            {line(1, {0, 0}, {10, 0}), line(2, {10, 0}, {10, 10}), line(3, {10, 10}, {0, 10}),
                             line(4, {0, 10}, {0, 0})},
                            true);
    // One start and four segment ends make five points. The repeated start is kept even though the
    // closed flag is set.
    const Polyline flat = square.flattened(0.01, 20, 100);
    EXPECT_TRUE(flat.closed);
    ASSERT_EQ(flat.points.size(), 5u);
    EXPECT_EQ(flat.points.front(), flat.points.back());
}

TEST(BezierPath, JsonRoundTripAndFailures)
{
    const BezierPath path(uuid(9), {arc(1), line(2, {10, 10}, {12, 10})}, false);
    const Json json = toJson(path);
    EXPECT_EQ(json.at("closed"), Json(false));
    EXPECT_EQ(json.at("id"), Json(uuid(9).string()));
    // Decoded once from the value in memory and once from its text, so loss of digits in printing
    // would show.
    EXPECT_EQ(fromJson<BezierPath>(json), path);
    EXPECT_EQ(fromJson<BezierPath>(parseJson(dumpJson(json))), path);
    const Json segment = json.at("segments").at(0);
    EXPECT_EQ(dumpJson(segment.at("control1")), R"({"x":5.5,"y":0.0})");

    Json noClosed = json;
    // A missing flag is an error and isn't read as false.
    noClosed.erase("closed");
    EXPECT_THROW(fromJson<BezierPath>(noClosed), JsonDecodeError);

    Json duplicate = json;
    // Gives the second segment the id of the first. The expected error is the path's own, not a
    // decoding error, so the constructor's rules apply to decoded data.
    duplicate["segments"][1]["id"] = uuid(1).string();
    EXPECT_EQ(errorOf([&] { fromJson<BezierPath>(duplicate); }), Case::duplicateSegmentID);

    Json disconnected = json;
    disconnected["segments"][1]["start"]["x"] = 10.000001;
    EXPECT_EQ(errorOf([&] { fromJson<BezierPath>(disconnected); }), Case::disconnectedSegments);

    // A decoded coordinate that is not finite is refused like the initializer refuses it.
    Json infinite = json;
    // Set in the value directly, because JSON text has no way to write infinity.
    infinite["segments"][0]["control1"]["x"] = kInf;
    EXPECT_EQ(errorOf([&] { fromJson<BezierPath>(infinite); }), Case::nonFiniteCoordinate);

    Json missingEnd = json;
    missingEnd["segments"][0].erase("end");
    EXPECT_THROW(fromJson<BezierPath>(missingEnd), JsonDecodeError);
}

TEST(BezierPath, EqualityAndHashing)
{
    // Two separately built equal paths must share a hash, and the closed flag counts towards
    // equality.
    const BezierPath a(uuid(9), {line(1, {0, 0}, {3, 0})}, false);
    const BezierPath b(uuid(9), {line(1, {0, 0}, {3, 0})}, false);
    const BezierPath closed(uuid(9), {line(1, {0, 0}, {3, 0})}, true);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, closed);
    EXPECT_EQ(std::hash<BezierPath>()(a), std::hash<BezierPath>()(b));
    // 0.0 and -0.0 compare equal but differ in their bits. A hash over the raw bits would tell
    // them apart and break lookups in unordered containers.
    const CubicBezierSegment zero(uuid(1), {0.0, 0}, {0, 0}, {0, 0}, {0, 0});
    const CubicBezierSegment negativeZero(uuid(1), {-0.0, 0}, {0, 0}, {0, 0}, {0, 0});
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<CubicBezierSegment>()(zero), std::hash<CubicBezierSegment>()(negativeZero));
    EXPECT_EQ(BezierPathError(Case::outputLimitExceeded).caseText(), "outputLimitExceeded");
    // Whoever meets the error reads a sentence, never the case name.
    for (Case c : {Case::nonFiniteCoordinate, Case::duplicateSegmentID, Case::disconnectedSegments,
                   Case::invalidParameter, Case::invalidFlatteningOptions, Case::depthLimitExceeded,
                   Case::outputLimitExceeded}) {
        const BezierPathError error(c);
        // The description is optional, so it has to be present before the next line dereferences
        // it.
        ASSERT_TRUE(error.errorDescription()) << error.caseText();
        EXPECT_EQ(userFacingMessage(error), *error.errorDescription());
        EXPECT_EQ(userFacingMessage(error).back(), '.') << error.caseText();
    }
    EXPECT_EQ(userFacingMessage(BezierPathError(Case::outputLimitExceeded)),
              "The shape has too many curve points to sew. Simplify it, or split it into several objects.");
}
