#include "Engine/Generation/EntryExitTravel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

const char* const kNoEntryExitRoute =
    "An entry or exit cannot connect inside this object's coverage. Move it inside the shape, reduce endpoint "
    "compensation, simplify the outline, or clear the point.";
const char* const kEntryExitNeedsStitches =
    "Entry and exit points require a nonempty fill or satin with sewn endpoints.";
const char* const kEntryExitRecordLimit = "Entry/exit travel exceeds the stitch record limit.";

double cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Millimetres to machine units, halves away from zero. Callers keep coordinates well inside
// the 32-bit range (routing refuses rings beyond 100,000 mm).
Point toMachine(const FPoint& p)
{
    return Point(static_cast<std::int32_t>(std::round(p.x * 10)), static_cast<std::int32_t>(std::round(p.y * 10)));
}

FPoint toMM(const Point& p)
{
    return FPoint{p.x / 10.0, p.y / 10.0};
}

// Calls `visit(a, b)` for every edge of a ring: point i to i + 1 and the last back to the
// first. Rings of fewer than 3 points have no edges.
template <class Visit>
void forEachEdge(const Polyline& ring, Visit&& visit)
{
    const auto& pts = ring.points;
    if (pts.size() < 3)
        return;
    for (std::size_t i = 0; i < pts.size(); ++i)
        visit(pts[i], pts[(i + 1) % pts.size()]);
}

// The coverage without its empty ring lists.
TravelCoverage nonEmptyLists(const TravelCoverage& coverage)
{
    TravelCoverage lists;
    for (const auto& list : coverage)
        if (!list.empty())
            lists.push_back(list);
    return lists;
}

std::int64_t pointCount(const TravelCoverage& coverage)
{
    std::int64_t count = 0;
    for (const auto& list : coverage)
        for (const auto& ring : list)
            count += static_cast<std::int64_t>(ring.points.size());
    return count;
}

bool coordinatesRoutable(const TravelCoverage& coverage)
{
    for (const auto& list : coverage)
        for (const auto& ring : list)
            for (const auto& p : ring.points)
                if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < kTravelCoordinateLimitMM &&
                      std::fabs(p.y) < kTravelCoordinateLimitMM))
                    return false;
    return true;
}

FPoint onGrid(const FPoint& p)
{
    return FPoint{std::round(p.x * 10) / 10.0, std::round(p.y * 10) / 10.0};
}

