/*
 * Exercises the functions that edit a Bezier path: moving anchors and handles, inserting and
 * deleting anchors, smoothing, breaking and joining. Each edit takes a path and returns a new one,
 * so the tests compare the result with the untouched source. Segments are addressed by id, and the
 * small numbers given to uuid let a test state which id survives a merge, split or reversal.
 * Refusals go through errorOf, which folds two exception types and the no-error outcome into one
 * comparable value. Where several faults meet in one call, the expected case also fixes which
 * check comes first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "Engine/Geometry/BezierPathEditing.h"

using namespace qm;
using EditCase = BezierPathEditingError::Case;
using PathCase = BezierPathError::Case;
using E = BezierEndpoint;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Spreads n over the last two bytes, high byte first, so 1000 becomes 0x03, 0xE8 and values from 0
// to 65535 stay distinct. The 0x40 in byte 6 sets the version nibble to 4.
Uuid uuid(int n)
{
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return id;
}

// Path ids and the id for new segments keep clear of the small numbers the segments use, so a
// clash in a test is a deliberate one.
const Uuid kPathA = uuid(1000);
const Uuid kPathB = uuid(2000);
const Uuid kFresh = uuid(999);

CubicBezierSegment seg(int id, FPoint a, FPoint c1, FPoint c2, FPoint b)
{
    return CubicBezierSegment(uuid(id), a, c1, c2, b);
}

// Puts the handles at one and two thirds of the chord, which makes the cubic a straight line run
// at even speed. From (0, 0) to (9, 0) they would sit at x = 3 and x = 6.
CubicBezierSegment line(int id, FPoint a, FPoint b)
{
    return seg(id, a, {a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3}, {a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3},
               b);
}

// An open three-segment path (0,0) -> (10,0) -> (20,5) -> (30,0) with distinct handles.
BezierPath threeSegments()
{
    return BezierPath(kPathA,
                      {seg(1, {0, 0}, {3, 1}, {7, 1}, {10, 0}), seg(2, {10, 0}, {13, -1}, {17, 4}, {20, 5}),
                       seg(3, {20, 5}, {23, 6}, {27, 2}, {30, 0})},
                      false);
}

// The square (0,0) (10,0) (10,10) (0,10) of straight segments 1..4, ending where it starts.
BezierPath square(bool closed = true)
{
    return BezierPath(kPathA,
                      {line(1, {0, 0}, {10, 0}), line(2, {10, 0}, {10, 10}), line(3, {10, 10}, {0, 10}),
                       line(4, {0, 10}, {0, 0})},
                      closed);
}

using AnyError = std::variant<std::monostate, EditCase, PathCase>;

// Runs the body and returns the case it was refused with, or monostate if it finished. Exceptions
// of other types pass through and fail the test.
AnyError errorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const BezierPathEditingError& error) {
        return error.errorCase();
    } catch (const BezierPathError& error) {
        return error.errorCase();
    }
    return std::monostate{};
}

// Computes the curve point from the four Bernstein weights, independently of the code under test.
// At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
FPoint evaluate(const CubicBezierSegment& s, double t)
{
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * s.start().x + b1 * s.control1().x + b2 * s.control2().x + b3 * s.end().x,
            b0 * s.start().y + b1 * s.control1().y + b2 * s.control2().y + b3 * s.end().y};
}

} // namespace

TEST(BezierPathEditing, CoincidentEndpoints)
{
    const auto open = threeSegments();
    using P = BezierSegmentEnd;
    // The endpoint asked about comes first in the answer, followed by the neighbour's endpoint if
    // one shares the anchor. The outer ends of an open path stand alone.
    EXPECT_EQ(coincidentEndpoints(open, 0, E::start), (std::vector<P>{{0, E::start}}));
    EXPECT_EQ(coincidentEndpoints(open, 0, E::end), (std::vector<P>{{0, E::end}, {1, E::start}}));
    EXPECT_EQ(coincidentEndpoints(open, 2, E::end), (std::vector<P>{{2, E::end}}));
    // In the closed square the last segment's end meets the first segment's start, so the search
    // wraps round in both directions.
    EXPECT_EQ(coincidentEndpoints(square(), 0, E::start), (std::vector<P>{{0, E::start}, {3, E::end}}));
    EXPECT_EQ(coincidentEndpoints(square(), 3, E::end), (std::vector<P>{{3, E::end}, {0, E::start}}));
    // A closed path that does not end where it starts has a seam, not a shared anchor.
    const BezierPath seam(kPathA, {line(1, {0, 0}, {10, 0}), line(2, {10, 0}, {10, 10})}, true);
    EXPECT_EQ(coincidentEndpoints(seam, 0, E::start), (std::vector<P>{{0, E::start}}));
}

TEST(BezierPathEditing, MovingAnAnchorMovesItsHandles)
{
    const auto path = threeSegments();
    // The anchor goes from (20, 5) to (21, 7), an offset of (1, 2). The handles on either side of
    // it take the same offset, (17, 4) to (18, 6) and (23, 6) to (24, 8), while the far handles
    // stay put.
    const auto moved = movingAnchor(path, uuid(2), E::end, {21, 7});
    EXPECT_EQ(moved.id(), path.id());
    const auto& s = moved.segments();
    EXPECT_EQ(s[0], path.segments()[0]);
    EXPECT_EQ(s[1].end(), (FPoint{21, 7}));
    EXPECT_EQ(s[1].control2(), (FPoint{18, 6}));
    EXPECT_EQ(s[1].control1(), path.segments()[1].control1());
    EXPECT_EQ(s[2].start(), (FPoint{21, 7}));
    EXPECT_EQ(s[2].control1(), (FPoint{24, 8}));
    EXPECT_EQ(s[2].control2(), path.segments()[2].control2());
    // The same anchor addressed from the other side.
    EXPECT_EQ(movingAnchor(path, uuid(3), E::start, {21, 7}), moved);

    // The first anchor of a closed square drags the last segment's end along; open, it does not.
    const auto closed = movingAnchor(square(), uuid(1), E::start, {-1, -2});
    EXPECT_EQ(closed.segments()[3].end(), (FPoint{-1, -2}));
    // The offset is (-1, -2), so the handle next to the shared anchor drops by 2 along with it.
    EXPECT_EQ(closed.segments()[3].control2().y, square().segments()[3].control2().y - 2);
    const auto open = movingAnchor(square(false), uuid(1), E::start, {-1, -2});
    EXPECT_EQ(open.segments()[3], square(false).segments()[3]);
    EXPECT_EQ(open.segments()[0].start(), (FPoint{-1, -2}));
}

TEST(BezierPathEditing, MovingAControlTouchesOnlyThatHandle)
{
    const auto path = threeSegments();
    // The opposite handle across an anchor isn't mirrored: moving one handle leaves the
    // neighbouring segment as it was.
    const auto moved = movingControl(path, uuid(2), BezierControlHandle::first, {12, -3});
    EXPECT_EQ(moved.segments()[1].control1(), (FPoint{12, -3}));
    EXPECT_EQ(moved.segments()[0], path.segments()[0]);
    EXPECT_EQ(moved.segments()[1].control2(), path.segments()[1].control2());
    const auto second = movingControl(path, uuid(1), BezierControlHandle::second, {8, 2});
    EXPECT_EQ(second.segments()[0].control2(), (FPoint{8, 2}));
    EXPECT_EQ(second.segments()[1], path.segments()[1]);
}

TEST(BezierPathEditing, InsertingAnAnchorKeepsTheCurve)
{
    const auto path = threeSegments();
    // The left half keeps the old id and the right half takes the one supplied, so references to
    // segment 2 still find its beginning.
    const auto inserted = insertingAnchor(path, uuid(2), 0.5, kFresh);
    ASSERT_EQ(inserted.segments().size(), 4u);
    const auto& left = inserted.segments()[1];
    const auto& right = inserted.segments()[2];
    EXPECT_EQ(left.id(), uuid(2));
    EXPECT_EQ(right.id(), kFresh);
    EXPECT_EQ(left.end(), right.start());
    // The left half covers the original from 0 to 0.5, so its own parameter is twice the
    // original's: t = 0.25 is compared with 0.5. The samples stay below 0.5 for that reason.
    for (double t : {0.1, 0.25, 0.4}) {
        const FPoint original = evaluate(path.segments()[1], t);
        const FPoint half = evaluate(left, t * 2);
        EXPECT_NEAR(original.x, half.x, 1e-12);
        EXPECT_NEAR(original.y, half.y, 1e-12);
    }
}

TEST(BezierPathEditing, DeletingAnchors)
{
    const BezierPath two(kPathA, {seg(1, {0, 0}, {1, 2}, {3, 2}, {4, 0}), seg(2, {4, 0}, {5, -2}, {7, -2}, {8, 0})},
                         false);
    // Removing the anchor between two segments merges them: the result keeps the first one's id,
    // start and control1 and the second one's control2 and end. The supplied id isn't used.
    const auto joined = deletingAnchor(two, uuid(1), E::end, kFresh);
    ASSERT_EQ(joined.segments().size(), 1u);
    EXPECT_EQ(joined.segments()[0], seg(1, {0, 0}, {1, 2}, {7, -2}, {8, 0}));
    // An outer anchor of an open path has nothing to merge with, so its segment is dropped and the
    // other remains unchanged.
    EXPECT_EQ(deletingAnchor(two, uuid(1), E::start, kFresh).segments(), std::vector{two.segments()[1]});
    EXPECT_EQ(deletingAnchor(two, uuid(2), E::end, kFresh).segments(), std::vector{two.segments()[0]});

    // Deleting the first anchor of the closed square: segments 2 and 3, then 4 merged with 1.
    const auto sq = square();
    // The merge crosses the seam, so the result no longer begins with segment 1. The merged span
    // comes last, under the id of segment 4, the earlier of the two in travel order.
    const auto result = deletingAnchor(sq, uuid(1), E::start, kFresh);
    ASSERT_EQ(result.segments().size(), 3u);
    EXPECT_TRUE(result.closed());
    EXPECT_EQ(result.segments()[0], sq.segments()[1]);
    EXPECT_EQ(result.segments()[1], sq.segments()[2]);
    EXPECT_EQ(result.segments()[2], CubicBezierSegment(uuid(4), sq.segments()[3].start(), sq.segments()[3].control1(),
                                                       sq.segments()[0].control2(), sq.segments()[0].end()));
    // An interior anchor of the square merges in place.
    const auto interior = deletingAnchor(sq, uuid(2), E::end, kFresh);
    ASSERT_EQ(interior.segments().size(), 3u);
    // Segments 2 and 3 met at (10, 10), so the merged one runs from (10, 0) to (0, 10) and holds
    // its place in the list.
    EXPECT_EQ(interior.segments()[1].id(), uuid(2));
    EXPECT_EQ(interior.segments()[1].end(), (FPoint{0, 10}));

    // A closed three-segment path that does not end where it starts gets its closing span
    // first and then allows the deletion.
    const BezierPath open3(kPathA, {line(1, {0, 0}, {10, 0}), line(2, {10, 0}, {10, 10}), line(3, {10, 10}, {5, 12})},
                           true);
    // The closing span from (5, 12) to (0, 0) makes four segments, and merging 1 and 2 at (10, 0)
    // brings them back to three.
    const auto closedUp = deletingAnchor(open3, uuid(2), E::start, kFresh);
    ASSERT_EQ(closedUp.segments().size(), 3u);
    EXPECT_EQ(closedUp.segments()[2].id(), kFresh);
    EXPECT_EQ(closedUp.segments()[2].start(), (FPoint{5, 12}));
    EXPECT_EQ(closedUp.segments()[2].end(), (FPoint{0, 0}));

    // This triangle already ends on its start, so no closing span is added and a deletion would
    // leave two segments. That is refused, though the three-segment path above was accepted.
    const BezierPath triangle(kPathA, {line(1, {0, 0}, {10, 0}), line(2, {10, 0}, {5, 8}), line(3, {5, 8}, {0, 0})},
                              true);
    struct Row {
        const char* name;
        std::function<void()> body;
        AnyError expected;
    };
    // The last two rows differ in whether a closing span is needed: id 3 is taken in both paths,
    // but it counts as a clash only where a new segment would really receive it.
    const Row rows[] = {
        {"one-segment open path", [] { deletingAnchor(BezierPath(kPathA, {line(1, {0, 0}, {1, 0})}, false), uuid(1), E::end, kFresh); },
         EditCase::invalidDeletion},
        {"closed triangle", [&] { deletingAnchor(triangle, uuid(2), E::start, kFresh); }, EditCase::invalidDeletion},
        {"missing segment", [&] { deletingAnchor(two, uuid(77), E::start, kFresh); }, EditCase::missingSegment},
        {"closing id already used", [&] { deletingAnchor(open3, uuid(2), E::start, uuid(3)); }, PathCase::duplicateSegmentID},
        {"closing id unused when the path ends where it starts", [&] { deletingAnchor(sq, uuid(2), E::start, uuid(3)); },
         std::monostate{}},
    };
    // The bodies run here, not when the table is built.
    for (const auto& row : rows)
        EXPECT_EQ(errorOf(row.body), row.expected) << row.name;
}

TEST(BezierPathEditing, SmoothingAndShaping)
{
    // Open start: only control1 turns, towards the segment's end, keeping its length.
    const BezierPath path(kPathA, {seg(1, {0, 0}, {0, 5}, {10, 5}, {10, 0}), seg(2, {10, 0}, {10, -5}, {20, -5}, {20, 0})},
                          false);
    // The handle (0, 5) has length 5 and the chord to (10, 0) points along x, so it lands on (5,
    // 0).
    const auto smoothed = smoothingAnchor(path, uuid(1), E::start);
    EXPECT_NEAR(smoothed.segments()[0].control1().x, 5, 1e-12);
    EXPECT_NEAR(smoothed.segments()[0].control1().y, 0, 1e-12);
    EXPECT_EQ(smoothed.segments()[0].control2(), path.segments()[0].control2());
    EXPECT_EQ(smoothed.segments()[1], path.segments()[1]);

    // A handle on its anchor gets a third of the chord.
    const BezierPath sitting(kPathA, {seg(1, {0, 0}, {0, 0}, {6, 3}, {9, 0})}, false);
    // A handle of length zero has no length to keep. The chord is 9 long, so the new handle gets 3
    // along it.
    const auto grown = smoothingAnchor(sitting, uuid(1), E::start);
    EXPECT_NEAR(grown.segments()[0].control1().x, 3, 1e-12);
    EXPECT_NEAR(grown.segments()[0].control1().y, 0, 1e-12);

    // Interior anchor: both handles onto the line from (0,0) to (20,0), lengths kept.
    const auto interior = smoothingAnchor(path, uuid(2), E::start);
    // Both handles are 5 long and the neighbouring anchors give a horizontal direction, so they
    // end up 5 to the left and 5 to the right of (10, 0).
    EXPECT_NEAR(interior.segments()[0].control2().x, 5, 1e-12);
    EXPECT_NEAR(interior.segments()[0].control2().y, 0, 1e-12);
    EXPECT_NEAR(interior.segments()[1].control1().x, 15, 1e-12);
    EXPECT_NEAR(interior.segments()[1].control1().y, 0, 1e-12);

    // A corner pulls both handles onto the anchor, which discards their lengths.
    const auto corner = shapingAnchor(path, uuid(1), E::end, BezierAnchorStyle::corner());
    EXPECT_EQ(corner.segments()[0].control2(), (FPoint{10, 0}));
    EXPECT_EQ(corner.segments()[1].control1(), (FPoint{10, 0}));
    // The vector gives the direction alone. The handles keep their length of 5 instead of taking
    // the vector's 2, with the incoming one pointing against it to y = -5 and the outgoing one
    // along it to y = 5.
    const auto smooth = shapingAnchor(path, uuid(1), E::end, BezierAnchorStyle::smooth({0, 2}));
    EXPECT_NEAR(smooth.segments()[0].control2().y, -5, 1e-12);
    EXPECT_NEAR(smooth.segments()[1].control1().y, 5, 1e-12);
    EXPECT_NEAR(smooth.segments()[1].control1().x, 10, 1e-12);

    // With all four points equal there's no chord to take a direction from, so smoothing is
    // refused instead of dividing by zero. A zero or infinite smooth vector fails for the same
    // want of a direction.
    const BezierPath dot(kPathA, {seg(1, {1, 1}, {1, 1}, {1, 1}, {1, 1})}, false);
    EXPECT_EQ(errorOf([&] { smoothingAnchor(dot, uuid(1), E::start); }), AnyError(PathCase::invalidParameter));
    EXPECT_EQ(errorOf([&] { shapingAnchor(path, uuid(1), E::end, BezierAnchorStyle::smooth({0, 0})); }),
              AnyError(PathCase::invalidParameter));
    EXPECT_EQ(errorOf([&] { shapingAnchor(path, uuid(1), E::end, BezierAnchorStyle::smooth({kInf, 0})); }),
              AnyError(PathCase::invalidParameter));
    EXPECT_EQ(errorOf([&] { shapingAnchor(path, uuid(9), E::end, BezierAnchorStyle::corner()); }),
              AnyError(EditCase::missingSegment));
}

TEST(BezierPathEditing, Breaking)
{
    const auto path = threeSegments();
    // The break falls at the end of the named segment. The left part keeps the path's id, and the
    // right part needs a different one.
    const auto [left, right] = breaking(path, uuid(1), kPathB);
    EXPECT_EQ(left.id(), kPathA);
    EXPECT_EQ(left.segments(), std::vector{path.segments()[0]});
    EXPECT_EQ(right.id(), kPathB);
    EXPECT_EQ(right.segments(), (std::vector{path.segments()[1], path.segments()[2]}));
    EXPECT_FALSE(right.closed());

    // Segment 3 is the last, so breaking after it would leave the right part empty.
    EXPECT_EQ(errorOf([&] { breaking(path, uuid(3), kPathB); }), AnyError(EditCase::invalidBreak));
    // The segment is missing as well, but the closed path is what gets reported, so that check
    // comes before the lookup.
    EXPECT_EQ(errorOf([&] { breaking(square(), uuid(77), kPathB); }), AnyError(EditCase::requiresOpenPath));
    EXPECT_EQ(errorOf([&] { breaking(path, uuid(1), kPathA); }), AnyError(EditCase::duplicatePathID));
    EXPECT_EQ(errorOf([&] { breaking(path, uuid(77), kPathB); }), AnyError(EditCase::missingSegment));
}

TEST(BezierPathEditing, Joining)
{
    // a ends at (10, 10), exactly where b starts, while apart starts 1 to the right of it.
    const BezierPath a(kPathA, {line(1, {0, 0}, {10, 0}), line(2, {10, 0}, {10, 10})}, false);
    const BezierPath b(kPathB, {line(3, {10, 10}, {20, 10}), line(4, {20, 10}, {20, 0})}, false);
    const BezierPath apart(kPathB, {line(3, {11, 10}, {20, 10})}, false);

    const auto coincident = joining(a, b, E::end, E::start, BezierJoinPolicy::requireCoincident());
    EXPECT_EQ(coincident.id(), kPathA);
    EXPECT_EQ(coincident.segments(), (std::vector{a.segments()[0], a.segments()[1], b.segments()[0], b.segments()[1]}));

    // The bridge sits between the two segments of a and the one of apart, at index 2, and spans
    // the gap from (10, 10) to (11, 10).
    const auto bridged = joining(a, apart, E::end, E::start, BezierJoinPolicy::bridge(kFresh));
    ASSERT_EQ(bridged.segments().size(), 4u);
    EXPECT_EQ(bridged.segments()[2].id(), kFresh);
    EXPECT_EQ(bridged.segments()[2].start(), (FPoint{10, 10}));
    EXPECT_EQ(bridged.segments()[2].end(), (FPoint{11, 10}));
    // A bridge is added even between coincident ends.
    EXPECT_EQ(joining(a, b, E::end, E::start, BezierJoinPolicy::bridge(kFresh)).segments().size(), 5u);

    // The start of the other path moves from (11, 10) to (10, 10), and its handle shifts by the
    // same -1 in x, so the shape near the joint is kept.
    const auto moved = joining(a, apart, E::end, E::start, BezierJoinPolicy::moveOtherEndpoint());
    ASSERT_EQ(moved.segments().size(), 3u);
    EXPECT_EQ(moved.segments()[2].start(), (FPoint{10, 10}));
    EXPECT_EQ(moved.segments()[2].control1(), (FPoint{apart.segments()[0].control1().x - 1, 10}));

    // start of A to end of B: both reversed.
    const auto reversedJoin = joining(a, b, E::start, E::end, BezierJoinPolicy::bridge(kFresh));
    const auto& s = reversedJoin.segments();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].id(), uuid(2));
    EXPECT_EQ(s[0].start(), (FPoint{10, 10}));
    EXPECT_EQ(s[1].end(), (FPoint{0, 0}));
    EXPECT_EQ(s[2].id(), kFresh);
    EXPECT_EQ(s[3].id(), uuid(4));
    EXPECT_EQ(s[3].start(), (FPoint{20, 0}));
    // Reversing a segment swaps its handles as well as its endpoints, otherwise the curve would
    // change shape.
    EXPECT_EQ(s[3].control1(), b.segments()[1].control2());
    EXPECT_EQ(s[4].end(), (FPoint{10, 10}));

    const BezierPath empty(uuid(3000), {}, false);
    // Starts exactly where a ends, so the repeated segment id 2 is the one thing wrong with it.
    const BezierPath sharing(kPathB, {line(2, {10, 10}, {20, 10})}, false);
    struct Row {
        const char* name;
        std::function<void()> body;
        AnyError expected;
    };
    // Some rows break several rules at once and so pin the order of checks. The square also
    // carries the path id of a, yet being closed is reported. Joining a to itself repeats segment
    // ids too, yet the path id is reported.
    const Row rows[] = {
        {"1 mm apart", [&] { joining(a, apart, E::end, E::start, BezierJoinPolicy::requireCoincident()); },
         PathCase::disconnectedSegments},
        {"closed", [&] { joining(a, square(), E::end, E::start, BezierJoinPolicy::requireCoincident()); },
         EditCase::requiresOpenPath},
        {"empty", [&] { joining(a, empty, E::end, E::start, BezierJoinPolicy::requireCoincident()); }, EditCase::emptyPath},
        {"same path id", [&] { joining(a, a, E::end, E::start, BezierJoinPolicy::requireCoincident()); },
         EditCase::duplicatePathID},
        {"shared segment id", [&] { joining(a, sharing, E::end, E::start, BezierJoinPolicy::requireCoincident()); },
         PathCase::duplicateSegmentID},
        {"bridge id in use", [&] { joining(a, b, E::end, E::start, BezierJoinPolicy::bridge(uuid(4))); },
         PathCase::duplicateSegmentID},
    };
    for (const auto& row : rows)
        EXPECT_EQ(errorOf(row.body), row.expected) << row.name;
}

TEST(BezierPathEditing, RefusalsLeaveNoPartialResult)
{
    const auto path = threeSegments();
    // Each coordinate here is finite, but moving the start from -huge to huge is an offset of
    // twice the largest double. That overflows to infinity and would carry the handle with it, so
    // finite input alone isn't enough to accept a move.
    const double huge = std::numeric_limits<double>::max();
    const BezierPath farApart(kPathA, {seg(1, {-huge, 0}, {huge, 0}, {0, 0}, {1, 0})}, false);
    struct Row {
        const char* name;
        std::function<void()> body;
        AnyError expected;
    };
    // Inserting at 0 or 1 is refused although splitting a single segment accepts both, because it
    // would leave a zero-length segment in the path. NaN needs its own row, as it compares false
    // with both bounds.
    const Row rows[] = {
        {"insert at 0", [&] { insertingAnchor(path, uuid(1), 0, kFresh); }, PathCase::invalidParameter},
        {"insert at 1", [&] { insertingAnchor(path, uuid(1), 1, kFresh); }, PathCase::invalidParameter},
        {"insert at NaN", [&] { insertingAnchor(path, uuid(1), std::nan(""), kFresh); }, PathCase::invalidParameter},
        {"insert with a used id", [&] { insertingAnchor(path, uuid(1), 0.5, uuid(3)); }, PathCase::duplicateSegmentID},
        {"insert into a missing segment", [&] { insertingAnchor(path, uuid(9), 0.5, kFresh); }, EditCase::missingSegment},
        {"move anchor to infinity", [&] { movingAnchor(path, uuid(1), E::end, {kInf, 0}); }, PathCase::nonFiniteCoordinate},
        {"handle overflows", [&] { movingAnchor(farApart, uuid(1), E::start, {huge, 0}); }, PathCase::nonFiniteCoordinate},
        {"move control to NaN", [&] { movingControl(path, uuid(1), BezierControlHandle::first, {0, std::nan("")}); },
         PathCase::nonFiniteCoordinate},
        {"move a missing anchor", [&] { movingAnchor(path, uuid(9), E::end, {0, 0}); }, EditCase::missingSegment},
    };
    for (const auto& row : rows)
        EXPECT_EQ(errorOf(row.body), row.expected) << row.name;
    // After all the refusals the source path still equals a newly built one.
    EXPECT_EQ(path, threeSegments());
}
