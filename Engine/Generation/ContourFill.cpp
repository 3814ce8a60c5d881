/*
 * Fills an area with rings offset step by step from its edge. Each pass offsets the original rings
 * anew instead of the previous loop, so rounding does not build up, and stops at the first depth
 * where nothing is left. The block carries state between loops: its last position decides where
 * the next ring starts, so the order of appending shapes the result.
 */
#include "Engine/Generation/ContourFill.h"

#include <algorithm>
#include <cmath>

#include "Engine/Generation/FillRows.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

constexpr double kMaximumLoops = 10000;
constexpr double kMaximumOffsetMM = 1000;

// The ring's points starting at the one nearest to `needle` (machine units), closed.
void closedFromNearest(const Polyline& ring, const std::optional<Point>& needle, std::vector<FPoint>& out)
{
    out.clear();
    const auto& points = ring.points;
    if (points.empty())
        return;
    std::size_t start = 0;
    if (needle) {
        // Machine units are tenths of a millimetre: 125 becomes 12.5 mm.
        const FPoint at{needle->x / 10.0, needle->y / 10.0};
        double best = points.front().distance(at);
        for (std::size_t k = 1; k < points.size(); ++k)
            if (const double d = points[k].distance(at); d < best) {
                best = d;
                start = k;
            }
    }
    // Rotates the ring and repeats its new first point: A B C D with start 2 becomes C D A B C. On
    // equal distances the earliest point wins.
    out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(start), points.end());
    out.insert(out.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(start));
    out.push_back(out.front());
}

} // namespace

void generateContourFill(const FillObject& fill, StitchBlock& block)
{
    const FillParameters& parameters = fill.parameters;
    const double spacing = parameters.spacing;
    const double compensation = parameters.pullCompensation;
    // Written as negated comparisons so that NaN fails too. Compensation has no lower bound here;
    // a negative one moves the first loop further inward.
    if (!(spacing >= 0.01) || !(compensation <= kMaximumOffsetMM))
        throw GenerationError::invalidParameter(
            "Contour spacing must be at least 0.01 mm and compensation at most 1000 mm");

    const auto rings = PolygonGeometry::rings(fill.outline, fill.holes);
    const auto bounds = fill.outline.bounds();
    if (!bounds)
        return;
    const double extent = std::min(bounds->width(), bounds->height());
    // An upper bound on the passes, since no point lies deeper than half the shorter side of the
    // bounds. For 20 × 30 mm, compensation 0.2 and spacing 0.4, (0.2 + 10) / 0.4 = 25.5 rounds up
    // to 26, plus one makes 27.
    const double loops = std::ceil((compensation + extent / 2) / spacing) + 1;
    if (!std::isfinite(loops) || loops > kMaximumLoops)
        throw GenerationError::invalidParameter("Contour fill exceeds 10,000 loops");
    // Reached when negative compensation exceeds the half extent; the block stays as it was.
    if (loops < 1)
        return;

    const auto count = static_cast<std::int64_t>(loops);
    // The area the loops cover (the outline widened by the compensation): each loop starts
    // where the needle stands nearest and is joined to it by travel stitches on that area, so
    // loops follow each other without jump records; a loop no way reaches is trimmed to.
    std::vector<Polyline> covered;
    if (compensation > 0) {
        const auto regions = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, compensation,
                                                      PolygonGeometry::Join::round,
                                                      PolygonGeometry::Winding::evenOdd);
        for (const auto& region : regions) {
            covered.push_back(region.outline);
            covered.insert(covered.end(), region.holes.begin(), region.holes.end());
        }
    } else {
        covered.push_back(fill.outline);
        covered.insert(covered.end(), fill.holes.begin(), fill.holes.end());
    }
    const detail::RotatedRings frame(covered, 0);
    std::vector<FPoint> points;
    auto appendLoop = [&](const Polyline& ring) {
        // Read afresh for each ring, so a loop starts near the end of the one just sewn. The
        // points vector is shared scratch space, refilled each time.
        closedFromNearest(ring, block.lastPosition(), points);
        if (points.empty())
            return;
        validateStitchableGeometry(points);
        detail::appendRunInFill(frame, points, parameters.stitchLength, block);
    };
    for (std::int64_t i = 0; i < count; ++i) {
        // With compensation 0.2 and spacing 0.4 the offsets run 0, -0.4, -0.8 and so on.
        const double offset = compensation - spacing * (static_cast<double>(i) + 0.5);
        if (!std::isfinite(offset) || std::fabs(offset) > kMaximumOffsetMM)
            throw PolygonGeometry::Failure(PolygonGeometry::Failure::Case::invalidInput);
        const auto regions = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, offset,
                                                      PolygonGeometry::Join::round,
                                                      PolygonGeometry::Winding::evenOdd);
        if (regions.empty())
            return;
        // A narrow waist can split the area into several regions; all of them are sewn at this
        // depth before the next.
        for (const auto& region : regions) {
            appendLoop(region.outline);
            for (const auto& hole : region.holes)
                appendLoop(hole);
        }
    }
}

} // namespace qm
