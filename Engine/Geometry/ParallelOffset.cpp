/*
 * Builds a one-sided offset of an open polyline in two stages. The first shifts each source
 * segment sideways by the distance and links the shifted segments at the corners into one raw
 * point list, which may loop or run too close to the source. The second indexes the source
 * segments in a grid, walks the raw list and cuts out the stretches nearer to the source than a
 * margin just under the distance, so what remains may be several open pieces. Input is checked
 * before any geometry is built, and failures leave as exceptions.
 */
#include "Engine/Geometry/ParallelOffset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

namespace qm {

namespace {

using Failure = ParallelOffset::Failure;

constexpr double kMaxDistanceMM = 1000.0;
constexpr double kMinMiterLimit = 1.0;
constexpr double kMaxMiterLimit = 100.0;
constexpr std::size_t kMaxInputPoints = 2048;
constexpr double kMaxCoordinateMM = 1000000.0;
constexpr double kDuplicateTolerance = 1e-12;
// Compared with the cross product of two unit directions, which is the sine of the turn, so it
// does not depend on segment length.
constexpr double kCollinearTolerance = 1e-12;
constexpr std::size_t kMaxRawPoints = 20000;
constexpr double kArcChordDeviationMM = 0.01;
constexpr double kMinArcStep = 0.001;
// Takes precedence over kArcChordDeviationMM. A quarter turn at d = 1000 would need 176 pieces for
// a deviation of 0.01 but gets 64, which leaves about 0.075.
constexpr int kMaxArcPieces = 64;
constexpr double kMinArcSweep = 1e-9;
constexpr int kBisectionSteps = 50;
constexpr double kMinPieceLength = 1e-9;
// A raw segment shorter than this is too short to dip anywhere its end points do not.
constexpr double kMinDipTestLength = 1e-9;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

[[noreturn]] void fail(Failure::Case errorCase)
{
    throw Failure(errorCase);
}

FPoint add(const FPoint& a, const FPoint& b) { return {a.x + b.x, a.y + b.y}; }
FPoint sub(const FPoint& a, const FPoint& b) { return {a.x - b.x, a.y - b.y}; }
FPoint scaled(const FPoint& a, double s) { return {a.x * s, a.y * s}; }
double dot(const FPoint& a, const FPoint& b) { return a.x * b.x + a.y * b.y; }
// Positive when b points to the (-y, x) side of a, the side this code calls left: (1, 0) and (0,
// 1) give 1. The corner code relies on this sign to tell inner from outer bends.
double cross(const FPoint& a, const FPoint& b) { return a.x * b.y - a.y * b.x; }

double distanceToSegment(const FPoint& p, const FPoint& a, const FPoint& b)
{
    const FPoint ab = sub(b, a);
    const double lengthSquared = dot(ab, ab);
    // The projection is clamped to the segment, so beyond an end the distance is measured to that
    // end point. A zero-length segment takes t = 0 and measures to a.
    double t = lengthSquared > 0 ? dot(sub(p, a), ab) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const FPoint foot = add(a, scaled(ab, t));
    return std::hypot(p.x - foot.x, p.y - foot.y);
}

// A raw offset point and, for the segment that arrives at it, the source vertex of the
// outer-corner join that drew it (-1 for every other segment). A join rounds or bevels
// the corner on purpose, so its segments are not cut against the two source segments that
// meet at that vertex.
struct RawPoint {
    FPoint point;
    std::ptrdiff_t joinVertex = -1;
};

class RawOffset {
public:
    void append(const FPoint& p, std::ptrdiff_t joinVertex = -1)
    {
        // The negated test also drops a point whose distance is NaN. A dropped point loses its
        // joinVertex too, which is harmless to the list because no segment arrives at it.
        if (!points_.empty() && !(points_.back().point.distance(p) > kDuplicateTolerance))
            return;
        points_.push_back(RawPoint{p, joinVertex});
    }
    // Called after each corner rather than each point. One corner adds at most 65 points (e, 63
    // arc points and o), so the list overshoots the limit by no more than that before the failure.
    void checkLimit() const
    {
        if (points_.size() > kMaxRawPoints)
            fail(Failure::Case::outputLimit);
    }
    const std::vector<RawPoint>& points() const { return points_; }

private:
    std::vector<RawPoint> points_;
};

// Points of a round join about `centre` from `from` to `to` (both excluded), radius d.
void appendArc(RawOffset& raw, const FPoint& centre, const FPoint& from, const FPoint& to, double d,
               std::ptrdiff_t vertex)
{
    const double a0 = std::atan2(from.y - centre.y, from.x - centre.x);
    double sweep = std::atan2(to.y - centre.y, to.x - centre.x) - a0;
    // Brings the difference of the two angles into -pi to pi, so the arc takes the short way
    // round. From 170 to -170 degrees the raw difference is -340, which becomes +20.
    while (sweep > std::numbers::pi)
        sweep -= 2 * std::numbers::pi;
    while (sweep < -std::numbers::pi)
        sweep += 2 * std::numbers::pi;
    if (!std::isfinite(sweep) || !(std::fabs(sweep) > kMinArcSweep))
        return;
    // A chord spanning the angle step sags d * (1 - cos(step / 2)) below its arc; solving for the
    // permitted sag gives the step. For d = 10, x is 0.999 and the step about 0.0894 rad, so a
    // quarter turn takes 18 pieces. The clamp keeps acos in its domain when d is smaller than half
    // the deviation.
    const double x = std::clamp(1.0 - kArcChordDeviationMM / d, -1.0, 1.0);
    double step = 2 * std::acos(x);
    if (step <= kMinArcStep)
        step = kMinArcStep;
    double pieces = std::ceil(std::fabs(sweep) / step);
    if (!(pieces > 1))
        return;
    const int n = pieces > kMaxArcPieces ? kMaxArcPieces : static_cast<int>(pieces);
    // Runs from 1 to n - 1 because the caller appends both arc ends itself.
    for (int j = 1; j < n; ++j) {
        const double a = a0 + sweep * j / n;
        raw.append(FPoint{centre.x + d * std::cos(a), centre.y + d * std::sin(a)}, vertex);
    }
}

// Decides which points lie closer to the source than the trimming margin. Source segments
// are indexed in a uniform grid by their bounding boxes grown by the margin, so a query
// looks only at the segments whose box covers its cell; a segment whose box would cover
// too many cells is checked by every query instead.
class SourceBand {
public:
    // Keeps a reference to `source`, so that vector must outlive the band and stay unchanged. It
    // needs at least one point, since segmentCount() subtracts one from an unsigned size.
    SourceBand(const std::vector<FPoint>& source, double margin) : source_(source), margin_(margin)
    {
        double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
        for (const auto& p : source_) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        minX_ = minX - margin_;
        minY_ = minY - margin_;
        maxX_ = maxX + margin_;
        maxY_ = maxY + margin_;
        // A cell is no smaller than the margin or 1/128 of the larger extent, which bounds each
        // axis at 129 cells. A grown box of 1280 by 20 with margin 5 gives cells of 10 and a grid
        // of 129 by 3. cellIndex divides by cell_, and cellRange needs nx_ and ny_, so the three
        // are set in this order before any segment is placed.
        cell_ = std::max({(maxX_ - minX_) / kGridCells, (maxY_ - minY_) / kGridCells, margin_});
        if (!(cell_ > 0) || !std::isfinite(cell_))
            cell_ = 1;
        nx_ = cellIndex(maxX_, minX_, kGridCells) + 1;
        ny_ = cellIndex(maxY_, minY_, kGridCells) + 1;
        cells_.resize(static_cast<std::size_t>(nx_ * ny_));
        for (std::size_t k = 0; k < segmentCount(); ++k) {
            const auto [x0, y0, x1, y1] = cellRange(source_[k], source_[k + 1]);
            // Limits how many lists one segment is copied into. A box of 20 by 20 cells is 400 and
            // goes to wide_, while 100 by 2 is 200 and stays in the grid. A segment is in one
            // place or the other, not both.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerSegment) {
                wide_.push_back(k);
                continue;
            }
            for (std::ptrdiff_t y = y0; y <= y1; ++y)
                for (std::ptrdiff_t x = x0; x <= x1; ++x)
                    cells_[static_cast<std::size_t>(y * nx_ + x)].push_back(k);
        }
        stamps_.assign(segmentCount(), 0);
    }

