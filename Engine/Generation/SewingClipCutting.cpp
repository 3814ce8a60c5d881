#include "Engine/Generation/SewingClipCutting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

constexpr std::size_t kMaximumExcludedEdges = 2048;
constexpr double kMaximumEdgeCoordinateMM = 1000000.0;
constexpr std::int64_t kMaximumWork = 50000000;

const char* const kInvalidEdgesMessage = "The sewing boundary contains invalid shared edges.";
const char* const kTooComplexMessage =
    "This sewing boundary is too complex. Simplify the boundary or split fewer stitches at once.";

struct Edge {
    FPoint a;
    FPoint b;
    // |b − a|, filled in by the clipper.
    double length = 0;
};

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

double roundToMicrometre(double value)
{
    return std::round(value * 1000) / 1000;
}

// The machine point of a millimetre point that lies on a segment between two machine
// points (so it always fits): ×10, rounded half away from zero.
Point machinePoint(const FPoint& p)
{
    return Point(static_cast<std::int32_t>(std::round(p.x * 10)), static_cast<std::int32_t>(std::round(p.y * 10)));
}

FPoint millimetrePoint(const Point& p)
{
    return FPoint{Units::millimetres(p.x), Units::millimetres(p.y)};
}

// Cuts one block to the clip area. Holds the prepared edges and the work counter of the
// call, and the state of the record walk.
class Clipper {
public:
    Clipper(std::vector<Edge> ringEdges, std::vector<Edge> excludedEdges, TiePolicy trimTies)
        : ringEdges_(std::move(ringEdges)), excludedEdges_(std::move(excludedEdges)), trimTies_(trimTies)
    {
        for (auto* edges : {&ringEdges_, &excludedEdges_})
            for (auto& edge : *edges) {
                const double ex = edge.b.x - edge.a.x;
                const double ey = edge.b.y - edge.a.y;
                edge.length = std::sqrt(ex * ex + ey * ey);
            }
        // The rings' bounds, widened beyond every edge tolerance (an edge of up to
        // 3,000,000 mm is extended by at most 0.003 mm).
        for (const auto& edge : ringEdges_)
            for (const FPoint& p : {edge.a, edge.b}) {
                ringMinX_ = std::min(ringMinX_, p.x);
                ringMinY_ = std::min(ringMinY_, p.y);
                ringMaxX_ = std::max(ringMaxX_, p.x);
                ringMaxY_ = std::max(ringMaxY_, p.y);
            }
        const double margin = 0.01;
        ringMinX_ -= margin;
        ringMinY_ -= margin;
        ringMaxX_ += margin;
        ringMaxY_ += margin;
    }

    StitchBlock run(const StitchBlock& input)
    {
        out_ = StitchBlock(input.colorIndex);
        const auto& records = input.stitches();
        std::size_t i = 0;
        while (i < records.size()) {
            if (i % 256 == 0)
                checkCancellation();
            const Stitch& record = records[i];
            switch (record.kind) {
            case Stitch::Kind::trim:
            case Stitch::Kind::stop:
            case Stitch::Kind::colorChange:
                out_.append(Stitch(record.kind, Point::zero));
                newPiece_ = true;
                gap_ = true;
                cut_ = true;
                break;
            case Stitch::Kind::end:
                if (out_.stitchCount() > 0)
                    out_.append(Stitch::end);
                break;
            case Stitch::Kind::stitch: {
                const FPoint p = millimetrePoint(record.point);
                if (!previous_) {
                    if (inside(p)) {
                        emit({{p, p}}, p, p, false);
                    } else {
                        gap_ = true;
                        newPiece_ = true;
                    }
                } else {
                    auto pieces = clipSegment(*previous_, p);
                    if (pieces.empty()) {
                        gap_ = true;
                        newPiece_ = true;
                    } else {
                        emit(pieces, *previous_, p, true);
                    }
                }
                previous_ = p;
                break;
            }
            case Stitch::Kind::jump: {
                // The whole run of jumps only moves the starting point of what follows;
                // jump records are never copied.
                std::size_t last = i;
                while (last + 1 < records.size() && records[last + 1].kind == Stitch::Kind::jump) {
                    ++last;
                    if (last % 256 == 0)
                        checkCancellation();
                }
                previous_ = millimetrePoint(records[last].point);
                newPiece_ = true;
                i = last;
                break;
            }
            }
            ++i;
        }
        if (out_.stitchCount() == 0)
            return StitchBlock(input.colorIndex);
        return std::move(out_);
    }

private:
    using Piece = std::pair<FPoint, FPoint>;

    void addWork(std::size_t units)
    {
        work_ += static_cast<std::int64_t>(units);
        if (work_ > kMaximumWork)
            throw GenerationError::invalidParameter(kTooComplexMessage);
        if (work_ % 1024 == 0)
            checkCancellation();
    }

