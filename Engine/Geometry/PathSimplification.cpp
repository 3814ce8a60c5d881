/*
 * Thins out a point list by keeping the points that stray from a straight line by more than a
 * tolerance. The list version splits recursively at the point farthest from the chord. The
 * polyline version first removes repeats, then cuts a closed ring into two open halves, thins each
 * one and stitches them together again.
 */
#include "Engine/Geometry/PathSimplification.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm {

double distanceToSegment(const FPoint& p, const FPoint& a, const FPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // A segment without length has no direction to project on, so the distance to a is used and
    // the division below is avoided.
    if (!(length2 > 0))
        return std::hypot(p.x - a.x, p.y - a.y);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

std::vector<FPoint> simplifiedPoints(const std::vector<FPoint>& points, double tolerance)
{
    if (points.size() <= 2)
        return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    // An explicit stack of index spans replaces recursion, so long inputs do not deepen the call
    // stack. Both ends of a span on the stack are already marked as kept.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, points.size() - 1}};
    while (!stack.empty()) {
        auto [i, j] = stack.back();
        stack.pop_back();
        double worst = -1;
        std::size_t at = i;
        for (std::size_t k = i + 1; k < j; ++k) {
            const double d = distanceToSegment(points[k], points[i], points[j]);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        // The split point lies strictly between i and j, so spans shrink until none has an inner
        // point. For (0, 0), (5, 1), (10, 0) the worst distance is 1: tolerance 0.5 keeps the
        // middle point, tolerance 2 drops it.
        if (at > i && (worst > tolerance || (tolerance == 0 && worst > 1e-12))) {
            keep[at] = true;
            stack.push_back({i, at});
            stack.push_back({at, j});
        }
    }
    std::vector<FPoint> out;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (keep[k])
            out.push_back(points[k]);
    return out;
}

Polyline simplifiedPolyline(const Polyline& path, double tolerance)
{
    std::vector<FPoint> distinct;
    distinct.reserve(path.points.size());
    for (const auto& p : path.points)
        if (distinct.empty() || !(distinct.back() == p))
            distinct.push_back(p);
    if (path.closed && distinct.size() > 1 && distinct.front() == distinct.back())
        distinct.pop_back();
    if (!path.closed || distinct.size() < 4)
        return Polyline{simplifiedPoints(distinct, tolerance), path.closed};

    // A ring has no end points to hold fixed, so point 0 and the point farthest from it serve as
    // anchors and survive at any tolerance.
    std::size_t far = 0;
    double farthest = -1;
    for (std::size_t k = 1; k < distinct.size(); ++k) {
        const double d = std::hypot(distinct[k].x - distinct[0].x, distinct[k].y - distinct[0].y);
        if (d > farthest) {
            farthest = d;
            far = k;
        }
    }
    std::vector<FPoint> first(distinct.begin(), distinct.begin() + std::ptrdiff_t(far) + 1);
    std::vector<FPoint> second(distinct.begin() + std::ptrdiff_t(far), distinct.end());
    second.push_back(distinct.front());
    std::vector<FPoint> ring = simplifiedPoints(first, tolerance);
    const std::vector<FPoint> back = simplifiedPoints(second, tolerance);
    // Both halves contain the two anchors, so the first and last points of `back` are skipped. A
    // square 0, 1, 2, 3 splits into 0, 1, 2 and 2, 3, 0, and only 3 is added.
    ring.insert(ring.end(), back.begin() + 1, back.end() - 1);
    return Polyline{std::move(ring), true};
}

} // namespace qm
