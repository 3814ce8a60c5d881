#pragma once

// A point of editable geometry in millimetres.

#include <cstddef>
#include <functional>
#include <optional>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

struct FPoint {
    double x = 0;
    double y = 0;

    // Euclidean distance in mm, sqrt(dx² + dy²) computed directly.
    double distance(const FPoint& other) const;

    // The machine point in tenths of a millimetre: each coordinate times 10, rounded half
    // away from zero (x first). Throws MachineGeometryError when a coordinate is not finite
    // or its rounded tenths leave the signed 32-bit range; never wraps or clamps.
    Point quantized() const;
    // The same conversion; nothing instead of the error.
    std::optional<Point> checkedQuantized() const;

    // Exact comparison of both coordinates (0.0 equals -0.0).
    bool operator==(const FPoint&) const = default;

    Json toJson() const;
    static FPoint fromJson(const Json& json);
};

namespace detail {
// Hash of a double that agrees with ==: both zeros hash alike.
std::size_t hashDouble(double value) noexcept;
} // namespace detail

} // namespace qm

template <>
struct std::hash<qm::FPoint> {
    std::size_t operator()(const qm::FPoint& p) const noexcept;
};