    static bool onEdge(const FPoint& p, const Edge& edge)
    {
        const double ex = edge.b.x - edge.a.x;
        const double ey = edge.b.y - edge.a.y;
        const double length = edge.length;
        if (!(length > 0))
            return false;
        const double px = p.x - edge.a.x;
        const double py = p.y - edge.a.y;
        if (std::fabs(cross(px, py, ex, ey)) > 1e-7 * length)
            return false;
        const double dot = px * ex + py * ey;
        return dot >= -1e-7 && dot <= length * length + 1e-7;
    }

    bool inside(const FPoint& p)
    {
        addWork(ringEdges_.size() + excludedEdges_.size());
        return contains(p);
    }

    bool contains(const FPoint& p) const
    {
        for (const auto& edge : excludedEdges_)
            if (onEdge(p, edge))
                return false;
        for (const auto& edge : ringEdges_)
            if (onEdge(p, edge))
                return true;
        bool odd = false;
        for (const auto& edge : ringEdges_) {
            const FPoint& a = edge.a;
            const FPoint& b = edge.b;
            if ((p.y < a.y) != (p.y < b.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
                odd = !odd;
        }
        return odd;
    }

    std::vector<Piece> clipSegment(const FPoint& a, const FPoint& b)
    {
        addWork(ringEdges_.size());
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double lengthSquared = dx * dx + dy * dy;
        std::vector<Piece> pieces;
        // A segment clear of the rings' bounds crosses no ring edge and its middle (or its
        // start, when it has no length) lies outside: the one point test is only counted.
        // (A tiny segment is left to the full test, whose collinearity tolerance grows as
        // the segment shrinks.)
        const bool clear = std::max(a.x, b.x) < ringMinX_ || std::min(a.x, b.x) > ringMaxX_ ||
                           std::max(a.y, b.y) < ringMinY_ || std::min(a.y, b.y) > ringMaxY_;
        if (clear && (std::sqrt(lengthSquared) <= 1e-9 || lengthSquared >= 1e-6)) {
            addWork(ringEdges_.size() + excludedEdges_.size());
            return pieces;
        }
        if (std::sqrt(lengthSquared) <= 1e-9) {
            if (inside(a))
                pieces.emplace_back(a, b);
            return pieces;
        }
        std::vector<double> parameters{0.0, 1.0};
        for (const auto& edge : ringEdges_) {
            const double ex = edge.b.x - edge.a.x;
            const double ey = edge.b.y - edge.a.y;
            const double ux = edge.a.x - a.x;
            const double uy = edge.a.y - a.y;
            const double w = cross(dx, dy, ex, ey);
            if (std::fabs(w) > 1e-12) {
                const double t = cross(ux, uy, ex, ey) / w;
                const double s = cross(ux, uy, dx, dy) / w;
                if (t > 0 && t < 1 && s >= -1e-9 && s <= 1.000000001)
                    parameters.push_back(t);
            } else if (std::fabs(cross(ux, uy, dx, dy)) < 1e-9) {
                const double t0 = (ux * dx + uy * dy) / lengthSquared;
                const double t1 = ((edge.b.x - a.x) * dx + (edge.b.y - a.y) * dy) / lengthSquared;
                if (t0 > 0 && t0 < 1)
                    parameters.push_back(t0);
                if (t1 > 0 && t1 < 1)
                    parameters.push_back(t1);
            }
        }
        std::sort(parameters.begin(), parameters.end());
        for (std::size_t k = 1; k < parameters.size(); ++k) {
            const double g = parameters[k - 1];
            const double f = parameters[k];
            if (!(f - g > 1e-9))
                continue;
            const double m = (g + f) / 2;
            if (inside(FPoint{a.x + dx * m, a.y + dy * m}))
                pieces.emplace_back(FPoint{a.x + dx * g, a.y + dy * g}, FPoint{a.x + dx * f, a.y + dy * f});
        }
        return pieces;
    }

    // The machine point of a piece end. Rounding may carry a point cut at the boundary, or
    // one lying on an excluded edge, just outside the area, where a neighbouring clip that
    // shares the border sews it too; such a point moves to the nearest machine point
    // inside, so that clips sharing a border never sew the same needle point.
    Point machinePointInside(const FPoint& p)
    {
        // The end of one segment's last piece is usually the start of the next one's first.
        if (lastRounded_ && lastRounded_->first.x == p.x && lastRounded_->first.y == p.y)
            return lastRounded_->second;
        const Point result = nearestMachinePointInside(p);
        lastRounded_ = std::make_pair(p, result);
        return result;
    }

    Point nearestMachinePointInside(const FPoint& p) const
    {
        const Point nearest = machinePoint(p);
        if (contains(millimetrePoint(nearest)))
            return nearest;
        std::optional<Point> best;
        double bestDistance = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const std::int64_t x = std::int64_t{nearest.x} + dx, y = std::int64_t{nearest.y} + dy;
                if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
                    continue;
                const Point candidate(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
                const FPoint at = millimetrePoint(candidate);
                const double distance = at.distance(p);
                if ((!best || distance < bestDistance) && contains(at)) {
                    best = candidate;
                    bestDistance = distance;
                }
            }
        return best.value_or(nearest);
    }

    // Whether the thread, having left the area, comes back to `a` near enough to where it
    // left that the one jump there needs no trim: a fill's rows turn outside every seam, and
    // a trim at each row's return would cost a cut and leave a tail for a move of a row
    // spacing. A trim, stop or colour change in the input keeps its trim.
    bool shortReturn(const Point& a) const
    {
        if (cut_ || !lastEmitted_)
            return false;
        return a.distance(*lastEmitted_) / 10.0 <= kShortTravelMM;
    }

    // Emits the pieces of the segment s0→s1. The one-point piece of a block's first stitch
    // skips the gap test against the segment start.
    void emit(const std::vector<Piece>& pieces, const FPoint& s0, const FPoint& s1, bool updateGap)
    {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const FPoint& start = pieces[k].first;
            const FPoint& end = pieces[k].second;
            const FPoint& previousEnd = k == 0 ? s0 : pieces[k - 1].second;
            if (updateGap && start.distance(previousEnd) > 1e-7)
                gap_ = true;
            const Point a = machinePointInside(start);
            const Point b = machinePointInside(end);
            if (newPiece_ || gap_ || firstPiece_ || lastEmitted_ != a) {
                if (gap_ && out_.stitchCount() > 0 &&
                    !(!out_.stitches().empty() && out_.stitches().back().kind == Stitch::Kind::trim) &&
                    !shortReturn(a)) {
                    // The thread is cut here: locked before the cut and where it lands.
                    appendTieOff(out_, trimTies_);
                    out_.append(Stitch::trim);
                    tieInPending_ = true;
                }
                cut_ = false;
                out_.append(Stitch::jumpTo(a));
                if (a != b)
                    out_.append(Stitch::stitchTo(a));
            }
            // A piece rounding onto the last stitch adds no zero-length stitch.
            if (out_.stitches().empty() || out_.stitches().back() != Stitch::stitchTo(b)) {
                const auto& records = out_.stitches();
                if (tieInPending_ && !records.empty() && records.back().kind == Stitch::Kind::stitch) {
                    for (const auto& stitch : tieStitches(records.back().point, b, trimTies_))
                        out_.append(stitch);
                    tieInPending_ = false;
                }
                out_.append(Stitch::stitchTo(b));
            }
            lastEmitted_ = b;
            firstPiece_ = false;
            if (k + 1 < pieces.size()) {
                gap_ = false;
                newPiece_ = false;
            }
        }
        const bool leaves = pieces.back().second.distance(s1) > 1e-7;
        gap_ = leaves;
        newPiece_ = leaves;
    }

    std::vector<Edge> ringEdges_;
    std::vector<Edge> excludedEdges_;
    double ringMinX_ = std::numeric_limits<double>::infinity();
    double ringMinY_ = std::numeric_limits<double>::infinity();
    double ringMaxX_ = -std::numeric_limits<double>::infinity();
    double ringMaxY_ = -std::numeric_limits<double>::infinity();
    std::int64_t work_ = 0;

    StitchBlock out_;
    std::optional<FPoint> previous_;
    bool newPiece_ = true;
    bool gap_ = false;
    // A trim, stop or colour change was copied since the last piece start.
    bool cut_ = false;
    bool firstPiece_ = true;
    std::optional<Point> lastEmitted_;
    std::optional<std::pair<FPoint, Point>> lastRounded_;
    const TiePolicy trimTies_;
    // A trim was cut and the stitches after it are not locked yet.
    bool tieInPending_ = false;
};

} // namespace