    std::size_t segmentCount() const { return source_.size() - 1; }

    // True when p is closer than the margin to a source segment other than the two that
    // meet at `exemptVertex` (none when it is negative).
    bool inside(const FPoint& p, std::ptrdiff_t exemptVertex = -1) const
    {
        // Beyond the grown bounds no segment can be within the margin. Written as a negated
        // conjunction so that a NaN coordinate also ends here instead of reaching the cell lookup.
        if (!(p.x >= minX_ && p.x <= maxX_ && p.y >= minY_ && p.y <= maxY_))
            return false;
        // The comparison is strict, so a point at exactly the margin counts as outside.
        auto close = [&](std::size_t k) {
            return !isExempt(k, exemptVertex) && distanceToSegment(p, source_[k], source_[k + 1]) < margin_;
        };
        const auto x = cellIndex(p.x, minX_, nx_ - 1);
        const auto y = cellIndex(p.y, minY_, ny_ - 1);
        // One cell is enough: boxes were grown by the margin before being entered, so a segment
        // close to p is listed in p's own cell or in wide_.
        for (std::size_t k : cells_[static_cast<std::size_t>(y * nx_ + x)])
            if (close(k))
                return true;
        for (std::size_t k : wide_)
            if (close(k))
                return true;
        return false;
    }

