/*
 * Turns an outline with holes into one stitch block. generateApplique resolves the shape into
 * rings once and uses them three times: as the placement run, as the input of the tack-down offset
 * and as the centre line of the cover. The stages append to the same local block in sewing order,
 * and a failure in a later stage throws, which discards what the earlier ones added.
 */
#include "Engine/Generation/AppliqueGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/AppliqueObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

// Largest inset the polygon offset accepts, in mm.
constexpr double kMaximumInsetMM = 1000;
// Shortest stretch, in mm, that still gives the cover a direction.
constexpr double kDegenerateDirectionMM = 1e-9;

// The ring's points with the first repeated at the end, so the closing side is sewn.
std::vector<FPoint> closedPoints(const Polyline& ring)
{
    std::vector<FPoint> points = ring.points;
    if (!points.empty())
        points.push_back(points.front());
    return points;
}

// A zigzag around one placement ring, centred on it: an even number of steps, so it starts
// and ends on the same side at the ring's start.
void appendCover(const Polyline& ring, const AppliqueParameters& parameters, StitchBlock& block)
{
    const RailArcLengths rail = railArcLengths(closedPoints(ring));
    const double total = rail.totalLength;
    // Half the spacing for each step, because one step to each side makes a full zigzag period.
    std::int64_t steps = segmentStepCount(total, parameters.coverSpacingMM / 2);
    if (steps % 2 != 0)
        ++steps;
    // The zigzag has steps + 1 points, hence >=: with room for 1000 records, 999 steps pass and
    // 1000 are refused. Checked before the points are allocated.
    if (steps >= kGeneratedRecordLimit - static_cast<std::int64_t>(block.stitches().size()))
        throw GenerationError::invalidParameter("Appliqué cover exceeds record limit");

    // Half the window used to measure direction, as a fraction of the ring: 0.05 mm on each side,
    // or a thousandth of the length on rings under 50 mm. A 200 mm ring gives 0.00025, a 20 mm
    // ring 0.001 (0.02 mm).
    const double e = std::min(0.05 / total, 0.001);
    const double halfWidth = parameters.coverWidthMM / 2;
    const double n = static_cast<double>(steps);
    std::vector<FPoint> zigzag;
    zigzag.reserve(static_cast<std::size_t>(steps) + 1);
    for (std::int64_t i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / n;
        const FPoint p = pointAlongRail(rail.points, rail.arcLengths, t, total);
        // The window wraps over the ring's start, so t = 0 and t = 1 measure the same direction
        // and the cover's two ends meet.
        double before = t - e;
        if (before < 0)
            before += 1;
        double after = t + e;
        if (after > 1)
            after -= 1;
        const FPoint a = pointAlongRail(rail.points, rail.arcLengths, before, total);
        const FPoint b = pointAlongRail(rail.points, rail.arcLengths, after, total);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // The two samples coincide where the ring doubles back on itself; the division below needs
        // a length, and the negated test refuses NaN as well.
        if (!(length > kDegenerateDirectionMM))
            throw GenerationError::invalidParameter("Appliqué has a degenerate cover corner");
        const double side = (i % 2 == 0) ? halfWidth : -halfWidth;
        // (-dy, dx) / length is the unit normal. Heading along +x with a 3 mm cover, even points
        // land at y + 1.5 and odd ones at y - 1.5.
        zigzag.push_back(FPoint{p.x + side * (-dy) / length, p.y + side * dx / length});
    }
    appendRunStitches(zigzag, block, parameters.maximumCoverStitchMM);
}

} // namespace

StitchBlock generateApplique(const AppliqueObject& object)
{
    const AppliqueParameters& parameters = object.parameters;
    parameters.validate();

    const std::vector<Polyline> placement = PolygonGeometry::rings(object.outline, object.holes);
    if (placement.empty())
        throw GenerationError::invalidParameter("Appliqué source has no area");

    StitchBlock block(object.base.colorIndex);
    for (const Polyline& ring : placement)
        appendRunStitches(closedPoints(ring), block, parameters.runLengthMM);
    block.append(Stitch::stop);

    const double inset = parameters.tackdownInsetMM;
    if (!std::isfinite(inset) || std::fabs(inset) > kMaximumInsetMM)
        throw PolygonGeometry::Failure(PolygonGeometry::Failure::Case::invalidInput);
    // The sign is flipped because a negative offset shrinks the area: an inset of 1 mm is passed
    // as -1. Shrinking can split the shape, so several regions may come back.
    const std::vector<PolygonGeometry::Region> tackdown =
        PolygonGeometry::execute(PolygonGeometry::Operation::offset, placement, {}, -inset,
                                 PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    if (tackdown.empty())
        throw GenerationError::invalidParameter("Tackdown inset removes the entire appliqué");
    for (const auto& region : tackdown) {
        appendRunStitches(closedPoints(region.outline), block, parameters.runLengthMM);
        for (const Polyline& hole : region.holes)
            appendRunStitches(closedPoints(hole), block, parameters.runLengthMM);
    }
    block.append(Stitch::stop);

    for (const Polyline& ring : placement)
        appendCover(ring, parameters, block);
    return block;
}

StitchBlock generateStitches(const AppliqueObject& applique, const GenerationContext&)
{
    return generateApplique(applique);
}

} // namespace qm
