/*
 * Measures single objects for the hoop split, in millimetres. splitObjectBounds feeds the geometry
 * of each object kind into an Extent, which grows a box point by point, and calls itself for the
 * components of lettering. ringsContainPoint tests the distance to the edges first and counts
 * crossings only when no edge is near.
 */
#include "Engine/Production/HoopSplit/ObjectBounds.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Production/Checks/LetteringComponents.h"

namespace qm {

namespace {

struct Extent {
    std::optional<FBounds> bounds;
    void add(double x, double y)
    {
        // A point with a NaN or infinite coordinate is dropped whole, so it cannot spoil the
        // minima and maxima.
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!bounds) {
            bounds = FBounds{x, y, x, y};
            return;
        }
        bounds->minX = std::min(bounds->minX, x);
        bounds->minY = std::min(bounds->minY, y);
        bounds->maxX = std::max(bounds->maxX, x);
        bounds->maxY = std::max(bounds->maxY, y);
    }
    void add(const Polyline& line)
    {
        for (const auto& p : line.points)
            add(p.x, p.y);
    }
    void add(const std::optional<FBounds>& other)
    {
        // Two opposite corners are enough to take in a box; an absent one adds nothing.
        if (other) {
            add(other->minX, other->minY);
            add(other->maxX, other->maxY);
        }
    }
};

double segmentDistance(double px, double py, const FPoint& a, const FPoint& b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double lengthSquared = dx * dx + dy * dy;
    // The nearest position along the segment, held to its ends. From (0, 0) to (10, 0), the point
    // (12, 0) gives 1.2, held to 1, so the distance is 2. A segment of no length uses its start
    // and avoids dividing by zero.
    double t = lengthSquared > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

} // namespace

std::optional<FBounds> splitObjectBounds(const DesignObject& object)
{
    Extent extent;
    if (const auto* run = object.as<RunObject>()) {
        extent.add(run->path);
    } else if (const auto* satin = object.as<SatinObject>()) {
        extent.add(satin->rails.left);
        extent.add(satin->rails.right);
    } else if (const auto* fill = object.as<FillObject>()) {
        extent.add(fill->outline);
    } else if (const auto* motif = object.as<MotifObject>()) {
        extent.add(motif->path);
    } else if (const auto* footprint = object.as<FootprintObject>()) {
        for (const auto& contour : footprint->contours)
            extent.add(contour);
    } else if (const auto* applique = object.as<AppliqueObject>()) {
        extent.add(applique->outline);
    } else if (const auto* lettering = object.as<LetteringObject>()) {
        try {
            for (const auto& component : letteringComponents(*lettering, false))
                extent.add(splitObjectBounds(component));
        } catch (const CancellationError&) {
            // Caught ahead of the general handler, so that cancelling is not mistaken for
            // lettering without bounds.
            throw;
        } catch (const std::exception&) {
            // Any bounds gathered from earlier components are given up too, rather than returned
            // as a partial box.
            return std::nullopt;
        }
    } else if (const auto* imported = object.as<ImportedStitchObject>()) {
        for (const auto& record : imported->block.stitches())
            if (record.movesNeedle())
                extent.add(record.point.x / 10.0, record.point.y / 10.0);
    }
    return extent.bounds;
}

bool ringsContainPoint(const std::vector<Polyline>& rings, double x, double y, double toleranceMM)
{
    // This pass covers all rings before any crossing is counted, so a point just inside a hole but
    // within tolerance of its edge is still contained.
    for (const auto& ring : rings) {
        const auto& p = ring.points;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (segmentDistance(x, y, p[i], p[(i + 1) % p.size()]) <= toleranceMM)
                return true;
    }
    bool inside = false;
    for (const auto& ring : rings) {
        const auto& p = ring.points;
        for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            // Counts edges crossed to the right of the point. Horizontal edges fail the first
            // test, so the division never has a zero divisor. In a square from 0 to 10 with a hole
            // from 4 to 6, the point (5, 5) crosses at 6 and 10 and ends up outside.
            if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                inside = !inside;
        }
    }
    return inside;
}

} // namespace qm
