#include "Engine/Generation/ContourFill.h"

#include <algorithm>
#include <cmath>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

constexpr double kMaximumLoops = 10000;
constexpr double kMaximumOffsetMM = 1000;

} // namespace

void generateContourFill(const FillObject& fill, StitchBlock& block)
{
    const FillParameters& parameters = fill.parameters;
    const double spacing = parameters.spacing;
    const double compensation = parameters.pullCompensation;
    if (!(spacing >= 0.01) || !(compensation <= kMaximumOffsetMM))
        throw GenerationError::invalidParameter(
            "Contour spacing must be at least 0.01 mm and compensation at most 1000 mm");

    const auto rings = PolygonGeometry::rings(fill.outline, fill.holes);
    const auto bounds = fill.outline.bounds();
    if (!bounds)
        return;
    const double extent = std::min(bounds->width(), bounds->height());
    const double loops = std::ceil((compensation + extent / 2) / spacing) + 1;
    if (!std::isfinite(loops) || loops > kMaximumLoops)
        throw GenerationError::invalidParameter("Contour fill exceeds 10,000 loops");
    if (loops < 1)
        return;

    const auto count = static_cast<std::int64_t>(loops);
    std::vector<FPoint> points;
    auto appendLoop = [&](const Polyline& ring) {
        points = ring.points;
        if (!points.empty())
            points.push_back(points.front());
        appendRunStitches(points, block, parameters.stitchLength);
    };
    for (std::int64_t i = 0; i < count; ++i) {
        const double offset = compensation - spacing * (static_cast<double>(i) + 0.5);
        if (!std::isfinite(offset) || std::fabs(offset) > kMaximumOffsetMM)
            throw PolygonGeometry::Failure(PolygonGeometry::Failure::Case::invalidInput);
        const auto regions = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, offset,
                                                      PolygonGeometry::Join::round,
                                                      PolygonGeometry::Winding::evenOdd);
        if (regions.empty())
            return;
        for (const auto& region : regions) {
            appendLoop(region.outline);
            for (const auto& hole : region.holes)
                appendLoop(hole);
        }
    }
}

} // namespace qm
