/*
 * Turns a label grid into simplified outlines. Unit edges are collected wherever neighbouring
 * components differ and at least one has a label ≥ 0, then strung into chains between junctions,
 * and each chain is simplified once. Every chain is listed under the labelled component on either
 * side, reversed for the left one, and the lists are linked end to start into rings. Both
 * neighbours read the same simplified points, which is what keeps their border common.
 */
#include "Engine/Artwork/RasterRegionTracer.h"

#include "Engine/Geometry/PathSimplification.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "Engine/Artwork/RasterGrid.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"

namespace qm::raster {

namespace {

const char* const openBoundary = "Artwork boundary is open.";

// One unit edge between two pixels (or a pixel and the outside), directed so that `right`
// lies on its right on screen (y down).
struct Edge {
    std::int64_t a = 0, b = 0; // vertex ids
    // Component indices, not labels; -1 is the outside of the grid.
    std::int32_t right = -1, left = -1;
};

struct Step {
    int dx = 0, dy = 0;
    bool operator==(const Step&) const = default;
};

// A run of edges with the same component on its right and the same one on its left all the way
// along, seen in the order of `vertices`.
struct Chain {
    std::vector<std::int64_t> vertices;
    std::int32_t right = -1, left = -1;
    bool closed = false;
    // Directions of the first and last unit edges, taken before simplification: a simplified
    // segment can be long and slanted and would not match a turn at a junction.
    Step first, last;
    std::vector<FPoint> points; // simplified
};

std::vector<FPoint> simplified(const std::vector<FPoint>& points, double tolerance)
{
    return simplifiedPoints(points, tolerance);
}

// With y down, east (1, 0) becomes south (0, 1), a right turn on screen.
Step rightTurn(const Step& s) { return Step{-s.dy, s.dx}; }
Step leftTurn(const Step& s) { return Step{s.dy, -s.dx}; }

} // namespace

std::vector<TracedRegion> traceRegions(std::int64_t width, std::int64_t height, const std::vector<std::int64_t>& labels,
                                       double toleranceInPixels)
{
    const Components comps = components(width, height, labels);
    // Pixel corners are numbered with width + 1 to a row: on a grid 3 wide, corner (2, 1) is 1 * 4
    // + 2 = 6, and 6 % 4 and 6 / 4 give it back.
    const std::int64_t w = width, h = height, stride = width + 1;
    // Answers -1 outside the grid, so regions that touch the border get edges there without any
    // padding.
    auto compAt = [&](std::int64_t x, std::int64_t y) -> std::int32_t {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return -1;
        return comps.of[static_cast<std::size_t>(y * w + x)];
    };
    auto opaque = [&](std::int32_t c) { return c >= 0 && comps.label[static_cast<std::size_t>(c)] >= 0; };

    std::vector<Edge> edges;
    // Horizontal edges run east, which puts the pixel below on the right. y includes h so that the
    // bottom border is covered.
    for (std::int64_t y = 0; y <= h; ++y) {
        checkCancellation();
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int32_t below = compAt(x, y), above = compAt(x, y - 1);
            if (below != above && (opaque(below) || opaque(above)))
                edges.push_back(Edge{y * stride + x, y * stride + x + 1, below, above});
        }
    }
    // Vertical edges run south, so here the pixel to the west is the one on the right.
    for (std::int64_t x = 0; x <= w; ++x) {
        checkCancellation();
        for (std::int64_t y = 0; y < h; ++y) {
            const std::int32_t leftPixel = compAt(x - 1, y), rightPixel = compAt(x, y);
            if (leftPixel != rightPixel && (opaque(leftPixel) || opaque(rightPixel)))
                edges.push_back(Edge{y * stride + x, (y + 1) * stride + x, leftPixel, rightPixel});
        }
    }

