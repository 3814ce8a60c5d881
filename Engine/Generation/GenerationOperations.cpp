#include "Engine/Generation/GenerationOperations.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

bool withinCoordinateLimit(double value)
{
    return std::isfinite(value) && std::fabs(value * 10) < kGenerationCoordinateLimit;
}

// The machine point of a guarded millimetre point: ×10, rounded half away from zero.
Point machinePoint(double x, double y)
{
    return Point(static_cast<std::int32_t>(std::round(x * 10)), static_cast<std::int32_t>(std::round(y * 10)));
}

} // namespace

void validateStitchableGeometry(const std::vector<FPoint>& points)
{
    for (const auto& p : points)
        if (!withinCoordinateLimit(p.x) || !withinCoordinateLimit(p.y))
            throw GenerationError::invalidParameter("Non-finite or out-of-range geometry");
}

std::int64_t segmentStepCount(double lengthMM, double spacingMM)
{
    static const char* const message = "Spacing would exceed the generation limit";
    if (!std::isfinite(spacingMM) || !(spacingMM > 0))
        throw GenerationError::invalidParameter(message);
    const double n = std::ceil(lengthMM / spacingMM);
    // A NaN length gives a NaN count, which fails the comparison too.
    if (!(n >= 0 && n < static_cast<double>(kGenerationStepLimit)))
        throw GenerationError::invalidParameter(message);
    return std::max<std::int64_t>(static_cast<std::int64_t>(n), 1);
}

void appendRunStitches(const std::vector<FPoint>& points, StitchBlock& block, double stitchLengthMM)
{
    validateStitchableGeometry(points);
    if (points.empty())
        return;
    const FPoint& first = points.front();
    const Point start = machinePoint(first.x, first.y);
    if (!block.isEmpty())
        block.append(Stitch::jumpTo(start));
    block.append(Stitch::stitchTo(start));
    // A needle point that rounds to the one before it would be a zero-length stitch: it is
    // left out.
    Point last = start;
    // The limit counts every step laid out, left out or not, so that it bounds the work.
    auto requested = static_cast<std::int64_t>(block.stitches().size());
    for (std::size_t k = 1; k < points.size(); ++k) {
        const FPoint& a = points[k - 1];
        const FPoint& b = points[k];
        const std::int64_t n = segmentStepCount(a.distance(b), stitchLengthMM);
        if (requested + n > kGeneratedRecordLimit)
            throw GenerationError::invalidParameter("Too many generated stitches");
        requested += n;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double steps = static_cast<double>(n);
        for (std::int64_t i = 1; i <= n; ++i) {
            const double step = static_cast<double>(i);
            // The last step lands on the segment's end itself: its interpolation may round to
            // the machine point beside it, a tenth of a millimetre off where the next run
            // starts at that end.
            const Point p = i == n ? machinePoint(b.x, b.y) : machinePoint(a.x + dx * step / steps, a.y + dy * step / steps);
            if (p == last)
                continue;
            block.append(Stitch::stitchTo(p));
            last = p;
        }
    }
}

RailArcLengths railArcLengths(const std::vector<FPoint>& points)
{
    validateStitchableGeometry(points);
    if (points.size() < 2)
        throw GenerationError::invalidParameter("A rail needs at least two points");
    RailArcLengths rail;
    rail.points = points;
    rail.arcLengths.reserve(points.size());
    rail.arcLengths.push_back(0);
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += points[i - 1].distance(points[i]);
        rail.arcLengths.push_back(total);
    }
    if (!std::isfinite(total) || !(total > 0))
        throw GenerationError::invalidParameter("A rail must have nonzero length");
    rail.totalLength = total;
    return rail;
}

namespace {

// The rail's point at length `t` along it, on the segment from point `lo` to the next.
FPoint pointOnRailSegment(const std::vector<FPoint>& points, const std::vector<double>& arcLengths, double t,
                          std::size_t lo)
{
    const std::size_t hi = lo + 1;
    const double segment = arcLengths[hi] - arcLengths[lo];
    const double local = segment > 0 ? (t - arcLengths[lo]) / segment : 0.0;
    const FPoint& a = points[lo];
    const FPoint& b = points[hi];
    return FPoint{a.x + (b.x - a.x) * local, a.y + (b.y - a.y) * local};
}

// The point of a rail too short to walk along (none, one point, or lengths that do not match
// its points), or nothing.
std::optional<FPoint> degenerateRailPoint(const std::vector<FPoint>& points, const std::vector<double>& arcLengths)
{
    if (points.empty())
        return FPoint{0, 0};
    if (points.size() == 1 || arcLengths.size() != points.size())
        return points.front();
    return std::nullopt;
}

// How far along a rail `fraction` of it lies, clamped to the rail.
double lengthAlongRail(double fraction, double totalLength)
{
    return (std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0)) * totalLength;
}

} // namespace

FPoint pointAlongRail(const std::vector<FPoint>& points, const std::vector<double>& arcLengths, double fraction,
                      double totalLength)
{
    if (const auto point = degenerateRailPoint(points, arcLengths))
        return *point;
    const double t = lengthAlongRail(fraction, totalLength);
    std::size_t lo = 0;
    std::size_t hi = points.size() - 1;
    if (points.size() >= 3) {
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (t >= arcLengths[mid])
                lo = mid;
            else
                hi = mid;
        }
    }
    return pointOnRailSegment(points, arcLengths, t, lo);
}

FPoint pointAlongRail(const std::vector<FPoint>& points, const std::vector<double>& arcLengths, double fraction,
                      double totalLength, std::size_t& segment)
{
    if (const auto point = degenerateRailPoint(points, arcLengths))
        return *point;
    const double t = lengthAlongRail(fraction, totalLength);
    // (The last segment starting at or before `t`, as the search above finds it.)
    while (segment + 2 < points.size() && t >= arcLengths[segment + 1])
        ++segment;
    return pointOnRailSegment(points, arcLengths, t, segment);
}

} // namespace qm