// Shortest covered path from node 0 to node 1 over the visibility graph; nothing when none
// exists or the task is cancelled.
std::optional<std::vector<FPoint>> graphPath(const FPoint& start, const FPoint& end, const TravelCoverage& coverage)
{
    std::vector<FPoint> nodes{start, end};
    for (const auto& list : coverage)
        for (const auto& ring : list)
            for (const auto& p : ring.points) {
                const FPoint node = onGrid(p);
                if (pointInCoverage(node, coverage) && std::find(nodes.begin(), nodes.end(), node) == nodes.end())
                    nodes.push_back(node);
            }

    const std::size_t n = nodes.size();
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> distance(n, infinity);
    std::vector<std::optional<std::size_t>> predecessor(n);
    std::vector<bool> visited(n, false);
    distance[0] = 0;
    for (std::size_t remaining = n; remaining > 0; --remaining) {
        if (isCancelled())
            return std::nullopt;
        std::optional<std::size_t> current;
        for (std::size_t i = 0; i < n; ++i)
            if (!visited[i] && (!current || distance[i] < distance[*current]))
                current = i;
        const std::size_t u = *current;
        if (distance[u] == infinity)
            return std::nullopt;
        if (u == 1)
            break;
        visited[u] = true;
        for (std::size_t v = 0; v < n; ++v) {
            if (visited[v])
                continue;
            const double through = distance[u] + nodes[u].distance(nodes[v]);
            if (distance[v] > through && segmentInCoverage(nodes[u], nodes[v], coverage)) {
                distance[v] = through;
                predecessor[v] = u;
            }
        }
    }

    std::vector<FPoint> path{nodes[1]};
    std::size_t node = 1;
    while (node != 0) {
        if (!predecessor[node] || path.size() > n)
            return std::nullopt;
        node = *predecessor[node];
        path.push_back(nodes[node]);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

RingPointClass classifyPoint(const FPoint& point, const Polyline& ring)
{
    bool inside = false;
    bool onBoundary = false;
    const auto& pts = ring.points;
    if (pts.size() < 3)
        return RingPointClass::outside;
    for (std::size_t i = 0; i < pts.size() && !onBoundary; ++i) {
        const FPoint& a = pts[i];
        const FPoint& b = pts[(i + 1) % pts.size()];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length > 0) {
            const double px = point.x - a.x;
            const double py = point.y - a.y;
            const double t = (px * ex + py * ey) / (length * length);
            if (t >= 0 && t <= 1 && std::fabs(cross(px, py, ex, ey)) <= 1e-8 * length) {
                onBoundary = true;
                break;
            }
        }
        if ((point.y < a.y) != (point.y < b.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
            inside = !inside;
    }
    if (onBoundary)
        return RingPointClass::boundary;
    return inside ? RingPointClass::inside : RingPointClass::outside;
}

bool pointInCoverage(const FPoint& point, const TravelCoverage& coverage)
{
    for (const auto& list : coverage) {
        if (list.empty() || classifyPoint(point, list.front()) == RingPointClass::outside)
            continue;
        bool rejected = false;
        for (std::size_t h = 1; h < list.size() && !rejected; ++h)
            rejected = classifyPoint(point, list[h]) == RingPointClass::inside;
        if (!rejected)
            return true;
    }
    return false;
}

bool segmentInCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return pointInCoverage(from, coverage);
    const double lengthSquared = dx * dx + dy * dy;
    std::vector<double> parameters{0.0, 1.0};
    auto addProjection = [&](const FPoint& p) {
        const double t = ((p.x - from.x) * dx + (p.y - from.y) * dy) / lengthSquared;
        if (t >= 0 && t <= 1)
            parameters.push_back(t);
    };
    for (const auto& list : coverage)
        for (const auto& ring : list)
            forEachEdge(ring, [&](const FPoint& u, const FPoint& v) {
                const double ex = v.x - u.x;
                const double ey = v.y - u.y;
                const double denominator = cross(dx, dy, ex, ey);
                const double wx = u.x - from.x;
                const double wy = u.y - from.y;
                if (std::fabs(denominator) > 1e-10) {
                    const double t = cross(wx, wy, ex, ey) / denominator;
                    const double s = cross(wx, wy, dx, dy) / denominator;
                    if (t >= 0 && t <= 1 && s >= 0 && s <= 1)
                        parameters.push_back(t);
                } else if (std::fabs(dy * wx - dx * wy) < 1e-9) {
                    addProjection(u);
                    addProjection(v);
                }
            });
    std::sort(parameters.begin(), parameters.end());
    for (std::size_t i = 1; i < parameters.size(); ++i) {
        const double a = parameters[i - 1];
        const double b = parameters[i];
        if (b - a <= 1e-10)
            continue;
        const double middle = (a + b) / 2;
        if (!pointInCoverage(FPoint{from.x + dx * middle, from.y + dy * middle}, coverage))
            return false;
    }
    return true;
}

std::optional<FPoint> nearestCoveredPoint(const FPoint& point, const TravelCoverage& coverage)
{
    if (pointInCoverage(point, coverage))
        return point;
    std::optional<FPoint> best;
    double bestDistance = kTravelSnapDistanceMM;
    for (const auto& list : coverage)
        for (const auto& ring : list)
            forEachEdge(ring, [&](const FPoint& a, const FPoint& b) {
                const double ex = b.x - a.x;
                const double ey = b.y - a.y;
                const double lengthSquared = ex * ex + ey * ey;
                if (!(lengthSquared > 0))
                    return;
                const double t =
                    std::clamp(((point.x - a.x) * ex + (point.y - a.y) * ey) / lengthSquared, 0.0, 1.0);
                const double m = std::round((a.x + ex * t) * 10);
                const double n = std::round((a.y + ey * t) * 10);
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        const FPoint candidate{(m + i) / 10.0, (n + j) / 10.0};
                        const double d = candidate.distance(point);
                        if (d < bestDistance && pointInCoverage(candidate, coverage)) {
                            bestDistance = d;
                            best = candidate;
                        }
                    }
            });
    return best;
}

std::vector<Polyline> coverageOutlineRings(const DesignObject& object)
{
    if (const auto* satin = object.as<SatinObject>()) {
        Polyline ring;
        ring.closed = true;
        ring.points = satin->rails.left.points;
        ring.points.insert(ring.points.end(), satin->rails.right.points.rbegin(), satin->rails.right.points.rend());
        return {ring};
    }
    if (const auto* fill = object.as<FillObject>()) {
        if (fill->coverage)
            return {};
        std::vector<Polyline> rings{fill->outline};
        rings.insert(rings.end(), fill->holes.begin(), fill->holes.end());
        return rings;
    }
    return {};
}

std::vector<Polyline> clippedCoverageRings(const DesignObject& object)
{
    std::vector<Polyline> rings = coverageOutlineRings(object);
    const auto& clip = object.base().sewingClip;
    if (!clip || rings.empty())
        return rings;
    try {
        const auto regions =
            PolygonGeometry::execute(PolygonGeometry::Operation::intersection, rings, clip->rings, 0,
                                     PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
        std::vector<Polyline> clipped;
        for (const auto& region : regions) {
            clipped.push_back(region.outline);
            clipped.insert(clipped.end(), region.holes.begin(), region.holes.end());
        }
        return clipped;
    } catch (const PolygonGeometry::Failure&) {
        return {};
    }
}

std::optional<std::vector<Point>> routeHiddenTravel(Point start, Point end, const TravelCoverage& givenCoverage)
{
    const TravelCoverage coverage = nonEmptyLists(givenCoverage);
    const std::int64_t ringPoints = pointCount(coverage);
    if (ringPoints == 0 || ringPoints > kTravelMaxCoveragePoints || !coordinatesRoutable(coverage))
        return std::nullopt;
    if (start == end)
        return std::nullopt;

    const auto snappedStart = nearestCoveredPoint(toMM(start), coverage);
    if (!snappedStart)
        return std::nullopt;
    const auto snappedEnd = nearestCoveredPoint(toMM(end), coverage);
    if (!snappedEnd)
        return std::nullopt;

    std::vector<FPoint> path;
    if (segmentInCoverage(*snappedStart, *snappedEnd, coverage)) {
        path = {*snappedStart, *snappedEnd};
    } else {
        if (ringPoints > kTravelMaxGraphPoints)
            return std::nullopt;
        auto found = graphPath(*snappedStart, *snappedEnd, coverage);
        if (!found)
            return std::nullopt;
        path = std::move(*found);
    }

    std::vector<Point> points{toMachine(*snappedStart)};
    for (std::size_t k = 1; k < path.size(); ++k) {
        const FPoint& a = path[k - 1];
        const FPoint& b = path[k];
        const double steps = std::max(1.0, std::ceil(a.distance(b) / kTravelStitchLengthMM));
        if (static_cast<double>(points.size()) + steps > static_cast<double>(kTravelMaxPoints))
            return std::nullopt;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        for (double j = 1; j <= steps; ++j) {
            const Point p = toMachine(FPoint{a.x + dx * j / steps, a.y + dy * j / steps});
            if (p != points.back())
                points.push_back(p);
        }
    }
    for (std::size_t k = 1; k < points.size(); ++k)
        if (!segmentInCoverage(toMM(points[k - 1]), toMM(points[k]), coverage))
            return std::nullopt;

    if (points.front() != start)
        points.insert(points.begin(), start);
    if (points.back() != end)
        points.push_back(end);
    points.erase(points.begin());
    return points;
}

std::vector<Stitch> entryExitTravel(Point from, Point to, const std::vector<Polyline>& coverage)
{
    if (from == to)
        return {};
    const auto route = routeHiddenTravel(from, to, TravelCoverage{coverage});
    if (!route) {
        // A search stopped by cancellation is not a missing route.
        checkCancellation();
        throw GenerationError::invalidParameter(kNoEntryExitRoute);
    }
    std::vector<Stitch> records;
    records.reserve(route->size());
    for (const auto& p : *route)
        records.push_back(Stitch::stitchTo(p));
    return records;
}

StitchBlock addEntryExitTravel(const DesignObject& object, const StitchBlock& block)
{
    const auto kind = object.kind();
    if (kind != DesignObject::Kind::satin && kind != DesignObject::Kind::fill)
        return block;
    const auto entry = object.sewingEntry();
    const auto exit = object.sewingExit();
    if (!entry && !exit)
        return block;

    std::vector<FPoint> present;
    if (entry)
        present.push_back(*entry);
    if (exit)
        present.push_back(*exit);
    validateStitchableGeometry(present);

    const auto& records = block.stitches();
    if (records.empty() || records.front().kind != Stitch::Kind::stitch ||
        records.back().kind != Stitch::Kind::stitch)
        throw GenerationError::invalidParameter(kEntryExitNeedsStitches);

    const std::vector<Polyline> coverage = clippedCoverageRings(object);
    const Point first = records.front().point;
    const Point last = records.back().point;

    std::vector<Stitch> lead;
    if (entry) {
        const Point e = entry->quantized();
        if (e != first) {
            lead.push_back(Stitch::stitchTo(e));
            auto travel = entryExitTravel(e, first, coverage);
            // The block's own first stitch ends the travel.
            if (!travel.empty())
                travel.pop_back();
            lead.insert(lead.end(), travel.begin(), travel.end());
        }
    }
    std::vector<Stitch> tail;
    if (exit)
        tail = entryExitTravel(last, exit->quantized(), coverage);

    const std::size_t total = lead.size() + records.size() + tail.size();
    if (static_cast<std::int64_t>(total) > kGeneratedRecordLimit)
        throw GenerationError::invalidParameter(kEntryExitRecordLimit);

    std::vector<Stitch> combined;
    combined.reserve(total);
    combined.insert(combined.end(), lead.begin(), lead.end());
    combined.insert(combined.end(), records.begin(), records.end());
    combined.insert(combined.end(), tail.begin(), tail.end());
    return StitchBlock(block.colorIndex, std::move(combined));
}

} // namespace qm
