/*
 * Measures, maps, intersects and serialises a clip made of boundary rings and excluded edges.
 * Intersection works on the rings alone and flattens the resulting regions back through
 * sewingClipRings, while the excluded edges are only carried along. Each operation builds a new
 * value and leaves its operands unchanged.
 */
#include "Engine/Model/SewingClip.h"

#include "Engine/Geometry/AffineTransformMM.h"

namespace qm {

std::vector<Polyline> sewingClipRings(const std::vector<PolygonGeometry::Region>& regions)
{
    std::vector<Polyline> rings;
    for (const auto& region : regions) {
        // Outlines and holes can share one flat list because of the even-odd rule: a point in a
        // hole lies inside two rings, the outline and the hole, so it counts as outside.
        rings.push_back(region.outline);
        rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    }
    return rings;
}

std::optional<FBounds> SewingClip::bounds() const
{
    std::optional<FBounds> result;
    for (const auto& ring : rings) {
        for (const auto& p : ring.points) {
            // The first point seeds a box of zero size, so no artificial start value can leak into
            // the result; (2, 5) then (4, 1) gives x 2 to 4 and y 1 to 5.
            if (!result) {
                result = FBounds{p.x, p.y, p.x, p.y};
                continue;
            }
            if (result->minX > p.x)
                result->minX = p.x;
            if (result->minY > p.y)
                result->minY = p.y;
            if (p.x >= result->maxX)
                result->maxX = p.x;
            if (p.y >= result->maxY)
                result->maxY = p.y;
        }
    }
    return result;
}

SewingClip SewingClip::transformed(const AffineTransformMM& transform) const
{
    auto map = [&](const std::vector<Polyline>& lines) {
        std::vector<Polyline> mapped;
        mapped.reserve(lines.size());
        for (const auto& line : lines) {
            std::vector<FPoint> points;
            points.reserve(line.points.size());
            for (const auto& p : line.points)
                points.push_back(transform.applying(p));
            mapped.push_back(Polyline{std::move(points), line.closed});
        }
        return mapped;
    };
    return SewingClip{map(rings), map(excludedEdges)};
}

SewingClip SewingClip::intersecting(const SewingClip& other) const
{
    auto regions = PolygonGeometry::execute(PolygonGeometry::Operation::intersection, rings, other.rings, 0.0,
                                            PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    // Edges are neither trimmed to the common area nor deduplicated, so an edge listed in both
    // clips appears twice.
    std::vector<Polyline> edges = excludedEdges;
    edges.insert(edges.end(), other.excludedEdges.begin(), other.excludedEdges.end());
    return SewingClip(sewingClipRings(regions), std::move(edges));
}

Json SewingClip::toJson() const
{
    return JsonWriter().set("rings", rings).set("excludedEdges", excludedEdges).take();
}

SewingClip SewingClip::fromJson(const Json& json)
{
    JsonReader r(json);
    SewingClip value;
    value.rings = r.required<std::vector<Polyline>>("rings");
    value.excludedEdges = r.required<std::vector<Polyline>>("excludedEdges");
    return value;
}

} // namespace qm
