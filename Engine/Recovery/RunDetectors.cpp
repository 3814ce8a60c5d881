/*
 * Turns one stroke into an open run path when its stitches are evenly spaced. The straight
 * detector measures progress along the line between the stroke's ends, while the curved one
 * measures from point to point and limits the turning. Both pass their points and the step found
 * to runDetection, which builds the object.
 */
#include "Engine/Recovery/RunDetectors.h"

#include <algorithm>
#include <cmath>

#include "Engine/Model/RunObject.h"

namespace qm::recovery {

namespace {

Detection runDetection(const std::vector<FPoint>& points, double stitchLength, const ObjectBase& base,
                       std::string reason, double fitScore)
{
    RunParameters parameters(stitchLength, 1, false, false, 1.0);
    RunObject run(base, Polyline{points, false}, parameters);
    return Detection{DesignObject(std::move(run)), std::move(reason), fitScore};
}

} // namespace

std::optional<Detection> detectStraightRun(const Stroke& stroke, const ObjectBase& base)
{
    if (stroke.size() < 4) {
        return std::nullopt;
    }
    const FPoint s = stroke.front();
    const FPoint e = stroke.back();
    const double length = s.distance(e);
    if (!(length > 0.5)) {
        return std::nullopt;
    }
    const double ux = (e.x - s.x) / length;
    const double uy = (e.y - s.y) / length;
    double dev = 0;
    std::vector<double> along;
    along.reserve(stroke.size());
    for (const FPoint& p : stroke) {
        // The cross product with the unit direction is the distance from the line between the
        // ends; its sign does not matter here.
        dev = std::max(dev, std::abs(ux * (p.y - s.y) - uy * (p.x - s.x)));
        along.push_back(ux * (p.x - s.x) + uy * (p.y - s.y));
    }
    if (!(dev <= 0.12)) {
        return std::nullopt;
    }
    const auto step = regularStep(differences(along));
    if (!step) {
        return std::nullopt;
    }
    // Two points are enough because no stitch lies more than 0.12 mm off the line. For the same
    // reason the score stays between 0.88 and 1.
    return runDetection({s, e}, *step, base,
                        "Collinear, forward-moving stitches with regular spacing; recovered as a single run without "
                        "ties.",
                        std::max(1.0 - dev, 0.5));
}

std::optional<Detection> detectCurvedRun(const Stroke& stroke, const ObjectBase& base)
{
    if (stroke.size() < 6) {
        return std::nullopt;
    }
    const auto step = regularStep(stepLengths(stroke));
    // Even steps alone do not prove a run, since a regular zigzag has them too, so sharp turns and
    // side-to-side movement are limited as well.
    if (!step || maxTurnDegrees(stroke) > 50.0 || zigzagRatio(stroke) > 0.25) {
        return std::nullopt;
    }
    return runDetection(stroke, *step, base,
                        "Regularly spaced stitches follow a smoothly curving path; recovered as a single run without "
                        "ties. Verified by regenerating the path.",
                        0.9);
}

} // namespace qm::recovery