    // Incident edges of every vertex on a boundary.
    std::map<std::int64_t, std::array<std::int64_t, 4>> incident;
    std::map<std::int64_t, int> degree;
    for (std::size_t e = 0; e < edges.size(); ++e)
        for (std::int64_t v : {edges[e].a, edges[e].b}) {
            // At most four unit edges meet at a grid corner, so four slots are enough.
            auto& list = incident.try_emplace(v, std::array<std::int64_t, 4>{-1, -1, -1, -1}).first->second;
            list[static_cast<std::size_t>(degree[v]++)] = static_cast<std::int64_t>(e);
        }
    // The two sides without their order, because edges that follow each other along a border may
    // be directed against each other.
    auto pairOf = [&](const Edge& e) { return std::minmax(e.right, e.left); };
    // A vertex with two edges is still a junction when they separate different pairs of
    // components. Without this test the sides stored for a chain would not hold for its whole
    // length.
    auto isJunction = [&](std::int64_t v) {
        if (degree[v] != 2)
            return true;
        const auto& list = incident[v];
        return pairOf(edges[static_cast<std::size_t>(list[0])]) != pairOf(edges[static_cast<std::size_t>(list[1])]);
    };
    auto point = [&](std::int64_t v) { return FPoint{static_cast<double>(v % stride), static_cast<double>(v / stride)}; };
    auto stepOf = [&](std::int64_t from, std::int64_t to) {
        return Step{static_cast<int>(to % stride - from % stride), static_cast<int>(to / stride - from / stride)};
    };

    // Chains between junctions (or closed loops without one).
    std::vector<Chain> chains;
    std::vector<bool> used(edges.size(), false);
    for (std::size_t start = 0; start < edges.size(); ++start) {
        if (used[start])
            continue;
        if (start % 4096 == 0)
            checkCancellation();
        used[start] = true;
        Chain chain;
        // The walk leaves along the start edge from a to b, so this edge alone fixes the sides,
        // however the later edges are directed.
        chain.right = edges[start].right;
        chain.left = edges[start].left;
        std::vector<std::int64_t> forward{edges[start].a, edges[start].b};
        // Extends from the end vertex while it is not a junction.
        auto extend = [&](std::vector<std::int64_t>& run) {
            // A loop without a junction ends by coming back to its first vertex.
            while (!isJunction(run.back()) && run.back() != run.front()) {
                const std::int64_t v = run.back();
                std::int64_t next = -1;
                for (std::int64_t e : incident[v])
                    if (e >= 0 && !used[static_cast<std::size_t>(e)]) {
                        next = e;
                        break;
                    }
                if (next < 0)
                    break;
                used[static_cast<std::size_t>(next)] = true;
                const Edge& edge = edges[static_cast<std::size_t>(next)];
                run.push_back(edge.a == v ? edge.b : edge.a);
            }
        };
        extend(forward);
        if (forward.back() == forward.front()) {
            chain.closed = true;
        } else {
            // The start edge may lie in the middle of a chain, so the other end is walked too.
            // With forward a, b, c and backward b, a, z, the reversed backward run is z, a, b;
            // dropping its last two leaves z, and the whole chain becomes z, a, b, c.
            std::vector<std::int64_t> backward{edges[start].b, edges[start].a};
            extend(backward);
            chain.vertices.assign(backward.rbegin(), backward.rend() - 2);
        }
        chain.vertices.insert(chain.vertices.end(), forward.begin(), forward.end());
        const auto& vs = chain.vertices;
        chain.first = stepOf(vs[0], vs[1]);
        chain.last = stepOf(vs[vs.size() - 2], vs.back());
        std::vector<FPoint> points;
        for (std::int64_t v : vs)
            points.push_back(point(v));
        if (chain.closed) {
            // A loop simplified below three points keeps its corners instead.
            for (double tolerance : {toleranceInPixels, 0.0}) {
                chain.points = simplifiedPolyline(Polyline{points, true}, tolerance).points;
                if (chain.points.size() >= 3)
                    break;
            }
        } else {
            // The end points survive simplification, so chains that meet at a junction still meet
            // exactly.
            chain.points = simplified(points, toleranceInPixels);
        }
        chains.push_back(std::move(chain));
    }

