#include "Engine/Generation/RunGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/RunPathShaping.h"
#include "Engine/Geometry/PathSimplification.h"

namespace qm {

namespace {

constexpr double kCurveTolerance = 0.05;
constexpr std::int64_t kCurveMaxDepth = 20;
constexpr std::int64_t kCurveMaxPoints = 100000;
constexpr double kDefaultCornerRadiusMM = 1.0;
constexpr std::int64_t kRunRecordBudget = 2000000;

constexpr const char* kStitchLengthMessage = "A run's stitch length must be more than 0 mm.";
constexpr const char* kPassesMessage = "A run is sewn in 1, 2 or 3 passes.";
constexpr const char* kTieLengthMessage = "A run's tie stitch length must be more than 0 mm.";

void checkParameters(const RunParameters& parameters)
{
    if (!std::isfinite(parameters.stitchLength) || !(parameters.stitchLength > 0))
        throw GenerationError::invalidParameter(kStitchLengthMessage);
    if (parameters.passes < 1 || parameters.passes > 3)
        throw GenerationError::invalidParameter(kPassesMessage);
    if (!std::isfinite(parameters.tieLength) || !(parameters.tieLength > 0))
        throw GenerationError::invalidParameter(kTieLengthMessage);
}

// One traversal of the path: every segment divided into equal stitches no longer than the
// stitch length, every vertex kept, coincident points skipped.
std::vector<FPoint> traverse(const std::vector<FPoint>& path, double stitchLength, std::int64_t budget)
{
    std::vector<FPoint> out;
    out.push_back(path.front());
    for (std::size_t i = 1; i < path.size(); ++i) {
        const FPoint& a = path[i - 1];
        const FPoint& b = path[i];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        if (!(squared > 0))
            continue;
        const double n = std::ceil(std::sqrt(squared) / stitchLength);
        if (!std::isfinite(n) || n >= static_cast<double>(kGenerationStepLimit))
            throw GenerationError::invalidParameter("Spacing would exceed the generation limit");
        const auto r = std::max<std::int64_t>(static_cast<std::int64_t>(n), 1);
        if (static_cast<std::int64_t>(out.size()) + r >= budget)
            throw GenerationError::invalidParameter("Too many run stitches");
        const double steps = static_cast<double>(r);
        for (std::int64_t k = 1; k <= r; ++k) {
            const double f = static_cast<double>(k) / steps;
            out.push_back(FPoint{a.x + dx * f, a.y + dy * f});
        }
    }
    return out;
}

// The point `length` from `anchor` toward `toward`, no further than `toward` itself.
FPoint tiePoint(const FPoint& anchor, const FPoint& toward, double length)
{
    const double dx = toward.x - anchor.x;
    const double dy = toward.y - anchor.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double f = distance > 0 ? std::min(length / distance, 1.0) : 1.0;
    return FPoint{anchor.x + dx * f, anchor.y + dy * f};
}

} // namespace

StitchBlock generateRunStitches(const RunObject& run)
{
    const RunParameters& parameters = run.parameters;
    checkParameters(parameters);
    StitchBlock block(run.base.colorIndex);

    // A curve's flattened points, and the many short segments of a polyline imported as a
    // curve, are not needle points: thinned within the flattening tolerance, the stitches
    // follow the stitch length as they would along the curve itself.
    Polyline source = run.curve ? simplifiedPolyline(run.curve->flattened(kCurveTolerance, kCurveMaxDepth, kCurveMaxPoints),
                                                     kCurveTolerance)
                                : run.path;
    const CornerStyle corner = parameters.corner.value_or(CornerStyle::miter);
    if (run.curve && corner != CornerStyle::miter)
        throw GenerationError::invalidParameter(
            "Use cubic anchor controls for curve corners; run corner treatment applies to polylines");
    Polyline shaped = treatingCorners(source, corner, parameters.cornerRadiusMM.value_or(kDefaultCornerRadiusMM));
    validateStitchableGeometry(shaped.points);
    if (shaped.points.size() < 2)
        return block;
    if (shaped.closed)
        shaped.points.push_back(shaped.points.front());

    const std::int64_t passes = parameters.passes;
    const std::vector<FPoint> traversal = traverse(shaped.points, parameters.stitchLength, kRunRecordBudget / passes);

    std::vector<FPoint> points;
    points.reserve(traversal.size() * static_cast<std::size_t>(passes) + 4);
    points = traversal;
    for (std::int64_t i = 1; i < passes; ++i) {
        // The turning point is not repeated: a return pass starts one point away from it.
        if (i % 2 == 1)
            points.insert(points.end(), traversal.rbegin() + 1, traversal.rend());
        else
            points.insert(points.end(), traversal.begin() + 1, traversal.end());
    }

    if (parameters.tieIn && points.size() >= 2) {
        const FPoint p0 = points[0];
        const FPoint t = tiePoint(p0, points[1], parameters.tieLength);
        if (!(t.quantized() == p0.quantized()))
            points.insert(points.begin() + 1, {t, p0});
    }
    if (parameters.tieOff && points.size() >= 2) {
        const FPoint q = points.back();
        const FPoint t = tiePoint(q, points[points.size() - 2], parameters.tieLength);
        if (!(t.quantized() == q.quantized())) {
            points.push_back(t);
            points.push_back(q);
        }
    }

    // Points apart in millimetres can still round to one machine point: the second would
    // be a zero-length stitch and is left out.
    block.reserve(points.size());
    for (const auto& p : points) {
        const Point q = p.quantized();
        if (!block.isEmpty() && block.stitches().back().point == q)
            continue;
        block.append(Stitch::stitchTo(q));
    }
    return block;
}

} // namespace qm