    // Parameter intervals of the segment p + t (q - p), t in [0, 1], where it passes closer
    // than the margin to some source segment, sorted and merged. The band around one source
    // segment is convex, so each segment contributes a single interval.
    std::vector<std::pair<double, double>> closeIntervals(const FPoint& p, const FPoint& q,
                                                          std::ptrdiff_t exemptVertex) const
    {
        std::vector<std::pair<double, double>> intervals;
        const double minX = std::min(p.x, q.x) - margin_, maxX = std::max(p.x, q.x) + margin_;
        const double minY = std::min(p.y, q.y) - margin_, maxY = std::max(p.y, q.y) + margin_;
        auto consider = [&](std::size_t k) {
            if (isExempt(k, exemptVertex))
                return;
            const FPoint& a = source_[k];
            const FPoint& b = source_[k + 1];
            if (std::max(a.x, b.x) < minX || std::min(a.x, b.x) > maxX || std::max(a.y, b.y) < minY ||
                std::min(a.y, b.y) > maxY)
                return;
            if (auto interval = capsuleInterval(p, q, a, b))
                intervals.push_back(*interval);
        };
        if (maxX < minX_ || minX > maxX_ || maxY < minY_ || minY > maxY_)
            return {};
        const auto [x0, y0, x1, y1] = cellRange(p, q);
        // A query box this large tests every segment directly. That loop already covers the wide
        // ones, so wide_ is visited only in the other branch.
        if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerSegment) {
            for (std::size_t k = 0; k < segmentCount(); ++k)
                consider(k);
        } else {
            // A new stamp makes all marks from earlier queries stale without clearing the vector,
            // and a segment listed in several cells is considered once. This changes mutable
            // members inside a const method, so two threads must not query the same band at once.
            ++stamp_;
            for (std::ptrdiff_t y = y0; y <= y1; ++y)
                for (std::ptrdiff_t x = x0; x <= x1; ++x)
                    for (std::size_t k : cells_[static_cast<std::size_t>(y * nx_ + x)])
                        if (stamps_[k] != stamp_) {
                            stamps_[k] = stamp_;
                            consider(k);
                        }
            for (std::size_t k : wide_)
                consider(k);
        }
        // Merging compares only with the last merged interval, which works because the starts are
        // in ascending order. (0.1, 0.4), (0.3, 0.6) and (0.8, 0.9) become (0.1, 0.6) and (0.8,
        // 0.9).
        std::sort(intervals.begin(), intervals.end());
        std::vector<std::pair<double, double>> merged;
        for (const auto& interval : intervals) {
            if (!merged.empty() && interval.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, interval.second);
            else
                merged.push_back(interval);
        }
        return merged;
    }

private:
    static constexpr double kGridCells = 128;
    static constexpr std::ptrdiff_t kMaxCellsPerSegment = 256;

