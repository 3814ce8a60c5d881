#pragma once

// One cubic Bezier segment in millimetres, identified by its id. Every coordinate is
// finite: the constructor and the decoder refuse anything else, and there is no way to
// change a field of an existing segment (edits build new segments).

#include <cstddef>
#include <functional>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FPoint.h"

namespace qm {

class CubicBezierSegment {
public:
    struct Halves;

    // Throws BezierPathError(nonFiniteCoordinate) when a coordinate is not finite.
    CubicBezierSegment(Uuid id, FPoint start, FPoint control1, FPoint control2, FPoint end);

    const Uuid& id() const { return id_; }
    const FPoint& start() const { return start_; }
    // The handle that leaves `start`.
    const FPoint& control1() const { return control1_; }
    // The handle that arrives at `end`.
    const FPoint& control2() const { return control2_; }
    const FPoint& end() const { return end_; }

    // Splits at parameter t in [0, 1] (de Casteljau); the left half keeps this id, the
    // right half gets `rightID`. Throws BezierPathError: invalidParameter for t outside
    // [0, 1] or NaN, duplicateSegmentID when rightID equals this id, nonFiniteCoordinate
    // when a half would get a coordinate that is not finite.
    Halves split(double t, const Uuid& rightID) const;

    bool operator==(const CubicBezierSegment&) const = default;

    Json toJson() const;
    // Throws BezierPathError(nonFiniteCoordinate) for a coordinate that is not finite.
    static CubicBezierSegment fromJson(const Json& json);

private:
    Uuid id_;
    FPoint start_;
    FPoint control1_;
    FPoint control2_;
    FPoint end_;
};

struct CubicBezierSegment::Halves {
    CubicBezierSegment left;
    CubicBezierSegment right;
};

} // namespace qm

template <>
struct std::hash<qm::CubicBezierSegment> {
    std::size_t operator()(const qm::CubicBezierSegment& segment) const noexcept;
};
