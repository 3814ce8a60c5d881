/*
 * Edits Bezier paths by value: an edit copies the segments, changes the copy and builds a new
 * path, so the constructor checks ids and connections again and the input stays as it was. An
 * anchor is named by a segment id and one end of that segment. coincidentEndpoints finds the
 * neighbouring segment end on the same anchor, which lets moving, smoothing and shaping treat both
 * sides together. Smoothing and shaping set handles through movingControl, and joining can shift
 * the other path through movingAnchor.
 */
#include "Engine/Geometry/BezierPathEditing.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qm {

namespace {

using EditCase = BezierPathEditingError::Case;
using PathCase = BezierPathError::Case;
using Segments = std::vector<CubicBezierSegment>;

constexpr double kTwoThirds = 0.6666666666666666;

[[noreturn]] void failEdit(EditCase errorCase)
{
    throw BezierPathEditingError(errorCase);
}

[[noreturn]] void failPath(PathCase errorCase)
{
    throw BezierPathError(errorCase);
}

// Ids are distinct within a path, so the first match is the only one. An unknown id throws, so
// callers can use the index without a check, and a result also proves that the path is not empty.
std::size_t indexOf(const BezierPath& path, const Uuid& segmentID)
{
    const auto& segments = path.segments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id() == segmentID)
            return i;
    failEdit(EditCase::missingSegment);
}

bool hasSegment(const Segments& segments, const Uuid& id)
{
    return std::any_of(segments.begin(), segments.end(), [&](const auto& s) { return s.id() == id; });
}

FPoint add(const FPoint& a, const FPoint& b) { return {a.x + b.x, a.y + b.y}; }
FPoint sub(const FPoint& a, const FPoint& b) { return {a.x - b.x, a.y - b.y}; }
FPoint scaled(const FPoint& a, double s) { return {a.x * s, a.y * s}; }
double length(const FPoint& v) { return std::hypot(v.x, v.y); }

// The straight segment from p to q with its handles at one and two thirds.
CubicBezierSegment straightSegment(const Uuid& id, const FPoint& p, const FPoint& q)
{
    return CubicBezierSegment(id, p, FPoint{p.x * kTwoThirds + q.x / 3.0, p.y * kTwoThirds + q.y / 3.0},
                              FPoint{p.x / 3.0 + q.x * kTwoThirds, p.y / 3.0 + q.y * kTwoThirds}, q);
}

// prev's id, start and first handle with next's second handle and end.
CubicBezierSegment merged(const CubicBezierSegment& prev, const CubicBezierSegment& next)
{
    // The anchor between the two goes, along with the two handles that touched it and next's id.
    // The outer handles are kept unchanged, so the joined curve need not follow the old one.
    return CubicBezierSegment(prev.id(), prev.start(), prev.control1(), next.control2(), next.end());
}

CubicBezierSegment reversed(const CubicBezierSegment& s)
{
    // Swapping the handles along with the ends keeps the same curve, run the other way.
    return CubicBezierSegment(s.id(), s.end(), s.control2(), s.control1(), s.start());
}

Segments reversed(const Segments& segments)
{
    Segments result;
    result.reserve(segments.size());
    // Both the order and each single segment are turned round; doing only one of these would leave
    // ends that no longer meet.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        result.push_back(reversed(*it));
    return result;
}

const FPoint& anchorOf(const CubicBezierSegment& s, BezierEndpoint endpoint)
{
    return endpoint == BezierEndpoint::start ? s.start() : s.end();
}

// The handle that touches the anchor at `endpoint` of a segment.
const FPoint& handleAt(const CubicBezierSegment& s, BezierEndpoint endpoint)
{
    return endpoint == BezierEndpoint::start ? s.control1() : s.control2();
}

BezierControlHandle handleNameAt(BezierEndpoint endpoint)
{
    return endpoint == BezierEndpoint::start ? BezierControlHandle::first : BezierControlHandle::second;
}

} // namespace

std::string BezierPathEditingError::caseText() const
{
    switch (case_) {
    case Case::missingSegment: return "missingSegment";
    case Case::requiresOpenPath: return "requiresOpenPath";
    case Case::invalidDeletion: return "invalidDeletion";
    case Case::invalidBreak: return "invalidBreak";
    case Case::duplicatePathID: return "duplicatePathID";
    case Case::emptyPath: return "emptyPath";
    }
    return {};
}

