/*
 * Measures, converts, serialises and hashes millimetre points. Both conversions to machine points
 * share checkedQuantized; quantized only turns its missing result into an error.
 */
#include "Engine/Geometry/FPoint.h"

#include <cmath>

namespace qm {

double FPoint::distance(const FPoint& other) const
{
    const double dx = x - other.x;
    const double dy = y - other.y;
    return std::sqrt(dx * dx + dy * dy);
}

std::optional<Point> FPoint::checkedQuantized() const
{
    const auto qx = Units::unitsFromMillimetres(x);
    // One coordinate that does not convert voids the whole point, so no half-converted point gets
    // out.
    if (!qx)
        return std::nullopt;
    const auto qy = Units::unitsFromMillimetres(y);
    if (!qy)
        return std::nullopt;
    return Point(*qx, *qy);
}

Point FPoint::quantized() const
{
    if (auto point = checkedQuantized())
        return *point;
    throw MachineGeometryError(MachineGeometryError::Kind::outOfRange);
}

Json FPoint::toJson() const
{
    return JsonWriter().set("x", x).set("y", y).take();
}

FPoint FPoint::fromJson(const Json& json)
{
    JsonReader r(json);
    return FPoint{r.required<double>("x"), r.required<double>("y")};
}

std::size_t detail::hashDouble(double value) noexcept
{
    // -0.0 == 0.0 holds, so either zero is replaced by 0.0 before hashing; other values, NaN
    // included, pass unchanged.
    return std::hash<double>()(value == 0.0 ? 0.0 : value);
}

} // namespace qm

std::size_t std::hash<qm::FPoint>::operator()(const qm::FPoint& p) const noexcept
{
    return qm::detail::hashCombine(qm::detail::hashDouble(p.x), qm::detail::hashDouble(p.y));
}
