/*
 * Measures how far one block's needle points stray from another block's sewn path, and judges the
 * result. The reference stitches become segments filed in a hash grid, which has to be complete
 * before the measured block's records are walked against it. The sorted distances then yield a
 * 95th percentile and a maximum, which the limit check and the fit score take as input.
 */
#include "Engine/Recovery/PathDeviation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Geometry/FPoint.h"

namespace qm::recovery {

namespace {

struct Segment {
    FPoint a;
    FPoint b;
};

// Cells are 2 mm wide. Flooring keeps the cells on both sides of zero apart: -0.5 mm gives -1,
// where a plain cast would give 0.
std::int64_t cellIndex(double value)
{
    return static_cast<std::int64_t>(std::floor(value * 0.5));
}

// Each index passes through 32 unsigned bits, so a negative y cannot sign-extend over the half
// that holds x.
std::int64_t cellKey(std::int64_t x, std::int64_t y)
{
    const auto upper = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32;
    const auto lower = static_cast<std::uint64_t>(static_cast<std::uint32_t>(y));
    return static_cast<std::int64_t>(upper | lower);
}

double distanceToSegment(const FPoint& q, const Segment& s)
{
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // Both ends coincide, so the division below would yield no usable number.
    if (!(lengthSquared > 0)) {
        return q.distance(s.a);
    }
    // The clamp keeps the nearest point on the segment: from (0,0) to (4,0), a query at (6,0)
    // gives 1.5, cut to 1, and a distance of 2.
    const double t = std::clamp(((q.x - s.a.x) * dx + (q.y - s.a.y) * dy) / lengthSquared, 0.0, 1.0);
    return q.distance(FPoint{s.a.x + t * dx, s.a.y + t * dy});
}

FPoint mm(const Point& p)
{
    return FPoint{p.x / 10.0, p.y / 10.0};
}

} // namespace

std::optional<std::pair<double, double>> pathDeviation(const StitchBlock& reference, const StitchBlock& measured,
                                                       bool samplingBetweenNeedles)
{
    std::vector<Segment> segments;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid;
    std::optional<FPoint> previous;
    for (const Stitch& record : reference.stitches()) {
        if (record.kind == Stitch::Kind::jump) {
            previous = mm(record.point);
        } else if (record.kind == Stitch::Kind::stitch) {
            const FPoint p = mm(record.point);
            if (previous) {
                const Segment segment{*previous, p};
                const std::int64_t x0 = cellIndex(std::min(segment.a.x, segment.b.x));
                const std::int64_t x1 = cellIndex(std::max(segment.a.x, segment.b.x));
                const std::int64_t y0 = cellIndex(std::min(segment.a.y, segment.b.y));
                const std::int64_t y1 = cellIndex(std::max(segment.a.y, segment.b.y));
                // A segment is filed in every cell of its bounding box, so a long diagonal is
                // costly: from (0,0) to (40,40) it would take 21 × 21 = 441 cells and end the
                // measurement.
                if ((x1 - x0 + 1) * (y1 - y0 + 1) > 400) {
                    return std::nullopt;
                }
                const auto index = static_cast<std::uint32_t>(segments.size());
                segments.push_back(segment);
                for (std::int64_t x = x0; x <= x1; ++x) {
                    for (std::int64_t y = y0; y <= y1; ++y) {
                        grid[cellKey(x, y)].push_back(index);
                    }
                }
            }
            previous = p;
        }
    }

    constexpr std::size_t pointLimit = 2'000'000;
    std::vector<double> distances;
    auto measure = [&](const FPoint& q) {
        const std::int64_t cx = cellIndex(q.x);
        const std::int64_t cy = cellIndex(q.y);
        double best = std::numeric_limits<double>::infinity();
        // A segment within 2 mm of the point has its nearest spot in one of these nine cells, so
        // distances up to that size are exact. Larger ones may be overstated, which cannot turn a
        // miss of the 1.0 mm limit into a pass.
        for (std::int64_t x = cx - 1; x <= cx + 1; ++x) {
            for (std::int64_t y = cy - 1; y <= cy + 1; ++y) {
                const auto found = grid.find(cellKey(x, y));
                if (found == grid.end()) {
                    continue;
                }
                for (std::uint32_t index : found->second) {
                    best = std::min(best, distanceToSegment(q, segments[index]));
                }
            }
        }
        distances.push_back(std::isfinite(best) ? best : 10.0);
    };

    std::optional<FPoint> last;
    for (const Stitch& record : measured.stitches()) {
        reportWork(1);
        if (isCancelled()) {
            return std::nullopt;
        }
        switch (record.kind) {
        case Stitch::Kind::stitch: {
            const FPoint p = mm(record.point);
            if (samplingBetweenNeedles && last) {
                const double step = last->distance(p);
                // Tested before the cast below, since converting a non-finite number to an integer
                // is undefined.
                if (!std::isfinite(step) || step > 100.0) {
                    return std::nullopt;
                }
                // A step of 1.2 mm gives n = 3, with samples at 0, 0.4 and 0.8 mm; the end point
                // is measured after the loop. Sample 0 is the only measurement a jump's landing
                // point gets.
                const auto n = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(2.0 * step)));
                if (distances.size() + n + 1 > pointLimit) {
                    return std::nullopt;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double f = static_cast<double>(k) / static_cast<double>(n);
                    measure(FPoint{last->x + (p.x - last->x) * f, last->y + (p.y - last->y) * f});
                }
            }
            if (distances.size() + 1 > pointLimit) {
                return std::nullopt;
            }
            measure(p);
            last = p;
            break;
        }
        case Stitch::Kind::jump:
            last = mm(record.point);
            break;
        default:
            // The path is broken here, so no samples are laid until a stitch or jump sets a new
            // start.
            last.reset();
            break;
        }
    }
    if (distances.empty()) {
        return std::nullopt;
    }
    std::sort(distances.begin(), distances.end());
    const std::size_t n = distances.size();
    // For 50 distances this is index 47. With 20 or fewer it is the last index, so both returned
    // values are the maximum.
    const std::size_t index = std::min(n - 1, static_cast<std::size_t>(static_cast<double>(n) * 0.95));
    return std::make_pair(distances[index], distances.back());
}

// A measurement that could not be made counts as outside the limits.
bool deviationWithinLimits(const std::optional<std::pair<double, double>>& deviation)
{
    return deviation && deviation->first <= 0.4 && deviation->second <= 1.0;
}

// An original count of 100 admits 60 to 160. Zero is raised to 1, which avoids dividing by zero.
bool stitchCountWithinLimits(std::int64_t regenerated, std::int64_t original)
{
    const double ratio = static_cast<double>(regenerated) / static_cast<double>(std::max<std::int64_t>(original, 1));
    return ratio >= 0.6 && ratio <= 1.6;
}

// A p95 of 0.2 mm caps the score at 0.75, and the limit of 0.4 mm caps it at 0.5; the detector's
// score is never raised.
double verifiedFitScore(double detectorScore, double p95)
{
    return std::min(detectorScore, std::max(0.5, 1.0 - p95 / 0.8));
}

} // namespace qm::recovery
