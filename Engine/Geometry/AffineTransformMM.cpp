/*
 * Applies a 2-D affine map to points, refusing results that machine coordinates cannot hold, and
 * converts the map to and from JSON and a hash value.
 */
#include "Engine/Geometry/AffineTransformMM.h"

#include <cmath>

#include "Engine/Foundation/ObjectTransformError.h"

namespace qm {

namespace {
// One below the largest signed 32-bit value, in tenths of a millimetre.
constexpr double coordinateLimitTenths = 2147483646.0;

bool withinMachineRange(double mm)
{
    // Tenths of a millimetre are compared, so the range ends at about 214.7 km either way, the
    // limit itself excluded.
    return std::isfinite(mm) && std::fabs(mm * 10.0) < coordinateLimitTenths;
}
} // namespace

FPoint AffineTransformMM::applying(const FPoint& point) const
{
    const FPoint mapped{a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
    // Checking the result alone is enough: an infinite or NaN coefficient or input coordinate
    // makes a mapped coordinate non-finite as well.
    if (!withinMachineRange(mapped.x) || !withinMachineRange(mapped.y))
        throw ObjectTransformError(ObjectTransformError::Case::invalidTransform);
    return mapped;
}

Json AffineTransformMM::toJson() const
{
    return JsonWriter().set("a", a).set("b", b).set("c", c).set("d", d).set("tx", tx).set("ty", ty).take();
}

AffineTransformMM AffineTransformMM::fromJson(const Json& json)
{
    JsonReader r(json);
    return AffineTransformMM{r.required<double>("a"),  r.required<double>("b"),  r.required<double>("c"),
                             r.required<double>("d"),  r.required<double>("tx"), r.required<double>("ty")};
}

} // namespace qm

std::size_t std::hash<qm::AffineTransformMM>::operator()(const qm::AffineTransformMM& t) const noexcept
{
    using qm::detail::hashCombine;
    using qm::detail::hashDouble;
    // All six fields go in, because two maps may share their linear part and differ only in the
    // translation.
    std::size_t h = hashDouble(t.a);
    for (double field : {t.b, t.c, t.d, t.tx, t.ty})
        h = hashCombine(h, hashDouble(field));
    return h;
}
