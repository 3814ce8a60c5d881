#pragma once

// A chain of cubic Bezier segments in millimetres, open or closed. Invariants, checked by
// the constructor (and so by the decoder and every edit, which build through it): segment
// ids are pairwise distinct, and each segment starts exactly (no tolerance) where the
// previous one ends. A closed path need not end where it starts; the closure is then the
// straight connection implied by `closed`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Geometry/CubicBezierSegment.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

class BezierPath {
public:
    // Throws BezierPathError: duplicateSegmentID (checked first), disconnectedSegments.
    BezierPath(Uuid id, std::vector<CubicBezierSegment> segments, bool closed);

    const Uuid& id() const { return id_; }
    const std::vector<CubicBezierSegment>& segments() const { return segments_; }
    bool closed() const { return closed_; }

    // Adaptive flattening: each segment is halved until every piece lies within
    // `tolerance` mm of its chord; the polyline starts at the first segment's start and
    // gets each accepted piece's end point, in curve order, with the path's closed flag.
    // Throws BezierPathError: invalidFlatteningOptions unless tolerance is finite and
    // positive, maxDepth is 0…64 and maxPoints 1…1,000,000 (checked first, also for an
    // empty path); depthLimitExceeded when a piece is not flat at maxDepth;
    // outputLimitExceeded when more than maxPoints points would be needed.
    Polyline flattened(double tolerance, std::int64_t maxDepth, std::int64_t maxPoints) const;

    bool operator==(const BezierPath&) const = default;

    Json toJson() const;
    // Builds through the constructor, so its BezierPathErrors fail decoding.
    static BezierPath fromJson(const Json& json);

private:
    Uuid id_;
    std::vector<CubicBezierSegment> segments_;
    bool closed_;
};

} // namespace qm

template <>
struct std::hash<qm::BezierPath> {
    std::size_t operator()(const qm::BezierPath& path) const noexcept;
};
