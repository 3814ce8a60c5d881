#include "Engine/Generation/EntryExitTravel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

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

// One edge's part in classifyPoint: true when the point lies on the edge (within 1e-8 mm);
// otherwise `inside` flips when the edge crosses the ray from the point toward +x.
bool classifyStep(const FPoint& point, const FPoint& a, const FPoint& b, bool& inside)
{
    const double ex = b.x - a.x;
    const double ey = b.y - a.y;
    const double px = point.x - a.x;
    const double py = point.y - a.y;
    // The length is at most |ex| + |ey|: a point farther off the edge's line than that
    // allows is not on it, and the square root is spared.
    if (std::fabs(cross(px, py, ex, ey)) <= 2e-8 * (std::fabs(ex) + std::fabs(ey))) {
        const double length = std::sqrt(ex * ex + ey * ey);
        if (length > 0) {
            const double t = (px * ex + py * ey) / (length * length);
            if (t >= 0 && t <= 1 && std::fabs(cross(px, py, ex, ey)) <= 1e-8 * length)
                return true;
        }
    }
    if ((point.y < a.y) != (point.y < b.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
        inside = !inside;
    return false;
}

// Slack around an extent: a point this near a ring's edge may count as on it.
constexpr double kExtentSlackMM = 1e-6;

} // namespace

// Named, not anonymous, only so that a route cache's state can hold them.
namespace travelindex {

// A coverage with the extent of each ring and of each of its edges, so that tests pass over
// the rings and edges a point or a segment cannot meet; the answers are those of the plain
// tests. A ring of many edges also keeps its edges by horizontal band: a band lists every
// edge whose height, grown by kExtentSlackMM, reaches into it, so a test at one height reads
// one band instead of every edge.
struct IndexedEdge {
    FPoint a, b;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// The extent of a run of kRunEdges consecutive edges of a ring (fewer at its end): a segment
// beside it is beside each of them.
struct EdgeRun {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
constexpr std::size_t kRunEdges = 8;
struct RingExtent {
    const Polyline* ring = nullptr;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The ring's edges in IndexedCoverage::edges, point i to i + 1 and the last back to the
    // first; none for a ring of fewer than 3 points.
    std::size_t firstEdge = 0, endEdge = 0;
    // Its runs of edges in IndexedCoverage::runs, from this one on.
    std::size_t firstRun = 0;
    // The ring's bands, from minY up, each bandHeight high; band k lists the edges
    // IndexedCoverage::bandEdges[bandStarts[firstBand + k]] up to bandStarts[firstBand + k + 1].
    // One band lists every edge; a ring with bands has only finite coordinates.
    std::size_t bandCount = 1, firstBand = 0;
    double bandHeight = 0;
    bool finite = true;

    // The band holding height y: monotonic in y, and clamped to the ring's bands.
    std::size_t bandOf(double y) const
    {
        double k = std::floor((y - minY) / bandHeight);
        if (!(k >= 0))
            k = 0;
        if (k > static_cast<double>(bandCount - 1))
            k = static_cast<double>(bandCount - 1);
        return static_cast<std::size_t>(k);
    }
};
// Rings with fewer edges than this are read edge by edge.
constexpr std::size_t kBandedRingEdges = 12;
// About this many edges to a band.
constexpr std::size_t kEdgesPerBand = 3;
struct IndexedCoverage {
    // The non-empty lists, each ring with its extent.
    std::vector<std::vector<RingExtent>> lists;
    std::vector<IndexedEdge> edges;
    std::vector<EdgeRun> runs;
    std::vector<std::size_t> bandStarts;
    std::vector<std::uint32_t> bandEdges;
    // Working space of the segment test, and of CoveragePointIndex::longestBareMM.
    mutable std::vector<double> parameters;
    mutable std::vector<const std::vector<RingExtent>*> nearLists;

    IndexedCoverage() = default;
    explicit IndexedCoverage(const TravelCoverage& coverage)
    {
        std::size_t edgeCount = 0;
        for (const auto& list : coverage)
            for (const auto& ring : list)
                if (ring.points.size() >= 3)
                    edgeCount += ring.points.size();
        edges.reserve(edgeCount);
        runs.reserve(edgeCount / kRunEdges + coverage.size());
        for (const auto& list : coverage) {
            if (list.empty())
                continue;
            auto& indexed = lists.emplace_back();
            indexed.reserve(list.size());
            for (const auto& ring : list) {
                RingExtent extent{&ring};
                const auto& pts = ring.points;
                bool finite = true;
                if (!pts.empty()) {
                    extent.minX = extent.maxX = pts.front().x;
                    extent.minY = extent.maxY = pts.front().y;
                    for (const auto& p : pts) {
                        extent.minX = std::min(extent.minX, p.x);
                        extent.maxX = std::max(extent.maxX, p.x);
                        extent.minY = std::min(extent.minY, p.y);
                        extent.maxY = std::max(extent.maxY, p.y);
                        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
                    }
                }
                extent.firstEdge = edges.size();
                if (pts.size() >= 3)
                    for (std::size_t i = 0; i < pts.size(); ++i) {
                        const FPoint& a = pts[i];
                        const FPoint& b = pts[i + 1 == pts.size() ? 0 : i + 1];
                        edges.push_back(IndexedEdge{a, b, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                    std::max(a.y, b.y)});
                    }
                extent.endEdge = edges.size();
                extent.firstRun = runs.size();
                for (std::size_t k = extent.firstEdge; k < extent.endEdge; k += kRunEdges) {
                    EdgeRun run{edges[k].minX, edges[k].minY, edges[k].maxX, edges[k].maxY};
                    for (std::size_t e = k + 1; e < std::min(k + kRunEdges, extent.endEdge); ++e) {
                        run.minX = std::min(run.minX, edges[e].minX);
                        run.minY = std::min(run.minY, edges[e].minY);
                        run.maxX = std::max(run.maxX, edges[e].maxX);
                        run.maxY = std::max(run.maxY, edges[e].maxY);
                    }
                    runs.push_back(run);
                }
                extent.finite = finite;
                indexed.push_back(extent);
            }
        }
    }

    // Bands for the rings of many edges: worth their making before many tests.
    void addBands()
    {
        if (!bandStarts.empty())
            return;
        for (auto& list : lists)
            for (auto& extent : list) {
                const std::size_t ringEdges = extent.endEdge - extent.firstEdge;
                if (extent.finite && ringEdges >= kBandedRingEdges && extent.maxY > extent.minY)
                    addBands(extent, ringEdges / kEdgesPerBand);
            }
    }

private:
    void addBands(RingExtent& extent, std::size_t count)
    {
        extent.bandCount = count;
        extent.bandHeight = (extent.maxY - extent.minY) / static_cast<double>(count);
        if (!(extent.bandHeight > 0) || !std::isfinite(extent.bandHeight)) {
            extent.bandCount = 1;
            extent.bandHeight = 0;
            return;
        }
        extent.firstBand = bandStarts.empty() ? 0 : bandStarts.size() - 1;
        if (bandStarts.empty())
            bandStarts.push_back(0);
        const std::size_t base = bandStarts.size();
        bandStarts.resize(base + count, 0);
        // Count the edges of each band, then place them in edge order.
        for (std::size_t k = extent.firstEdge; k < extent.endEdge; ++k) {
            const IndexedEdge& edge = edges[k];
            const std::size_t last = extent.bandOf(edge.maxY + kExtentSlackMM);
            for (std::size_t b = extent.bandOf(edge.minY - kExtentSlackMM); b <= last; ++b)
                ++bandStarts[base + b];
        }
        const std::size_t start = bandStarts[base - 1];
        std::size_t running = start;
        for (std::size_t b = 0; b < count; ++b) {
            const std::size_t inBand = bandStarts[base + b];
            bandStarts[base + b] = running;
            running += inBand;
        }
        bandEdges.resize(running);
        for (std::size_t k = extent.firstEdge; k < extent.endEdge; ++k) {
            const IndexedEdge& edge = edges[k];
            const std::size_t last = extent.bandOf(edge.maxY + kExtentSlackMM);
            for (std::size_t b = extent.bandOf(edge.minY - kExtentSlackMM); b <= last; ++b)
                bandEdges[bandStarts[base + b]++] = static_cast<std::uint32_t>(k);
        }
        // bandStarts[base + b] now ends band b, which is where band b + 1 starts.
    }
};

// What graph searches over one coverage share: its covered ring points, and whether the
// straight step from one to another is covered (-1 while not yet tested).
struct GraphMemo {
    std::optional<std::vector<FPoint>> ringPoints;
    std::vector<std::int8_t> steps;
};

} // namespace travelindex

namespace {

using travelindex::EdgeRun;
using travelindex::GraphMemo;
using travelindex::IndexedCoverage;
using travelindex::IndexedEdge;
using travelindex::kRunEdges;
using travelindex::RingExtent;

template <class Extent>
bool outsideExtent(const FPoint& p, const Extent& extent, double slack)
{
    return p.x < extent.minX - slack || p.x > extent.maxX + slack || p.y < extent.minY - slack ||
           p.y > extent.maxY + slack;
}

// classifyPoint over the indexed ring: outside at once for a point beyond the ring's extent
// (it lies on no edge, and the ring crosses the line through it an even number of times on
// its side), and passing over the edges beside the point's height (such an edge neither
// holds the point nor crosses its ray). A banded ring reads only the band at the point's
// height: it lists every edge the height test keeps, each once, and edge order does not
// change the answer (a flip per crossing, boundary when any edge holds the point). Nor does an
// edge wholly left of the point by more than the slack: it holds no point that far from it, and
// it meets the ray from the point toward +x nowhere.
RingPointClass classifyIndexed(const FPoint& point, const RingExtent& extent, const IndexedCoverage& coverage)
{
    if (outsideExtent(point, extent, kExtentSlackMM))
        return RingPointClass::outside;
    bool inside = false;
    auto step = [&](const IndexedEdge& edge) {
        return !(point.y < edge.minY - kExtentSlackMM || point.y > edge.maxY + kExtentSlackMM ||
                 edge.maxX < point.x - kExtentSlackMM) &&
               classifyStep(point, edge.a, edge.b, inside);
    };
    if (extent.bandCount > 1 && std::isfinite(point.y)) {
        const std::size_t band = extent.firstBand + extent.bandOf(point.y);
        for (std::size_t i = coverage.bandStarts[band]; i < coverage.bandStarts[band + 1]; ++i)
            if (step(coverage.edges[coverage.bandEdges[i]]))
                return RingPointClass::boundary;
    } else {
        for (std::size_t k = extent.firstEdge; k < extent.endEdge; ++k)
            if (step(coverage.edges[k]))
                return RingPointClass::boundary;
    }
    return inside ? RingPointClass::inside : RingPointClass::outside;
}

// Whether one indexed list covers the point.
bool listCovers(const FPoint& point, const std::vector<RingExtent>& list, const IndexedCoverage& coverage)
{
    if (classifyIndexed(point, list.front(), coverage) == RingPointClass::outside)
        return false;
    for (std::size_t h = 1; h < list.size(); ++h)
        if (classifyIndexed(point, list[h], coverage) == RingPointClass::inside)
            return false;
    return true;
}

bool pointInIndexed(const FPoint& point, const IndexedCoverage& coverage)
{
    for (const auto& list : coverage.lists)
        if (listCovers(point, list, coverage))
            return true;
    return false;
}

// An edge farther than this beside a segment's bounds is passed over: it neither crosses
// the segment nor runs along it, with room to spare for rounding in the crossing test.
constexpr double kEdgeApartMM = 0.01;

// segmentInCoverage over the rings and edges whose extent meets the segment's bounds: one
// beside them neither crosses the segment nor runs along it.
bool segmentInIndexed(const FPoint& from, const FPoint& to, const IndexedCoverage& coverage)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return pointInIndexed(from, coverage);
    const double lengthSquared = dx * dx + dy * dy;
    // An edge along the segment counts within 1e-9 / length of its line.
    const double slack = std::max(kExtentSlackMM, 2e-9 / std::sqrt(lengthSquared));
    const double edgeSlack = std::max(slack, kEdgeApartMM);
    const double minX = std::min(from.x, to.x), minY = std::min(from.y, to.y);
    const double maxX = std::max(from.x, to.x), maxY = std::max(from.y, to.y);
    std::vector<double>& parameters = coverage.parameters;
    parameters.assign({0.0, 1.0});
    auto addProjection = [&](const FPoint& p) {
        const double t = ((p.x - from.x) * dx + (p.y - from.y) * dy) / lengthSquared;
        if (t >= 0 && t <= 1)
            parameters.push_back(t);
    };
    for (const auto& list : coverage.lists)
        for (const auto& extent : list) {
            if (extent.maxX < minX - slack || extent.minX > maxX + slack || extent.maxY < minY - slack ||
                extent.minY > maxY + slack)
                continue;
            // (A run of edges beside the bounds is passed over whole.)
            for (std::size_t first = extent.firstEdge, r = extent.firstRun; first < extent.endEdge;
                 first += kRunEdges, ++r) {
                const EdgeRun& run = coverage.runs[r];
                if (run.maxX < minX - edgeSlack || run.minX > maxX + edgeSlack || run.maxY < minY - edgeSlack ||
                    run.minY > maxY + edgeSlack)
                    continue;
                const std::size_t end = std::min(first + kRunEdges, extent.endEdge);
                for (std::size_t k = first; k < end; ++k) {
                    const IndexedEdge& edge = coverage.edges[k];
                    if (edge.maxX < minX - edgeSlack || edge.minX > maxX + edgeSlack ||
                        edge.maxY < minY - edgeSlack || edge.minY > maxY + edgeSlack)
                        continue;
                    const FPoint& u = edge.a;
                    const FPoint& v = edge.b;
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
                }
            }
        }
    std::sort(parameters.begin(), parameters.end());
    // The segment is covered when the middle of every stretch between crossings is. The
    // longest stretch is tested first: an uncovered one is most often it, and the order of
    // the tests does not change the answer.
    std::size_t longest = 0;
    for (std::size_t i = 1; i < parameters.size(); ++i)
        if (parameters[i] - parameters[i - 1] > 1e-10 &&
            (longest == 0 || parameters[i] - parameters[i - 1] > parameters[longest] - parameters[longest - 1]))
            longest = i;
    auto middleCovered = [&](std::size_t i) {
        const double middle = (parameters[i - 1] + parameters[i]) / 2;
        return pointInIndexed(FPoint{from.x + dx * middle, from.y + dy * middle}, coverage);
    };
    if (longest == 0)
        return true;
    if (!middleCovered(longest))
        return false;
    for (std::size_t i = 1; i < parameters.size(); ++i)
        if (i != longest && parameters[i] - parameters[i - 1] > 1e-10 && !middleCovered(i))
            return false;
    return true;
}

// How far a grid candidate of nearestCoveredPoint lies from the edge point it is taken
// around, at most: half a grid step plus one, in each axis.
constexpr double kCandidateReachMM = 0.15 * 1.4142135623730951 + 1e-9;

std::optional<FPoint> nearestInIndexed(const FPoint& point, const IndexedCoverage& coverage)
{
    if (pointInIndexed(point, coverage))
        return point;
    std::optional<FPoint> best;
    double bestDistance = kTravelSnapDistanceMM;
    for (const auto& list : coverage.lists)
        for (const auto& extent : list) {
            // No candidate around a ring farther than the best found so far can be nearer.
            if (outsideExtent(point, extent, bestDistance + kCandidateReachMM))
                continue;
            for (std::size_t k = extent.firstEdge; k < extent.endEdge; ++k) {
                const IndexedEdge& edge = coverage.edges[k];
                // Nor around an edge whose extent is that far.
                if (outsideExtent(point, edge, bestDistance + kCandidateReachMM + 1e-9))
                    continue;
                const FPoint& a = edge.a;
                const FPoint& b = edge.b;
                const double ex = b.x - a.x;
                const double ey = b.y - a.y;
                const double lengthSquared = ex * ex + ey * ey;
                if (!(lengthSquared > 0))
                    continue;
                const double t =
                    std::clamp(((point.x - a.x) * ex + (point.y - a.y) * ey) / lengthSquared, 0.0, 1.0);
                const double px = a.x + ex * t;
                const double py = a.y + ey * t;
                if (std::hypot(px - point.x, py - point.y) > bestDistance + kCandidateReachMM)
                    continue;
                const double m = std::round(px * 10);
                const double n = std::round(py * 10);
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        const FPoint candidate{(m + i) / 10.0, (n + j) / 10.0};
                        const double d = candidate.distance(point);
                        if (d < bestDistance && pointInIndexed(candidate, coverage)) {
                            bestDistance = d;
                            best = candidate;
                        }
                    }
            }
        }
    return best;
}

// Whether the lists covering `a` and those covering `b` are joined by lists whose extents
// meet: when not, the covered area holding one is apart from the other's, and no covered
// path joins them.
bool coverageMayJoin(const FPoint& a, const FPoint& b, const IndexedCoverage& coverage)
{
    // Extents nearer than this count as meeting, far beyond what the segment checks resolve.
    constexpr double kApartMM = 1e-3;
    const std::size_t n = coverage.lists.size();
    std::vector<RingExtent> extents;
    extents.reserve(n);
    for (const auto& list : coverage.lists) {
        RingExtent whole = list.front();
        for (const auto& extent : list) {
            whole.minX = std::min(whole.minX, extent.minX);
            whole.minY = std::min(whole.minY, extent.minY);
            whole.maxX = std::max(whole.maxX, extent.maxX);
            whole.maxY = std::max(whole.maxY, extent.maxY);
        }
        extents.push_back(whole);
    }
    auto covers = [&](std::size_t k, const FPoint& p) {
        return listCovers(p, coverage.lists[k], coverage);
    };
    std::vector<bool> reached(n, false);
    std::vector<std::size_t> queue;
    for (std::size_t k = 0; k < n; ++k)
        if (covers(k, a)) {
            reached[k] = true;
            queue.push_back(k);
        }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t k = queue[head];
        if (covers(k, b))
            return true;
        for (std::size_t j = 0; j < n; ++j)
            if (!reached[j] && extents[j].minX <= extents[k].maxX + kApartMM &&
                extents[k].minX <= extents[j].maxX + kApartMM && extents[j].minY <= extents[k].maxY + kApartMM &&
                extents[k].minY <= extents[j].maxY + kApartMM) {
                reached[j] = true;
                queue.push_back(j);
            }
    }
    return false;
}

// The ring points of a coverage on the 0.1 mm grid that it covers, each once, in ring order.
std::vector<FPoint> coveredRingPoints(const IndexedCoverage& coverage)
{
    std::vector<FPoint> points;
    for (const auto& list : coverage.lists)
        for (const auto& extent : list)
            for (const auto& p : extent.ring->points) {
                const FPoint node = onGrid(p);
                if (pointInIndexed(node, coverage) && std::find(points.begin(), points.end(), node) == points.end())
                    points.push_back(node);
            }
    return points;
}

// Shortest covered path from node 0 to node 1 over the visibility graph; nothing when none
// exists or the task is cancelled. The nodes are the ends and the covered ring points other
// than the ends.
std::optional<std::vector<FPoint>> graphPath(const FPoint& start, const FPoint& end, const IndexedCoverage& coverage,
                                             GraphMemo* memo)
{
    std::vector<FPoint> nodes{start, end};
    // Each node's place among the memo's ring points (none for the ends).
    std::vector<std::size_t> ringPointOf;
    std::size_t ringPointCount = 0;
    if (memo) {
        if (!memo->ringPoints) {
            memo->ringPoints = coveredRingPoints(coverage);
            memo->steps.assign(memo->ringPoints->size() * memo->ringPoints->size(), -1);
        }
        ringPointCount = memo->ringPoints->size();
        ringPointOf.assign(2, 0);
        for (std::size_t i = 0; i < ringPointCount; ++i) {
            const FPoint& node = (*memo->ringPoints)[i];
            if (node != start && node != end) {
                nodes.push_back(node);
                ringPointOf.push_back(i);
            }
        }
    } else {
        for (const auto& node : coveredRingPoints(coverage))
            if (node != start && node != end)
                nodes.push_back(node);
    }
    auto covered = [&](std::size_t from, std::size_t to) {
        if (!memo || from < 2 || to < 2)
            return segmentInIndexed(nodes[from], nodes[to], coverage);
        std::int8_t& known = memo->steps[ringPointOf[from] * ringPointCount + ringPointOf[to]];
        if (known < 0)
            known = segmentInIndexed(nodes[from], nodes[to], coverage) ? 1 : 0;
        return known == 1;
    };

    // Dijkstra's search with the visibility of an edge checked only when the edge would
    // settle a node: candidates wait in order of (distance through them, node, when the node
    // they come from was settled), so nodes settle in the order, at the distances and from
    // the predecessors that checking every edge up front gives, at a fraction of the checks.
    struct Candidate {
        double through = 0;
        std::size_t node = 0;
        std::size_t fromOrder = 0;
        std::size_t from = 0;
        bool operator>(const Candidate& other) const
        {
            return std::tie(through, node, fromOrder) > std::tie(other.through, other.node, other.fromOrder);
        }
    };
    const std::size_t n = nodes.size();
    std::vector<std::optional<std::size_t>> predecessor(n);
    std::vector<double> distance(n, 0);
    std::vector<bool> visited(n, false);
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> candidates;
    std::size_t settled = 0;
    auto settle = [&](std::size_t u) {
        visited[u] = true;
        const std::size_t order = settled++;
        for (std::size_t v = 0; v < n; ++v)
            if (!visited[v])
                candidates.push(Candidate{distance[u] + nodes[u].distance(nodes[v]), v, order, u});
    };
    settle(0);
    while (!visited[1]) {
        if (isCancelled() || candidates.empty())
            return std::nullopt;
        const Candidate next = candidates.top();
        candidates.pop();
        if (visited[next.node] || !covered(next.from, next.node))
            continue;
        distance[next.node] = next.through;
        predecessor[next.node] = next.from;
        if (next.node != 1)
            settle(next.node);
        else
            visited[1] = true;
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
    const auto& pts = ring.points;
    if (pts.size() < 3)
        return RingPointClass::outside;
    const std::size_t count = pts.size();
    for (std::size_t i = 0; i < count; ++i)
        if (classifyStep(point, pts[i], pts[i + 1 == count ? 0 : i + 1], inside))
            return RingPointClass::boundary;
    return inside ? RingPointClass::inside : RingPointClass::outside;
}

bool pointInCoverage(const FPoint& point, const TravelCoverage& coverage)
{
    return pointInIndexed(point, IndexedCoverage(coverage));
}

bool segmentInCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage)
{
    return segmentInIndexed(from, to, IndexedCoverage(coverage));
}

std::optional<FPoint> nearestCoveredPoint(const FPoint& point, const TravelCoverage& coverage)
{
    return nearestInIndexed(point, IndexedCoverage(coverage));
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

namespace {

// routeHiddenTravel over an indexed coverage of `ringPoints` points within the limits.
std::optional<std::vector<Point>> routeIndexed(Point start, Point end, std::int64_t ringPoints,
                                               IndexedCoverage& coverage, GraphMemo* memo)
{
    const auto snappedStart = nearestInIndexed(toMM(start), coverage);
    if (!snappedStart)
        return std::nullopt;
    const auto snappedEnd = nearestInIndexed(toMM(end), coverage);
    if (!snappedEnd)
        return std::nullopt;

    std::vector<FPoint> path;
    if (segmentInIndexed(*snappedStart, *snappedEnd, coverage)) {
        path = {*snappedStart, *snappedEnd};
    } else {
        if (ringPoints > kTravelMaxGraphPoints || !coverageMayJoin(*snappedStart, *snappedEnd, coverage))
            return std::nullopt;
        // The search makes many point tests: bands pay for themselves.
        coverage.addBands();
        auto found = graphPath(*snappedStart, *snappedEnd, coverage, memo);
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
        if (!segmentInIndexed(toMM(points[k - 1]), toMM(points[k]), coverage))
            return std::nullopt;

    if (points.front() != start)
        points.insert(points.begin(), start);
    if (points.back() != end)
        points.push_back(end);
    points.erase(points.begin());
    return points;
}

bool routable(std::int64_t ringPoints, const TravelCoverage& coverage)
{
    return ringPoints != 0 && ringPoints <= kTravelMaxCoveragePoints && coordinatesRoutable(coverage);
}

// The same ring points, bit for bit: the tests read nothing else of a coverage.
bool sameRingPoints(const TravelCoverage& a, const TravelCoverage& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (std::size_t j = 0; j < a[i].size(); ++j) {
            const auto& p = a[i][j].points;
            const auto& q = b[i][j].points;
            if (p.size() != q.size() || (!p.empty() && std::memcmp(p.data(), q.data(), p.size() * sizeof(FPoint)) != 0))
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<Point>> routeHiddenTravel(Point start, Point end, const TravelCoverage& givenCoverage)
{
    const std::int64_t ringPoints = pointCount(givenCoverage);
    if (!routable(ringPoints, givenCoverage) || start == end)
        return std::nullopt;
    IndexedCoverage coverage(givenCoverage);
    return routeIndexed(start, end, ringPoints, coverage, nullptr);
}

// The coverage of the last route, copied (the index points into the copy), its index and
// what its graph searches found.
struct TravelRouteCache::State {
    TravelCoverage rings;
    std::int64_t ringPoints = 0;
    travelindex::IndexedCoverage coverage;
    travelindex::GraphMemo memo;
};

TravelRouteCache::TravelRouteCache() = default;
TravelRouteCache::~TravelRouteCache() = default;

// The cache's state for the coverage, made anew when the coverage differs from the last one.
TravelRouteCache::State& cachedCoverage(TravelRouteCache& cache, const TravelCoverage& coverage)
{
    auto& state = cache.state_;
    if (!state || !sameRingPoints(state->rings, coverage)) {
        state = std::make_unique<TravelRouteCache::State>();
        state->rings = coverage;
        state->ringPoints = pointCount(coverage);
        state->coverage = IndexedCoverage(state->rings);
    }
    return *state;
}

std::optional<std::vector<Point>> routeHiddenTravel(Point start, Point end, const TravelCoverage& givenCoverage,
                                                    TravelRouteCache& cache)
{
    const std::int64_t ringPoints = pointCount(givenCoverage);
    if (!routable(ringPoints, givenCoverage) || start == end)
        return std::nullopt;
    auto& state = cachedCoverage(cache, givenCoverage);
    return routeIndexed(start, end, state.ringPoints, state.coverage, &state.memo);
}

bool segmentInCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage, TravelRouteCache& cache)
{
    return segmentInIndexed(from, to, cachedCoverage(cache, coverage).coverage);
}

CoveragePointIndex::CoveragePointIndex(const TravelCoverage& coverage)
    : coverage_(std::make_unique<IndexedCoverage>(coverage))
{
    coverage_->addBands();
}

CoveragePointIndex::~CoveragePointIndex() = default;

bool CoveragePointIndex::holds(const FPoint& point) const
{
    for (const auto& list : coverage_->lists) {
        const RingExtent& outline = list.front();
        if (outline.endEdge == outline.firstEdge || point.x < outline.minX || point.x > outline.maxX ||
            point.y < outline.minY || point.y > outline.maxY)
            continue;
        if (listCovers(point, list, *coverage_))
            return true;
    }
    return false;
}

bool CoveragePointIndex::coversSegment(const FPoint& from, const FPoint& to) const
{
    return segmentInIndexed(from, to, *coverage_);
}

double CoveragePointIndex::longestBareMM(const FPoint& a, const FPoint& b, double enoughMM) const
{
    // Each point tested lies within the segment's bounds (within rounding, far less than this
    // slack): the lists whose outline lies beside them hold none of its points, and are passed
    // over once. The rest are tested as holds() tests them.
    auto& near = coverage_->nearLists;
    near.clear();
    const double slack =
        kExtentSlackMM * (1 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)}));
    const double minX = std::min(a.x, b.x) - slack, minY = std::min(a.y, b.y) - slack;
    const double maxX = std::max(a.x, b.x) + slack, maxY = std::max(a.y, b.y) + slack;
    for (const auto& list : coverage_->lists) {
        const RingExtent& outline = list.front();
        if (outline.endEdge == outline.firstEdge || outline.maxX < minX || outline.minX > maxX ||
            outline.maxY < minY || outline.minY > maxY)
            continue;
        near.push_back(&list);
    }
    return longestBareStretchMM(a, b, enoughMM, [&](const FPoint& point) {
        for (const auto* list : near) {
            const RingExtent& outline = list->front();
            if (point.x < outline.minX || point.x > outline.maxX || point.y < outline.minY || point.y > outline.maxY)
                continue;
            if (listCovers(point, *list, *coverage_))
                return true;
        }
        return false;
    });
}

bool detail::pointInBandedCoverage(const FPoint& point, const TravelCoverage& coverage)
{
    IndexedCoverage indexed(coverage);
    indexed.addBands();
    return pointInIndexed(point, indexed);
}

bool detail::segmentInBandedCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage)
{
    IndexedCoverage indexed(coverage);
    indexed.addBands();
    return segmentInIndexed(from, to, indexed);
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
