#pragma once

// Node editing of Bezier paths: moving anchors and handles, inserting, deleting, smoothing
// and shaping anchors, breaking a path in two and joining two paths. Every operation takes
// a path and returns a new one built through BezierPath's constructor, so the result keeps
// the path invariants; the input is never changed. Callers supply the fresh identifiers an
// operation needs. Pure functions; safe on any thread.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/BezierPath.h"

namespace qm {

// Which end of a segment (or of an open path).
enum class BezierEndpoint { start, end };

// `first` is a segment's control1 (leaving its start), `second` its control2.
enum class BezierControlHandle { first, second };

// How the handles at an anchor are set: on one line along `tangent` (smooth), or both on
// the anchor (corner).
struct BezierAnchorStyle {
    enum class Kind { smooth, corner };

    Kind kind = Kind::corner;
    FPoint tangent;

    static BezierAnchorStyle smooth(FPoint tangent) { return {Kind::smooth, tangent}; }
    static BezierAnchorStyle corner() { return {Kind::corner, {}}; }

    bool operator==(const BezierAnchorStyle&) const = default;
};

// How joining connects the two path ends: a straight bridge segment with the given id,
// only when the ends coincide exactly, or by moving the other path's end onto this one's.
struct BezierJoinPolicy {
    enum class Kind { bridge, requireCoincident, moveOtherEndpoint };

    Kind kind = Kind::requireCoincident;
    Uuid segmentID;

    static BezierJoinPolicy bridge(Uuid segmentID) { return {Kind::bridge, segmentID}; }
    static BezierJoinPolicy requireCoincident() { return {Kind::requireCoincident, {}}; }
    static BezierJoinPolicy moveOtherEndpoint() { return {Kind::moveOtherEndpoint, {}}; }

    bool operator==(const BezierJoinPolicy&) const = default;
};

// The refusals of node editing. Faults of coordinates, identifiers, parameters and
// connections are BezierPathErrors instead. No case carries a sentence of its own.
//   missingSegment    no segment has the given id
//   requiresOpenPath  breaking a closed path, or joining when either path is closed
//   invalidDeletion   deleting on an open path of at most one segment, or on a closed path
//                     that would keep fewer than three segments
//   invalidBreak      breaking after the last segment
//   duplicatePathID   breaking with the path's own id as the new id; joining two paths of
//                     the same id
//   emptyPath         joining when either path has no segments
class BezierPathEditingError : public Error {
public:
    enum class Case { missingSegment, requiresOpenPath, invalidDeletion, invalidBreak, duplicatePathID, emptyPath };

    explicit BezierPathEditingError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    bool operator==(const BezierPathEditingError& other) const { return case_ == other.case_; }
    std::string caseText() const override;

private:
    Case case_;
};

// One end of one segment, by index.
struct BezierSegmentEnd {
    std::size_t segmentIndex = 0;
    BezierEndpoint endpoint = BezierEndpoint::start;

    bool operator==(const BezierSegmentEnd&) const = default;
};

// The segment ends that name the same anchor as (segmentIndex, endpoint): that pair first,
// then the neighbouring segment's end across the anchor when there is one. A closed path
// wraps only when its last end equals its first start exactly.
std::vector<BezierSegmentEnd> coincidentEndpoints(const BezierPath& path, std::size_t segmentIndex,
                                                  BezierEndpoint endpoint);

// The anchor at the new position exactly; its adjacent handles move by the same offset.
BezierPath movingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint, FPoint to);

// One handle at the new position; no other handle follows.
BezierPath movingControl(const BezierPath& path, const Uuid& segmentID, BezierControlHandle handle, FPoint to);

// The segment split at t (strictly between 0 and 1); the second half gets `rightID`.
BezierPath insertingAnchor(const BezierPath& path, const Uuid& segmentID, double t, const Uuid& rightID);

// The path without that anchor: the two segments meeting there merge into one that keeps
// the outer handles and the id of the segment that ended at the anchor; an end anchor of an
// open path drops its segment. A closed path that does not end where it starts first gets
// an explicit straight closing segment with `closingSegmentID`.
BezierPath deletingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint,
                          const Uuid& closingSegmentID);

// The handles at the anchor turned onto the direction from the previous to the next anchor,
// keeping their lengths (a handle on its anchor gets a third of its segment's chord).
BezierPath smoothingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint);

// The handles at the anchor set by the style.
BezierPath shapingAnchor(const BezierPath& path, const Uuid& segmentID, BezierEndpoint endpoint,
                         const BezierAnchorStyle& style);

// (left, right): the segments up to and including the given one keep the path's id, the
// rest form an open path with `rightPathID`.
std::pair<BezierPath, BezierPath> breaking(const BezierPath& path, const Uuid& afterSegmentID, const Uuid& rightPathID);

// One open path with `path`'s id: its `endpoint` joined to `other`'s `otherEndpoint`, both
// reversed as needed so that the result runs through `path` then `other`.
BezierPath joining(const BezierPath& path, const BezierPath& other, BezierEndpoint endpoint,
                   BezierEndpoint otherEndpoint, const BezierJoinPolicy& policy);

} // namespace qm