StitchBlock cutToSewingClip(const StitchBlock& block, const SewingClip& clip, TiePolicy trimTies)
{
    checkCancellation();
    auto normalised = sewingClipRings(PolygonGeometry::execute(PolygonGeometry::Operation::union_, clip.rings, {}, 0.0,
                                                               PolygonGeometry::Join::round,
                                                               PolygonGeometry::Winding::evenOdd));

    if (clip.excludedEdges.size() > kMaximumExcludedEdges)
        throw GenerationError::invalidParameter(kInvalidEdgesMessage);
    std::vector<Edge> excluded;
    excluded.reserve(clip.excludedEdges.size());
    for (const auto& edge : clip.excludedEdges) {
        if (edge.points.size() != 2)
            throw GenerationError::invalidParameter(kInvalidEdgesMessage);
        for (const auto& p : edge.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaximumEdgeCoordinateMM ||
                std::fabs(p.y) > kMaximumEdgeCoordinateMM)
                throw GenerationError::invalidParameter(kInvalidEdgesMessage);
        excluded.push_back(Edge{FPoint{roundToMicrometre(edge.points[0].x), roundToMicrometre(edge.points[0].y)},
                                FPoint{roundToMicrometre(edge.points[1].x), roundToMicrometre(edge.points[1].y)}});
    }

    if (normalised.empty())
        return StitchBlock(block.colorIndex);

    std::vector<Edge> ringEdges;
    for (const auto& ring : normalised) {
        const auto& points = ring.points;
        for (std::size_t i = 0; i < points.size(); ++i)
            ringEdges.push_back(Edge{points[i], points[(i + 1) % points.size()]});
    }
    return Clipper(std::move(ringEdges), std::move(excluded), trimTies).run(block);
}

} // namespace qm
