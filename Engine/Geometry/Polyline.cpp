/*
 * Measures a polyline, converts it to and from JSON and hashes it. The area functions always treat
 * the points as a ring, while length() adds the closing segment only when `closed` is set. Nothing
 * is cached, so the points may be changed freely between calls.
 */
#include "Engine/Geometry/Polyline.h"

#include <cmath>

#include "Engine/Geometry/PathLength.h"

namespace qm {

std::optional<FBounds> Polyline::bounds() const
{
    if (points.empty())
        return std::nullopt;
    FBounds b{points.front().x, points.front().y, points.front().x, points.front().y};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const FPoint& p = points[i];
        // Written so that a coordinate that is not a number never replaces a bound.
        if (b.minX > p.x)
            b.minX = p.x;
        if (b.minY > p.y)
            b.minY = p.y;
        if (p.x >= b.maxX)
            b.maxX = p.x;
        if (p.y >= b.maxY)
            b.maxY = p.y;
    }
    return b;
}

double Polyline::length() const
{
    if (points.size() < 2)
        return 0;
    double total = pathLength(points);
    // A closed path of two points 10 mm apart counts the way back too and gives 20.
    if (closed)
        total += points.back().distance(points.front());
    return total;
}

double Polyline::enclosedAreaMM2() const
{
    // Lobes of a self-crossing ring that run opposite ways cancel, so a figure of eight with equal
    // lobes gives 0.
    return std::fabs(signedAreaMM2());
}

double Polyline::signedAreaMM2() const
{
    if (points.size() < 3)
        return 0;
    double twice = 0;
    // The shoelace sum, with j trailing i by one and starting at the last point, so the closing
    // edge comes first. For (0, 0), (2, 0), (2, 1), (0, 1) the terms are 0, 0, 2, 2, which makes
    // an area of 2.
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        twice += (points[j].x * points[i].y) - (points[i].x * points[j].y);
    return twice / 2;
}

Json Polyline::toJson() const
{
    // The two keys must match those read in fromJson.
    return JsonWriter().set("points", points).set("closed", closed).take();
}

Polyline Polyline::fromJson(const Json& json)
{
    JsonReader r(json);
    return Polyline{r.required<std::vector<FPoint>>("points"), r.required<bool>("closed")};
}

} // namespace qm

std::size_t std::hash<qm::Polyline>::operator()(const qm::Polyline& p) const noexcept
{
    std::size_t h = p.points.size();
    for (const auto& point : p.points)
        h = qm::detail::hashCombine(h, std::hash<qm::FPoint>()(point));
    return qm::detail::hashCombine(h, std::hash<bool>()(p.closed));
}