    std::ptrdiff_t cellIndex(double value, double origin, double last) const
    {
        const double index = std::floor((value - origin) / cell_);
        return static_cast<std::ptrdiff_t>(std::clamp(index, 0.0, last));
    }

    // The cells covered by the box of segment ab grown by the margin, clamped to the grid.
    std::array<std::ptrdiff_t, 4> cellRange(const FPoint& a, const FPoint& b) const
    {
        const auto lastX = static_cast<double>(nx_ - 1);
        const auto lastY = static_cast<double>(ny_ - 1);
        return {cellIndex(std::min(a.x, b.x) - margin_, minX_, lastX),
                cellIndex(std::min(a.y, b.y) - margin_, minY_, lastY),
                cellIndex(std::max(a.x, b.x) + margin_, minX_, lastX),
                cellIndex(std::max(a.y, b.y) + margin_, minY_, lastY)};
    }

    static bool isExempt(std::size_t segment, std::ptrdiff_t vertex)
    {
        // Segment k runs from source point k to k + 1, so vertex 3 is shared by segments 2 and 3.
        // Join vertices start at 1, and stopping lower values here keeps v - 1 from wrapping.
        if (vertex < 1)
            return false;
        const auto v = static_cast<std::size_t>(vertex);
        return segment == v - 1 || segment == v;
    }

    // Where the line p + t v lies strictly between lo and hi for the linear value c0 + c1 t.
    static std::optional<std::pair<double, double>> linearRange(double c0, double c1, double lo, double hi)
    {
        // The value does not change along the line, so either the whole line qualifies or none of
        // it does. Otherwise the two bounds are solved for t and swapped when c1 is negative: c0 =
        // 10, c1 = -5 with bounds 0 and 5 gives t from 1 to 2.
        if (c1 == 0) {
            if (c0 > lo && c0 < hi)
                return std::pair{-kInfinity, kInfinity};
            return std::nullopt;
        }
        double t1 = (lo - c0) / c1;
        double t2 = (hi - c0) / c1;
        if (t1 > t2)
            std::swap(t1, t2);
        return std::pair{t1, t2};
    }

    // The points within the margin of segment ab form two disks and a rectangle between them. The
    // interval is the hull of the line's overlap with each of the three, which equals their union
    // because the combined shape is convex.
    std::optional<std::pair<double, double>> capsuleInterval(const FPoint& p, const FPoint& q, const FPoint& a,
                                                             const FPoint& b) const
    {
        const FPoint v = sub(q, p);
        const double vv = dot(v, v);
        double lo = kInfinity;
        double hi = -kInfinity;
        // Drops empty ranges, which arise when the line crosses the strip's two directions at
        // separate times.
        auto include = [&](double t1, double t2) {
            if (std::isnan(t1) || std::isnan(t2) || !(t1 < t2))
                return;
            lo = std::min(lo, t1);
            hi = std::max(hi, t2);
        };
        // The two end disks.
        for (const FPoint& centre : {a, b}) {
            const FPoint w = sub(p, centre);
            const double half = dot(v, w);
            const double c = dot(w, w) - margin_ * margin_;
            // Solves |w + t v| = margin as a quadratic in t. With p = (0, 0), q = (10, 0), centre
            // (5, 0) and margin 1, half is -50, c is 24 and the root is 10, giving t from 0.4 to
            // 0.6. When p equals q the discriminant is 0, so there is no division by vv = 0.
            const double discriminant = half * half - vv * c;
            if (discriminant > 0) {
                const double root = std::sqrt(discriminant);
                include((-half - root) / vv, (-half + root) / vv);
            }
        }
        // The strip along the segment.
        const FPoint ab = sub(b, a);
        const double length = std::sqrt(dot(ab, ab));
        if (length > 0) {
            const FPoint u = scaled(ab, 1.0 / length);
            const FPoint w = sub(p, a);
            const auto along = linearRange(dot(w, u), dot(v, u), 0.0, length);
            const auto across = linearRange(cross(u, w), cross(u, v), -margin_, margin_);
            if (along && across)
                include(std::max(along->first, across->first), std::min(along->second, across->second));
        }
        // If nothing was included, lo is still +infinity and hi -infinity, and the test below
        // rejects that as well as overlaps lying wholly outside the segment.
        lo = std::max(lo, 0.0);
        hi = std::min(hi, 1.0);
        if (!(lo < hi))
            return std::nullopt;
        return std::pair{lo, hi};
    }