    // Rings per opaque component: its chains oriented with the component on the right,
    // linked at junctions preferring the right turn (hugging the component, so regions
    // that touch only at a corner stay apart).
    struct Oriented {
        std::size_t chain;
        bool reversed;
        std::int64_t start, end;
        Step first, last;
    };
    std::vector<std::vector<Oriented>> perComponent(comps.label.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const Chain& chain = chains[c];
        const std::int64_t s = chain.vertices.front(), e = chain.vertices.back();
        if (opaque(chain.right))
            perComponent[static_cast<std::size_t>(chain.right)].push_back(Oriented{c, false, s, e, chain.first, chain.last});
        // Walking the chain backwards swaps its ends and negates both directions, which brings the
        // left component to the right.
        if (opaque(chain.left))
            perComponent[static_cast<std::size_t>(chain.left)].push_back(
                Oriented{c, true, e, s, Step{-chain.last.dx, -chain.last.dy}, Step{-chain.first.dx, -chain.first.dy}});
    }

    std::vector<TracedRegion> regions;
    for (std::size_t comp = 0; comp < comps.label.size(); ++comp) {
        if (comps.label[comp] < 0)
            continue;
        checkCancellation();
        TracedRegion region;
        region.label = comps.label[comp];
        region.pixels = comps.pixels[comp];
        const auto& list = perComponent[comp];
        std::multimap<std::int64_t, std::size_t> byStart;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!chains[list[i].chain].closed)
                byStart.emplace(list[i].start, i);
        std::vector<bool> taken(list.size(), false);
        auto append = [&](Polyline& ring, const Oriented& o) {
            const auto& pts = chains[o.chain].points;
            std::vector<FPoint> ordered(pts.begin(), pts.end());
            if (o.reversed)
                std::reverse(ordered.begin(), ordered.end());
            // The first point of a following chain is the junction that already ends the ring.
            for (std::size_t k = ring.points.empty() ? 0 : 1; k < ordered.size(); ++k)
                ring.points.push_back(ordered[k]);
        };
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (taken[i])
                continue;
            taken[i] = true;
            Polyline ring;
            ring.closed = true;
            if (chains[list[i].chain].closed) {
                append(ring, list[i]);
                region.rings.push_back(std::move(ring));
                continue;
            }
            append(ring, list[i]);
            std::size_t current = i;
            // Each pass takes a chain not used before, so more passes than chains means that the
            // ring cannot close.
            for (std::size_t guard = 0;; ++guard) {
                if (guard > list.size())
                    throw GenerationError::invalidParameter(openBoundary);
                const Oriented& o = list[current];
                // Heading east with the component below, a right turn goes south around the same
                // pixel, while a left turn would go on to the pixel diagonally across the corner.
                // That one is therefore tried last.
                const Step preferences[3] = {rightTurn(o.last), o.last, leftTurn(o.last)};
                std::optional<std::size_t> next;
                bool closes = false;
                for (const Step& want : preferences) {
                    // The first chain is already taken and `byStart` cannot offer it, so closing
                    // is tested separately. It is tested per direction, so a ring that passes its
                    // start vertex closes only when no preferred turn leads on.
                    if (list[i].start == o.end && list[i].first == want) {
                        closes = true;
                        break;
                    }
                    auto [lo, hi] = byStart.equal_range(o.end);
                    for (auto it = lo; it != hi; ++it)
                        if (!taken[it->second] && list[it->second].first == want) {
                            next = it->second;
                            break;
                        }
                    if (next)
                        break;
                }
                if (closes)
                    break;
                if (!next)
                    throw GenerationError::invalidParameter(openBoundary);
                taken[*next] = true;
                append(ring, list[*next]);
                current = *next;
            }
            // The last point repeats the first.
            if (ring.points.size() > 1 && ring.points.back() == ring.points.front())
                ring.points.pop_back();
            region.rings.push_back(std::move(ring));
        }
        regions.push_back(std::move(region));
    }
    return regions;
}

} // namespace qm::raster