// Lists the segment ends that share one anchor: the given one first, then its neighbour's if there
// is one. The free end of an open path yields a single entry.
std::vector<BezierSegmentEnd> coincidentEndpoints(const BezierPath& path, std::size_t segmentIndex,
                                                  BezierEndpoint endpoint)
{
    const auto& segments = path.segments();
    const std::size_t n = segments.size();
    std::vector<BezierSegmentEnd> pairs{{segmentIndex, endpoint}};
    // The first and last segments share an anchor only if their points really coincide. A closed
    // path with an implied straight closure has two separate anchors there. For a closed path of
    // one looping segment both entries name that segment.
    const bool wraps = path.closed() && n > 0 && segments.back().end() == segments.front().start();
    if (endpoint == BezierEndpoint::end) {
        if (segmentIndex + 1 < n)
            pairs.push_back({segmentIndex + 1, BezierEndpoint::start});
        else if (wraps)
            pairs.push_back({0, BezierEndpoint::start});
    } else {
        if (segmentIndex >= 1)
            pairs.push_back({segmentIndex - 1, BezierEndpoint::end});
        else if (wraps)
            pairs.push_back({n - 1, BezierEndpoint::end});
    }
    return pairs;
}

// Moves an anchor together with the handles that touch it, so the curve keeps its direction and
// handle lengths there. Moving (10, 0) to (10, 5) takes a handle at (12, 1) to (12, 6).
BezierPath movingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint, FPoint to)
{
    const std::size_t i = indexOf(path, segmentID);
    const FPoint delta = sub(to, anchorOf(path.segments()[i], endpoint));
    Segments segments = path.segments();
    for (const auto& [k, e] : coincidentEndpoints(path, i, endpoint)) {
        // Read from the working copy, not from path: with a single looping segment both passes
        // change the same segment, and the second must keep what the first did.
        const CubicBezierSegment& s = segments[k];
        if (e == BezierEndpoint::start)
            segments[k] = CubicBezierSegment(s.id(), to, add(s.control1(), delta), s.control2(), s.end());
        else
            segments[k] = CubicBezierSegment(s.id(), s.start(), s.control1(), add(s.control2(), delta), to);
    }
    return BezierPath(path.id(), std::move(segments), path.closed());
}

// Only one handle changes and the ends stay, so the connections to the neighbours hold.
BezierPath movingControl(const BezierPath& path, const Uuid& segmentID, BezierControlHandle handle, FPoint to)
{
    const std::size_t i = indexOf(path, segmentID);
    Segments segments = path.segments();
    const CubicBezierSegment& s = segments[i];
    if (handle == BezierControlHandle::first)
        segments[i] = CubicBezierSegment(s.id(), s.start(), to, s.control2(), s.end());
    else
        segments[i] = CubicBezierSegment(s.id(), s.start(), s.control1(), to, s.end());
    return BezierPath(path.id(), std::move(segments), path.closed());
}

BezierPath insertingAnchor(const BezierPath& path, const Uuid& segmentID, double t, const Uuid& rightID)
{
    const std::size_t i = indexOf(path, segmentID);
    // At 0 or 1 the new anchor would fall on an existing one and leave a half of no length.
    if (!std::isfinite(t) || !(t > 0) || !(t < 1))
        failPath(PathCase::invalidParameter);
    if (hasSegment(path.segments(), rightID))
        failPath(PathCase::duplicateSegmentID);
    auto halves = path.segments()[i].split(t, rightID);
    Segments segments = path.segments();
    // The left half takes the old place and the right half goes directly after it, which keeps the
    // chain in curve order.
    segments[i] = std::move(halves.left);
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(halves.right));
    return BezierPath(path.id(), std::move(segments), path.closed());
}

