#pragma once

// A 2-D affine map in millimetres: (x, y) ↦ (a·x + c·y + tx, b·x + d·y + ty). The columns
// (a, b) and (c, d) are the images of the unit x and y directions, (tx, ty) the
// translation. A default value is the identity.

#include <cstddef>
#include <functional>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FPoint.h"

namespace qm {

struct AffineTransformMM {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    // The mapped point. Throws ObjectTransformError(invalidTransform) unless both mapped
    // coordinates are finite and |10·v| < 2,147,483,646, so they fit machine coordinates.
    FPoint applying(const FPoint& point) const;

    bool operator==(const AffineTransformMM&) const = default;

    Json toJson() const;
    static AffineTransformMM fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::AffineTransformMM> {
    std::size_t operator()(const qm::AffineTransformMM& t) const noexcept;
};
