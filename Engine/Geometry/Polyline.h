#pragma once

// An ordered list of points in millimetres, open or closed. A closed polyline has a
// closing segment from its last point back to the first; that segment is not stored.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/FPoint.h"

namespace qm {

struct Polyline {
    std::vector<FPoint> points;
    bool closed = false;

    // The rectangle covering every point; nothing for an empty list. A coordinate that is
    // not a number never replaces a bound (the first point still sets them).
    std::optional<FBounds> bounds() const;
    // Path length in mm, the closing segment included when closed; 0 below two points.
    double length() const;
    // The area the points enclose taken as a ring (closed or not), in mm², whichever way they
    // run; 0 below three points.
    double enclosedAreaMM2() const;
    // The same area signed by the way the points run: positive counter-clockwise (x right,
    // y up), negative clockwise.
    double signedAreaMM2() const;

    bool operator==(const Polyline&) const = default;

    Json toJson() const;
    static Polyline fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::Polyline> {
    std::size_t operator()(const qm::Polyline& p) const noexcept;
};