// Removes an anchor. At a free end of an open path its segment goes; elsewhere the two segments
// that meet there become one. closingSegmentID is used only for a closed path whose ends do not
// meet.
BezierPath deletingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint,
                          const Uuid& closingSegmentID)
{
    const std::size_t i = indexOf(path, segmentID);
    // The anchor is the start of segment a (a = n for the end of an open path).
    const std::size_t a = endpoint == BezierEndpoint::end ? i + 1 : i;
    Segments segments = path.segments();

    if (!path.closed()) {
        const std::size_t n = segments.size();
        // Removing an anchor from a single segment would leave a path without segments.
        if (n <= 1)
            failEdit(EditCase::invalidDeletion);
        if (a == 0) {
            segments.erase(segments.begin());
        } else if (a == n) {
            segments.pop_back();
        } else {
            // With three segments, the end of segment 1 gives a = 2: segments 1 and 2 merge into
            // place 1 and two segments remain.
            CubicBezierSegment joined = merged(segments[a - 1], segments[a]);
            segments[a - 1] = std::move(joined);
            segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(a));
        }
        return BezierPath(path.id(), std::move(segments), false);
    }

    // The implied closing line becomes a real segment, since the anchors at its ends need a
    // segment on both sides to merge. It goes at the back, so the end of the old last segment is
    // now the start of this one, as a expects. The list is not empty here, as indexOf has found a
    // segment.
    if (!(segments.back().end() == segments.front().start())) {
        if (hasSegment(segments, closingSegmentID))
            failPath(PathCase::duplicateSegmentID);
        const FPoint p = segments.back().end();
        const FPoint q = segments.front().start();
        segments.push_back(straightSegment(closingSegmentID, p, q));
    }
    const std::size_t n = segments.size();
    // Counted with the closing segment included, so a closed path keeps at least three segments
    // after the deletion.
    if (n <= 3)
        failEdit(EditCase::invalidDeletion);
    // The end of the last segment is the start of the first: with n = 4 and a = 4, next is 0 and
    // prev is 3.
    const std::size_t next = a % n;
    const std::size_t prev = (next + n - 1) % n;
    CubicBezierSegment joined = merged(segments[prev], segments[next]);
    Segments result;
    result.reserve(n - 1);
    if (next != 0) {
        for (std::size_t k = 0; k < n; ++k) {
            if (k == prev)
                result.push_back(joined);
            else if (k != next)
                result.push_back(segments[k]);
        }
    } else {
        // Here the path's own starting anchor is removed. The joined segment begins at the last
        // segment's start, so it has to go last and the path now starts with segment 1: for n = 4
        // the order is 1, 2, joined.
        for (std::size_t k = 1; k + 1 < n; ++k)
            result.push_back(segments[k]);
        result.push_back(joined);
    }
    return BezierPath(path.id(), std::move(result), true);
}

// Puts the handles at an anchor on one line, parallel to the line from the previous anchor to the
// next, and keeps their lengths. With neighbours (0, 0) and (10, 0), anchor (5, 5) and handles 2
// long, they end up at (3, 5) and (7, 5).
BezierPath smoothingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint)
{
    const std::size_t i = indexOf(path, segmentID);
    const auto& segments = path.segments();
    const FPoint anchor = anchorOf(segments[i], endpoint);
    const auto pairs = coincidentEndpoints(path, i, endpoint);

    // At a free end of an open path one neighbour is missing; its value stays at the anchor, and
    // the direction then follows the one segment there.
    FPoint previous = anchor;
    FPoint next = anchor;
    for (const auto& pair : pairs)
        if (pair.endpoint == BezierEndpoint::end) {
            previous = segments[pair.segmentIndex].start();
            break;
        }
    for (const auto& pair : pairs)
        if (pair.endpoint == BezierEndpoint::start) {
            next = segments[pair.segmentIndex].end();
            break;
        }

    FPoint direction = sub(next, previous);
    // The neighbours coincide when the path goes out and returns to the same point; the direction
    // then comes from one side alone.
    if (length(direction) == 0)
        direction = sub(next, anchor);
    if (length(direction) == 0)
        direction = sub(anchor, previous);
    const double directionLength = length(direction);
    // With all three points in one place there is no direction to take, and dividing by the length
    // would give NaN.
    if (directionLength == 0 || !std::isfinite(directionLength))
        failPath(PathCase::invalidParameter);
    direction = FPoint{direction.x / directionLength, direction.y / directionLength};

    BezierPath result = path;
    for (const auto& [k, e] : pairs) {
        const CubicBezierSegment& s = segments[k];
        // Measured on the original segments, so the handle already placed in result has no
        // influence on the other.
        double handleLength = length(sub(handleAt(s, e), anchor));
        // A handle lying on its anchor has no length to keep and could not show the new direction,
        // so it gets a third of the distance between the segment's ends.
        if (handleLength == 0)
            handleLength = length(sub(s.end(), s.start())) / 3.0;
        // The handle of an arriving segment lies behind the anchor, that of a leaving one ahead of
        // it; opposite signs make the curve pass straight through.
        const FPoint position = e == BezierEndpoint::end ? sub(anchor, scaled(direction, handleLength))
                                                         : add(anchor, scaled(direction, handleLength));
        result = movingControl(result, s.id(), handleNameAt(e), position);
    }
    return result;
}

