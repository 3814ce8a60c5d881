/*
 * Serialises, merges and hashes millimetre rectangles, keeping the four extremes as given without
 * ordering them. The hash goes through hashDouble so that rectangles equal under == hash alike
 * even when one holds 0.0 and the other -0.0.
 */
#include "Engine/Geometry/FBounds.h"

#include <algorithm>

#include "Engine/Geometry/FPoint.h"

namespace qm {

Json FBounds::toJson() const
{
    return JsonWriter().set("minX", minX).set("minY", minY).set("maxX", maxX).set("maxY", maxY).take();
}

FBounds FBounds::fromJson(const Json& json)
{
    JsonReader r(json);
    return FBounds{r.required<double>("minX"), r.required<double>("minY"), r.required<double>("maxX"),
                   r.required<double>("maxY")};
}

void unite(std::optional<FBounds>& into, const std::optional<FBounds>& other)
{
    if (!other)
        return;
    if (!into) {
        into = other;
        return;
    }
    // Each side is widened on its own: (0, 0, 2, 2) united with (1, -1, 5, 1) becomes (0, -1, 5,
    // 2).
    into->minX = std::min(into->minX, other->minX);
    into->minY = std::min(into->minY, other->minY);
    into->maxX = std::max(into->maxX, other->maxX);
    into->maxY = std::max(into->maxY, other->maxY);
}

} // namespace qm

std::size_t std::hash<qm::FBounds>::operator()(const qm::FBounds& b) const noexcept
{
    using qm::detail::hashCombine;
    using qm::detail::hashDouble;
    std::size_t h = hashDouble(b.minX);
    h = hashCombine(h, hashDouble(b.minY));
    h = hashCombine(h, hashDouble(b.maxX));
    return hashCombine(h, hashDouble(b.maxY));
}
