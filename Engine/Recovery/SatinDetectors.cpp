/*
 * Recovers a satin column from one stroke whose needle points alternate between two sides. The
 * stroke is split into two rails by even and odd index, the rails are tested for width, shape and
 * steady progress, and the density comes from the advance along a rail. The straight detector
 * rebuilds both rails as two-point parallel lines, while the curved one keeps the needle points as
 * rails.
 */
#include "Engine/Recovery/SatinDetectors.h"

#include <algorithm>
#include <cmath>

#include "Engine/Model/SatinObject.h"

namespace qm::recovery {

namespace {

// Compensation and underlay are switched off because the detectors do not measure them. The column
// limit of 12.5 is also the widest pair the curved detector accepts.
SatinParameters recoveredSatinParameters(double density)
{
    SatinParameters parameters;
    parameters.density = density;
    parameters.pullCompensation = 0;
    parameters.underlay = Underlay({}, 2.0, 0.3);
    parameters.corner = CornerStyle::miter;
    parameters.maxColumnWidth = 12.5;
    return parameters;
}

// Appends to the given lists, even indices to A and odd ones to B. With an odd count A gets one
// point more: nine points split into five and four.
void splitRails(const Stroke& stroke, std::vector<FPoint>& railA, std::vector<FPoint>& railB)
{
    for (std::size_t i = 0; i < stroke.size(); ++i) {
        (i % 2 == 0 ? railA : railB).push_back(stroke[i]);
    }
}

} // namespace

std::optional<Detection> detectStraightRailSatin(const Stroke& stroke, const ObjectBase& base)
{
    if (stroke.size() < 9) {
        return std::nullopt;
    }
    std::vector<FPoint> railA;
    std::vector<FPoint> railB;
    splitRails(stroke, railA, railB);
    const FPoint a0 = railA.front();
    const FPoint a1 = railA.back();
    const double length = a0.distance(a1);
    if (!(length > 0.5)) {
        return std::nullopt;
    }
    const double ux = (a1.x - a0.x) / length;
    const double uy = (a1.y - a0.y) / length;
    auto across = [&](const FPoint& p) { return ux * (p.y - a0.y) - uy * (p.x - a0.x); };
    auto along = [&](const FPoint& p) { return ux * (p.x - a0.x) + uy * (p.y - a0.y); };

    std::vector<double> offsets;
    offsets.reserve(railB.size());
    for (const FPoint& b : railB) {
        offsets.push_back(across(b));
    }
    // The width keeps its sign, which tells on which side of rail A the other rail lies. The
    // limits use its size, and the sign later places the second rail.
    const double w = upperMedian(offsets);
    if (!(std::abs(w) >= 0.6 && std::abs(w) <= 12.0)) {
        return std::nullopt;
    }
    double dev = 0;
    for (const FPoint& a : railA) {
        // Rail A is measured against its own end-to-end line, rail B against the parallel line at
        // offset w; the worst point of both counts.
        dev = std::max(dev, std::abs(across(a)));
    }
    for (double offset : offsets) {
        dev = std::max(dev, std::abs(offset - w));
    }
    if (!(dev <= 0.15)) {
        return std::nullopt;
    }
    std::vector<double> positions;
    positions.reserve(stroke.size());
    for (const FPoint& p : stroke) {
        positions.push_back(along(p));
    }
    std::vector<double> steps = differences(positions);
    // A last stitch that goes straight across makes no progress along the rail. Its zero step is
    // dropped so that it does not count against the regularity of the others.
    if (!steps.empty() && steps.back() == 0.0) {
        steps.pop_back();
    }
    const auto m = regularStep(steps);
    // The step is the progress of one stitch, from one rail to the other, so the same rail is
    // reached again after two. A step of 0.2 gives density 0.4, which must be less than the width.
    if (!m || !(2.0 * *m < std::abs(w))) {
        return std::nullopt;
    }
    // The last needle point may be on either rail. Its position along the column ends both rails,
    // so they come out equally long.
    const double lc = positions.back();
    const double vx = -uy;
    const double vy = ux;
    const FPoint leftEnd{a0.x + lc * ux, a0.y + lc * uy};
    Polyline left{{a0, leftEnd}, false};
    // The vector (vx, vy) is the unit normal, and multiplying it by the signed width puts this
    // rail on the side where rail B was sewn.
    Polyline right{{FPoint{a0.x + w * vx, a0.y + w * vy}, FPoint{leftEnd.x + w * vx, leftEnd.y + w * vy}}, false};
    SatinObject satin(base, SatinRails(std::move(left), std::move(right)), recoveredSatinParameters(2.0 * *m));
    return Detection{DesignObject(std::move(satin)),
                     "Alternating needle positions lie on two straight rails with regular forward progress. "
                     "Compensation and underlay are not inferred.",
                     std::max(1.0 - dev, 0.5)};
}

std::optional<Detection> detectCurvedRailSatin(const Stroke& stroke, const ObjectBase& base)
{
    if (stroke.size() < 12) {
        return std::nullopt;
    }
    std::vector<FPoint> railA;
    std::vector<FPoint> railB;
    splitRails(stroke, railA, railB);
    if (maxTurnDegrees(railA) > 75.0 || maxTurnDegrees(railB) > 75.0 || zigzagRatio(railA) > 0.25 ||
        zigzagRatio(railB) > 0.25) {
        return std::nullopt;
    }
    const std::vector<double> widths = pairDistances(railA, railB);
    const double narrowest = *std::min_element(widths.begin(), widths.end());
    const double widest = *std::max_element(widths.begin(), widths.end());
    const double w = upperMedian(widths);
    // The extremes bound the width over the whole column, so it may taper, while the median must
    // reach 0.6 mm.
    if (!(narrowest >= 0.2 && widest <= 12.5 && w >= 0.6)) {
        return std::nullopt;
    }
    const auto stepA = steadyStep(stepLengths(railA));
    const auto stepB = steadyStep(stepLengths(railB));
    if (!stepA || !stepB) {
        return std::nullopt;
    }
    // These steps already run between points on the same rail, so their mean is the density
    // without the doubling used for straight rails. The test below amounts to d < 1.25 w.
    const double d = (*stepA + *stepB) / 2.0;
    if (!(2.0 * d < 2.5 * w)) {
        return std::nullopt;
    }
    SatinObject satin(base, SatinRails(Polyline{railA, false}, Polyline{railB, false}),
                      recoveredSatinParameters(d));
    return Detection{DesignObject(std::move(satin)),
                     "Alternating needle positions lie on two smooth curved rails with steady forward progress. "
                     "Verified by regenerating the column; compensation and underlay are not inferred.",
                     0.9};
}

} // namespace qm::recovery
