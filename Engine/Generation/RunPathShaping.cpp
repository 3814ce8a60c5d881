/*
 * Reshapes point paths before they are divided into stitches. One routine replaces each treated
 * corner by a straight cut or a quadratic curve; the other re-cuts an open path between two
 * arc-length positions, which may lie beyond its ends. Each rejects bad amounts before building a
 * new point list, and neither relies on the other or on shared state.
 */
#include "Engine/Generation/RunPathShaping.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"

namespace qm {

namespace {

constexpr double kMaxCornerSetbackMM = 100;
constexpr std::size_t kMaxCornerVertices = 100000;
constexpr std::size_t kMaxTreatedPoints = 1000000;
// Size of one piece of a rounded corner: pieces = ceil(sqrt(bulge / this)).
constexpr double kRoundedPieceScaleMM = 0.04;
constexpr double kMaxEndpointCompensationMM = 100;
constexpr double kMinCompensatedLengthMM = 0.001;

// Divides by length unchecked, so callers must pass the nonzero distance between from and to.
FPoint along(const FPoint& from, const FPoint& to, double amount, double length)
{
    return FPoint{from.x + (to.x - from.x) * amount / length, from.y + (to.y - from.y) * amount / length};
}

// The point at arc length s of a measured rail, extending straight beyond either end along
// the nearest chord of nonzero length.
FPoint pointAtArcLength(const RailArcLengths& rail, double s)
{
    const auto& points = rail.points;
    const auto& lengths = rail.arcLengths;
    const double total = rail.totalLength;
    if (s < 0) {
        // Skips points that coincide with the start, since their arc length of 0 cannot be a
        // divisor. As s is negative, the chord is followed backwards: s = -2 on a chord from (0,0)
        // to (10,0) gives (-2,0).
        std::size_t i = 1;
        while (i + 1 < points.size() && !(lengths[i] > 0))
            ++i;
        const FPoint& p0 = points.front();
        return FPoint{p0.x + (points[i].x - p0.x) * s / lengths[i], p0.y + (points[i].y - p0.y) * s / lengths[i]};
    }
    if (s > total) {
        // Walks back past duplicates of the last point, so that run is not zero. With total 10, s
        // = 12 and a last chord from (4,0) to (10,0), run is 6 and the result is (12,0).
        std::size_t i = points.size() - 2;
        while (i > 0 && !(lengths[i] < total))
            --i;
        const FPoint& last = points.back();
        const double run = total - lengths[i];
        return FPoint{last.x + (last.x - points[i].x) * (s - total) / run,
                      last.y + (last.y - points[i].y) * (s - total) / run};
    }
    return pointAlongRail(points, lengths, s / total, total);
}

} // namespace

Polyline treatingCorners(const Polyline& path, CornerStyle style, double radiusMM)
{
    if (!std::isfinite(radiusMM) || radiusMM < 0 || radiusMM > kMaxCornerSetbackMM)
        throw GenerationError::invalidParameter("Corner setback must be 0–100 mm");
    validateStitchableGeometry(path.points);
    if (style == CornerStyle::miter || radiusMM == 0 || path.points.size() < 3)
        return path;

    // Equal neighbours would give a side of length zero, by which the setback points are divided.
    std::vector<FPoint> vertices;
    vertices.reserve(path.points.size());
    for (const auto& p : path.points)
        if (vertices.empty() || !(vertices.back() == p))
            vertices.push_back(p);
    // A closed path may repeat its first vertex at the end; the wrap-around below already joins
    // the two.
    if (path.closed && vertices.size() > 1 && vertices.back() == vertices.front())
        vertices.pop_back();
    if (vertices.size() < 3)
        return Polyline{std::move(vertices), path.closed};
    if (vertices.size() > kMaxCornerVertices)
        throw GenerationError::invalidParameter("Too many corner vertices");

    const std::size_t n = vertices.size();
    std::vector<FPoint> out;
    out.reserve(n * 2);
    for (std::size_t m = 0; m < n; ++m) {
        const FPoint& c = vertices[m];
        if (!path.closed && (m == 0 || m == n - 1)) {
            out.push_back(c);
            continue;
        }
        // Adding n before subtracting keeps the unsigned index from wrapping below zero: for m = 0
        // and n = 4 it gives 3.
        const FPoint& prev = vertices[(m + n - 1) % n];
        const FPoint& next = vertices[(m + 1) % n];
        const double lenIn = c.distance(prev);
        const double lenOut = next.distance(c);
        // Half the shorter side is the limit, so cuts from neighbouring corners meet at the
        // midpoint at most. Sides of 10 and 3 with radius 2 give 1.5.
        const double s = std::min(radiusMM, std::min(lenIn, lenOut) / 2);
        if (!(s > 0))
            continue;
        const FPoint a = along(c, prev, s, lenIn);
        const FPoint b = along(c, next, s, lenOut);
        out.push_back(a);
        if (style == CornerStyle::rounded) {
            // The piece count grows with the curve's second difference, a + b - 2c. A right angle
            // with setback 1 has a bulge of about 1.41, so sqrt(1.41 / 0.04) rounds up to 6
            // pieces, with 5 points between a and b.
            const double bulgeX = a.x + b.x - 2 * c.x;
            const double bulgeY = a.y + b.y - 2 * c.y;
            const double bulge = std::sqrt(bulgeX * bulgeX + bulgeY * bulgeY);
            const double pieces = std::ceil(std::sqrt(bulge / kRoundedPieceScaleMM));
            // The setback is at most 100 mm, so a corner has at most about a hundred pieces.
            const auto k = static_cast<std::int64_t>(pieces);
            for (std::int64_t j = 1; j < k; ++j) {
                const double w = static_cast<double>(j) / static_cast<double>(k);
                // Quadratic Bézier weights with the vertex as control point; they sum to 1, as in
                // 0.25, 0.5, 0.25 at the middle.
                const double wa = (1 - w) * (1 - w);
                const double wc = 2 * w * (1 - w);
                const double wb = w * w;
                out.push_back(FPoint{a.x * wa + c.x * wc + b.x * wb, a.y * wa + c.y * wc + b.y * wb});
            }
        }
        out.push_back(b);
        if (out.size() > kMaxTreatedPoints)
            throw GenerationError::invalidParameter("Too many rounded corner points");
    }
    return Polyline{std::move(out), path.closed};
}

Polyline compensatingEndpoints(const Polyline& path, double startMM, double endMM)
{
    if (!std::isfinite(startMM) || !std::isfinite(endMM) || std::fabs(startMM) > kMaxEndpointCompensationMM ||
        std::fabs(endMM) > kMaxEndpointCompensationMM || path.closed)
        throw GenerationError::invalidParameter(
            "Endpoint compensation requires an open path and amounts within ±100 mm");
    const RailArcLengths rail = railArcLengths(path.points);
    const double total = rail.totalLength;
    // Positions are measured from the original start, hence the sign change: on a 10 mm path,
    // start 2 and end -1 give the range -2 to 9.
    const double s0 = -startMM;
    const double s1 = total + endMM;
    // The gap alone is not enough: trimming 12 mm from the start of a 10 mm path and extending its
    // end by 5 leaves 12 to 15, entirely off the path.
    if (!(total > s0) || !(s1 > 0) || !(s1 - s0 >= kMinCompensatedLengthMM))
        throw GenerationError::invalidParameter("Endpoint trimming would remove the whole path");

    std::vector<FPoint> out;
    out.push_back(pointAtArcLength(rail, s0));
    for (std::size_t j = 0; j < rail.points.size(); ++j) {
        const double length = rail.arcLengths[j];
        // The strict bounds leave both ends to the computed points, while an extended path keeps
        // its original end points as inner vertices.
        if (length > s0 && length < s1 && !(rail.points[j] == out.back()))
            out.push_back(rail.points[j]);
    }
    const FPoint end = pointAtArcLength(rail, s1);
    if (!(end == out.back()))
        out.push_back(end);
    validateStitchableGeometry(out);
    return Polyline{std::move(out), false};
}

} // namespace qm
