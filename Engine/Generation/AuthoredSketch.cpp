/*
 * Reduces pointer samples to the few points that carry the shape. The closing point is added
 * before simplification, so that the closing side is there too, and removed afterwards because the
 * closed flag stands for it.
 */
#include "Engine/Generation/AuthoredSketch.h"

#include <cmath>
#include <utility>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/PathSimplification.h"

namespace qm {

namespace {

constexpr std::size_t kMaximumSamples = 10000;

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
    // Compares neighbours only, so a stroke that returns to an earlier position keeps both visits.
    for (const auto& p : points)
        if (distinct.empty() || !samePoint(distinct.back(), p))
            distinct.push_back(p);
    if (distinct.size() < 2)
        throw GenerationError::invalidParameter("Draw a path with distinct points.");
    if (closed && !samePoint(distinct.front(), distinct.back()))
        distinct.push_back(distinct.front());

    std::vector<FPoint> kept = simplifiedPoints(distinct, toleranceMM);
    if (closed && kept.size() > 1 && samePoint(kept.front(), kept.back()))
        kept.pop_back();
    // A closed stroke A, B, A has at most two points left once its closing point is dropped, so it
    // is refused.
    if (kept.size() < (closed ? 3u : 2u))
        throw GenerationError::invalidParameter(
            "The gesture is too small or flat for this shape. Draw a larger shape or reduce smoothing.");
    return Polyline{std::move(kept), closed};
}

} // namespace qm