    const std::vector<FPoint>& source_;
    double margin_;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    double cell_ = 1;
    std::ptrdiff_t nx_ = 1, ny_ = 1;
    std::vector<std::vector<std::size_t>> cells_;
    std::vector<std::size_t> wide_;
    // Marks segments already considered by the current interval query.
    mutable std::vector<std::uint64_t> stamps_;
    mutable std::uint64_t stamp_ = 0;
};

double pieceLength(const std::vector<FPoint>& points)
{
    double length = 0;
    for (std::size_t k = 1; k < points.size(); ++k)
        length += points[k - 1].distance(points[k]);
    return length;
}

// Cuts the raw offset wherever it comes closer to the source than the margin. Crossings are
// found by bisection and placed at the last parameter known to lie outside.
std::vector<Polyline> trimmed(const std::vector<RawPoint>& raw, const SourceBand& band)
{
    std::vector<Polyline> pieces;
    std::vector<FPoint> current;
    auto finish = [&] {
        // Drops single points and slivers. The clear() afterwards also returns the moved-from
        // vector to a known empty state before it is reused.
        if (current.size() >= 2 && pieceLength(current) > kMinPieceLength)
            pieces.push_back(Polyline{std::move(current), false});
        current.clear();
    };

    std::vector<bool> inside(raw.size());
    // Vertices are tested without an exemption. The points of an outer join lie at the full
    // distance from their source vertex; it is the chords between them that dip nearer.
    for (std::size_t k = 0; k < raw.size(); ++k)
        inside[k] = band.inside(raw[k].point);
    if (!raw.empty() && !inside[0])
        current.push_back(raw[0].point);

    for (std::size_t k = 0; k + 1 < raw.size(); ++k) {
        const FPoint& p = raw[k].point;
        const FPoint& q = raw[k + 1].point;
        const std::ptrdiff_t exempt = raw[k + 1].joinVertex;
        const FPoint v = sub(q, p);
        auto at = [&](double t) { return FPoint{p.x + v.x * t, p.y + v.y * t}; };
        // The outside parameter comes first, whichever end of the segment it is on. Fifty halvings
        // shrink the bracket by about 1e-15, and returning outsideT puts the cut on the side that
        // is kept.
        auto crossing = [&](double outsideT, double insideT) {
            for (int step = 0; step < kBisectionSteps; ++step) {
                const double mid = (outsideT + insideT) / 2;
                if (band.inside(at(mid), exempt))
                    insideT = mid;
                else
                    outsideT = mid;
            }
            return at(outsideT);
        };

        // Known states along the segment: its ends, the middle of every close interval and
        // of every gap between them. A segment whose ends are both outside may still pass
        // close to the source in between.
        std::vector<std::pair<double, bool>> states{{0.0, inside[k]}};
        if (std::sqrt(dot(v, v)) > kMinDipTestLength) {
            const auto intervals = band.closeIntervals(p, q, exempt);
            double gapStart = 0.0;
            // The intervals only choose where to sample; band.inside decides each state, so
            // sampling and bisection follow the same test. One interval (0.2, 0.4) yields samples
            // at 0, 0.1, 0.3, 0.7 and 1.
            for (const auto& [lo, hi] : intervals) {
                if (lo > gapStart) {
                    const double g = (gapStart + lo) / 2;
                    states.emplace_back(g, band.inside(at(g), exempt));
                }
                const double m = (lo + hi) / 2;
                states.emplace_back(m, band.inside(at(m), exempt));
                gapStart = hi;
            }
            if (!intervals.empty() && gapStart < 1.0) {
                const double g = (gapStart + 1.0) / 2;
                states.emplace_back(g, band.inside(at(g), exempt));
            }
        }
        states.emplace_back(1.0, inside[k + 1]);

        std::size_t changeCount = 0;
        for (std::size_t s = 1; s < states.size(); ++s)
            changeCount += states[s].second != states[s - 1].second ? 1 : 0;

        if (changeCount == 1 && inside[k] != inside[k + 1]) {
            // One crossing: bisect across the whole segment.
            if (inside[k + 1]) {
                current.push_back(crossing(0.0, 1.0));
                finish();
            } else {
                current.clear();
                current.push_back(crossing(1.0, 0.0));
            }
        } else if (changeCount > 0) {
            // Each change between neighbouring samples brackets one cut. If only the sample at 0.3
            // is inside, the piece ends at a cut between 0.1 and 0.3, and a new one starts at a
            // cut between 0.3 and 0.7.
            for (std::size_t s = 1; s < states.size(); ++s) {
                const auto [t0, in0] = states[s - 1];
                const auto [t1, in1] = states[s];
                if (in0 == in1)
                    continue;
                if (in1) {
                    current.push_back(crossing(t0, t1));
                    finish();
                } else {
                    current.clear();
                    current.push_back(crossing(t1, t0));
                }
            }
        }
        if (!inside[k + 1])
            current.push_back(q);
    }
    finish();
    return pieces;
}

} // namespace

