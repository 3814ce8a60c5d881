#include "Engine/Generation/AuthoredSketch.h"

#include <cmath>
#include <utility>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"

namespace qm {

namespace {

constexpr std::size_t kMaximumSamples = 10000;

double distanceToSegment(const FPoint& p, const FPoint& a, const FPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (!(lengthSquared > 0))
        return std::hypot(p.x - a.x, p.y - a.y);
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

// Douglas–Peucker over the whole list; the kept points stay in input order. Spans are
// worked off a stack so long gestures cannot exhaust the call stack.
std::vector<FPoint> simplified(const std::vector<FPoint>& points, double tolerance)
{
    std::vector<bool> keep(points.size(), false);
    keep.front() = true;
    keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, points.size() - 1}};
    while (!spans.empty()) {
        auto [first, last] = spans.back();
        spans.pop_back();
        if (last <= first + 1)
            continue;
        std::size_t farthest = first + 1;
        double farthestDistance = -1;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = distanceToSegment(points[i], points[first], points[last]);
            if (d > farthestDistance) {
                farthestDistance = d;
                farthest = i;
            }
        }
        if (farthestDistance > tolerance) {
            keep[farthest] = true;
            spans.emplace_back(farthest, last);
            spans.emplace_back(first, farthest);
        }
    }
    std::vector<FPoint> result;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (keep[i])
            result.push_back(points[i]);
    return result;
}

bool samePoint(const FPoint& a, const FPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

Polyline AuthoredSketch::path(const std::vector<FPoint>& points, bool closed, double toleranceMM)
{
    if (!std::isfinite(toleranceMM) || !(toleranceMM > 0) || points.size() > kMaximumSamples)
        throw GenerationError::invalidParameter(
            "Use positive finite smoothing and at most 10,000 pointer samples.");
    validateStitchableGeometry(points);

    std::vector<FPoint> distinct;
    distinct.reserve(points.size() + 1);
    for (const auto& p : points)
        if (distinct.empty() || !samePoint(distinct.back(), p))
            distinct.push_back(p);
    if (distinct.size() < 2)
        throw GenerationError::invalidParameter("Draw a path with distinct points.");
    if (closed && !samePoint(distinct.front(), distinct.back()))
        distinct.push_back(distinct.front());

    std::vector<FPoint> kept = simplified(distinct, toleranceMM);
    if (closed && kept.size() > 1 && samePoint(kept.front(), kept.back()))
        kept.pop_back();
    if (kept.size() < (closed ? 3u : 2u))
        throw GenerationError::invalidParameter(
            "The gesture is too small or flat for this shape. Draw a larger shape or reduce smoothing.");
    return Polyline{std::move(kept), closed};
}

} // namespace qm