// Sets the handles at an anchor from a given style: smooth turns them along the given tangent at
// their present lengths, and any other kind draws them back onto the anchor.
BezierPath shapingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint,
                         const BezierAnchorStyle& style)
{
    const std::size_t i = indexOf(path, segmentID);
    FPoint direction;
    // The tangent is checked for the smooth kind alone, as the others do not read it. Only its
    // direction counts: (3, 4) has length 5 and becomes (0.6, 0.8).
    if (style.kind == BezierAnchorStyle::Kind::smooth) {
        const double tangentLength = length(style.tangent);
        if (!std::isfinite(tangentLength) || !(tangentLength > 0))
            failPath(PathCase::invalidParameter);
        direction = FPoint{style.tangent.x / tangentLength, style.tangent.y / tangentLength};
    }
    const auto& segments = path.segments();
    BezierPath result = path;
    for (const auto& [k, e] : coincidentEndpoints(path, i, endpoint)) {
        const CubicBezierSegment& s = segments[k];
        const FPoint anchor = anchorOf(s, e);
        FPoint position = anchor;
        if (style.kind == BezierAnchorStyle::Kind::smooth) {
            // A handle of length zero stays on the anchor here; unlike smoothingAnchor, no length
            // is made up for it.
            const double handleLength = length(sub(handleAt(s, e), anchor));
            if (!std::isfinite(handleLength))
                failPath(PathCase::nonFiniteCoordinate);
            position = e == BezierEndpoint::end ? sub(anchor, scaled(direction, handleLength))
                                                : add(anchor, scaled(direction, handleLength));
        }
        result = movingControl(result, s.id(), handleNameAt(e), position);
    }
    return result;
}

// Cuts an open path at the end of the given segment. The left part keeps the path's id and both
// parts keep that anchor, as the end of one and the start of the other.
std::pair<BezierPath, BezierPath> breaking(const BezierPath& path, const Uuid& afterSegmentID, const Uuid& rightPathID)
{
    if (path.closed())
        failEdit(EditCase::requiresOpenPath);
    const std::size_t i = indexOf(path, afterSegmentID);
    const auto& segments = path.segments();
    // After the last segment the right part would be empty.
    if (i + 1 == segments.size())
        failEdit(EditCase::invalidBreak);
    if (rightPathID == path.id())
        failEdit(EditCase::duplicatePathID);
    // With five segments and i = 1, the left part holds segments 0 and 1 and the right part 2, 3
    // and 4.
    const auto split = segments.begin() + static_cast<std::ptrdiff_t>(i) + 1;
    return {BezierPath(path.id(), Segments(segments.begin(), split), false),
            BezierPath(rightPathID, Segments(split, segments.end()), false)};
}

// Joins two open paths into one that keeps the first path's id. The checks come first; then both
// are turned so that the chosen ends face each other, and the policy settles how the gap is dealt
// with.
BezierPath joining(const BezierPath& path, const BezierPath& other, BezierEndpoint endpoint,
                   BezierEndpoint otherEndpoint, const BezierJoinPolicy& policy)
{
    if (path.closed() || other.closed())
        failEdit(EditCase::requiresOpenPath);
    if (path.segments().empty() || other.segments().empty())
        failEdit(EditCase::emptyPath);
    if (path.id() == other.id())
        failEdit(EditCase::duplicatePathID);
    std::unordered_set<Uuid> ids;
    for (const auto& s : path.segments())
        ids.insert(s.id());
    for (const auto& s : other.segments())
        ids.insert(s.id());
    // Ids are already distinct within each path, so a shortfall means that the two paths share
    // one.
    if (ids.size() < path.segments().size() + other.segments().size())
        failPath(PathCase::duplicateSegmentID);

    // The chosen end of path must come last and that of other first. Joining start to end
    // therefore reverses both, which leaves the result running against the direction of the
    // inputs.
    Segments first = endpoint == BezierEndpoint::start ? reversed(path.segments()) : path.segments();
    Segments second = otherEndpoint == BezierEndpoint::end ? reversed(other.segments()) : other.segments();
    const FPoint p = first.back().end();
    const FPoint q = second.front().start();

    switch (policy.kind) {
    case BezierJoinPolicy::Kind::bridge:
        // The bridge's id must be new to both paths, which is why the set holds the ids of the
        // two. The segment is added even when p and q are equal.
        if (ids.count(policy.segmentID) != 0)
            failPath(PathCase::duplicateSegmentID);
        first.push_back(straightSegment(policy.segmentID, p, q));
        break;
    case BezierJoinPolicy::Kind::requireCoincident:
        // Compared without tolerance, like the connection check in the path's constructor, so a
        // tiny gap fails as well.
        if (!(p.x == q.x && p.y == q.y))
            failPath(PathCase::disconnectedSegments);
        break;
    case BezierJoinPolicy::Kind::moveOtherEndpoint: {
        // Copied before second is moved into the temporary path, which leaves the list without
        // usable contents until it is assigned again below.
        const Uuid firstID = second.front().id();
        const BezierPath oriented(other.id(), std::move(second), false);
        // Only the first segment of other changes: its start goes to p and its first handle shifts
        // by the same amount, while the rest stays in place. The list is copied out before the
        // path returned by movingAnchor is gone.
        second = movingAnchor(oriented, firstID, BezierEndpoint::start, p).segments();
        break;
    }
    }
    first.insert(first.end(), second.begin(), second.end());
    return BezierPath(path.id(), std::move(first), false);
}

} // namespace qm