// The numbers in these texts are written by hand, so they must be changed together with
// kMaxDistanceMM, kMaxInputPoints and kMaxRawPoints.
std::optional<std::string> ParallelOffset::Failure::errorDescription() const
{
    switch (case_) {
    case Case::invalidInput:
        return "the distance must be above 0 and at most 1,000 mm, on a path of at most 2,048 points";
    case Case::closedPathUnsupported: return "a closed path has an inside and an outside, not two sides";
    case Case::outputLimit: return "the offset would need more than 20,000 points";
    }
    return std::nullopt;
}

std::string ParallelOffset::Failure::caseText() const
{
    switch (case_) {
    case Case::invalidInput: return "invalidInput";
    case Case::closedPathUnsupported: return "closedPathUnsupported";
    case Case::outputLimit: return "outputLimit";
    }
    return {};
}

std::vector<Polyline> ParallelOffset::offset(const Polyline& path, double distanceMM, Side side,
                                             PolygonGeometry::Join join, double miterLimit)
{
    if (path.closed)
        fail(Failure::Case::closedPathUnsupported);
    const double d = distanceMM;
    // The miter limit is checked for every join kind because inner corners use it whatever `join`
    // is. The negated d > 0 rejects zero as well as negatives.
    if (!std::isfinite(d) || !(d > 0) || d > kMaxDistanceMM || !std::isfinite(miterLimit) ||
        miterLimit < kMinMiterLimit || miterLimit > kMaxMiterLimit)
        fail(Failure::Case::invalidInput);
    if (path.points.size() > kMaxInputPoints)
        fail(Failure::Case::invalidInput);
    for (const auto& p : path.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaxCoordinateMM ||
            std::fabs(p.y) > kMaxCoordinateMM)
            fail(Failure::Case::invalidInput);

    // Removes repeated points so that each remaining segment has a direction. The count is tested
    // again afterwards, since a path of identical points shrinks to one.
    std::vector<FPoint> s;
    s.reserve(path.points.size());
    for (const auto& p : path.points)
        if (s.empty() || s.back().distance(p) > kDuplicateTolerance)
            s.push_back(p);
    if (s.size() < 2)
        fail(Failure::Case::invalidInput);

    const std::size_t m = s.size() - 1;
    const double g = side == Side::left ? 1.0 : -1.0;
    // All three are indexed by segment: entry k belongs to the segment from s[k] to s[k + 1].
    // Corner i therefore joins offsetEnd[i - 1] to offsetStart[i].
    std::vector<FPoint> dir(m), offsetStart(m), offsetEnd(m);
    for (std::size_t k = 0; k < m; ++k) {
        const FPoint delta = sub(s[k + 1], s[k]);
        const double lengthSquared = dot(delta, delta);
        if (!(lengthSquared > 0))
            fail(Failure::Case::invalidInput);
        const double length = std::sqrt(lengthSquared);
        dir[k] = FPoint{delta.x / length, delta.y / length};
        const FPoint normal = side == Side::left ? FPoint{-dir[k].y, dir[k].x} : FPoint{dir[k].y, -dir[k].x};
        offsetStart[k] = add(s[k], scaled(normal, d));
        offsetEnd[k] = add(s[k + 1], scaled(normal, d));
    }

    RawOffset raw;
    raw.append(offsetStart[0]);
    for (std::size_t i = 1; i < m; ++i) {
        const FPoint& before = dir[i - 1];
        const FPoint& after = dir[i];
        const FPoint& e = offsetEnd[i - 1];
        const FPoint& o = offsetStart[i];
        const double turn = cross(before, after);
        const auto vertex = static_cast<std::ptrdiff_t>(i);
        // Intersects the two shifted lines, going t along `before` from e. For a path east then
        // north with its corner at (10, 0), d = 1 and the left side, e is (10, 1), o is (9, 0), t
        // is -1 and the miter is (9, 1). That is 1.41 from the corner, within a limit of 4. Past
        // the limit, e and o are joined directly.
        auto miterOrBevel = [&](std::ptrdiff_t bevelVertex) {
            const FPoint oe = sub(o, e);
            const double t = (oe.x * after.y - oe.y * after.x) / turn;
            const FPoint miter = add(e, scaled(before, t));
            if (std::isfinite(miter.x) && std::isfinite(miter.y) && miter.distance(s[i]) <= d * miterLimit) {
                raw.append(miter);
            } else {
                raw.append(e);
                raw.append(o, bevelVertex);
            }
        };
        // Must come before the other cases because miterOrBevel divides by `turn`. Where the path
        // runs straight on, e and o coincide and one point serves for both.
        if (std::fabs(turn) <= kCollinearTolerance) {
            raw.append(o);
        } else if (g * turn > 0) {
            miterOrBevel(-1);
        } else {
            switch (join) {
            case PolygonGeometry::Join::miter: miterOrBevel(vertex); break;
            case PolygonGeometry::Join::round:
                // Appended without the vertex because the segment arriving at e is the shifted
                // source segment, not part of the join.
                raw.append(e);
                appendArc(raw, s[i], e, o, d, vertex);
                raw.append(o, vertex);
                break;
            // Links e and o with one straight chord, the same shape a miter takes past its limit.
            // The chord passes nearer to the vertex than d and would be cut without the tag.
            case PolygonGeometry::Join::square:
                raw.append(e);
                raw.append(o, vertex);
                break;
            }
        }
        raw.checkLimit();
    }
    raw.append(offsetEnd[m - 1]);
    raw.checkLimit();

    // Raw points lie at exactly d from their own segment, so testing against d itself would cut
    // them at random through rounding. For d = 10 the margin is lower by 1e-8.
    const double margin = d - std::max(d * 1e-9, 1e-12);
    return trimmed(raw.points(), SourceBand(s, margin));
}

std::vector<Polyline> ParallelOffset::offset(const BezierPath& path, double distanceMM, Side side,
                                             PolygonGeometry::Join join, double miterLimit, double tolerance)
{
    if (path.closed())
        fail(Failure::Case::closedPathUnsupported);
    // Passes the point limit that the polyline overload checks, so both entry points accept the
    // same size.
    return offset(path.flattened(tolerance, 20, static_cast<std::int64_t>(kMaxInputPoints)), distanceMM, side, join,
                  miterLimit);
}

} // namespace qm
