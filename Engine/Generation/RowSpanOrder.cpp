#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/Generation/FillRows.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Geometry/PathLength.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm::detail {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Above this many sections the next section is taken in row order (each entered at its
// nearest end) rather than searched for among all unsewn sections.
constexpr std::size_t kNearestSearchSectionLimit = 4000;
// Jumps up to this long (mm) need no inside check.
constexpr double kShortJumpMM = 1.0;
// Section ends tried for the shortest travel when no straight jump stays inside the fill.
constexpr std::size_t kRouteCandidates = 16;
// Ring edges visited by the checks whether a jump stays inside the fill.
constexpr std::int64_t kInsideCheckBudget = 20000000;

double orientation(const FPoint& p, const FPoint& q, const FPoint& r)
{
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

bool opposite(double a, double b)
{
    return (a > 0 && b < 0) || (a < 0 && b > 0);
}

// Whether the segments cross at a point inside both; touching ends do not count.
bool properlyCross(const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& d)
{
    return opposite(orientation(a, b, c), orientation(a, b, d)) && opposite(orientation(c, d, a), orientation(c, d, b));
}

// Even-odd inside test over every ring (the outline and its holes).
bool insideRings(const RotatedRings& frame, const FPoint& p)
{
    bool inside = false;
    for (std::size_t r = 0; r < frame.rings.size(); ++r) {
        // A ring that no horizontal edge crossing at p.y can come from changes nothing.
        if (p.y < frame.extents[r].minY || p.y >= frame.extents[r].maxY)
            continue;
        const auto& ring = frame.rings[r];
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
            const FPoint& a = ring[k];
            const FPoint& b = ring[k + 1 == n ? 0 : k + 1];
            if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y)) {
                const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > p.x)
                    inside = !inside;
            }
        }
    }
    return inside;
}

// Whether a jump from a to b crosses no ring edge and runs through the fill's inside.
bool jumpStaysInside(const RotatedRings& frame, const FPoint& a, const FPoint& b)
{
    if (a == b)
        return true;
    const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    for (std::size_t r = 0; r < frame.rings.size(); ++r) {
        // A ring wholly beside the jump cannot cross it.
        const auto& extent = frame.extents[r];
        if (extent.maxX < minX || extent.minX > maxX || extent.maxY < minY || extent.minY > maxY)
            continue;
        const auto& ring = frame.rings[r];
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k)
            if (properlyCross(a, b, ring[k], ring[k + 1 == n ? 0 : k + 1]))
                return false;
    }
    return insideRings(frame, FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
}

// A place on a ring: the point on the edge from ring[edge] to ring[edge + 1].
struct RingPlace {
    std::size_t ring = 0;
    std::size_t edge = 0;
    FPoint point;
};

// From the nearest point of the segment a-b to p.
FPoint offsetFromSegment(const FPoint& p, const FPoint& a, const FPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return FPoint{p.x - a.x - t * dx, p.y - a.y - t * dy};
}

// The ring edge that `p` lies on (within rounding), when there is one.
std::optional<RingPlace> placeOnRings(const RotatedRings& frame, const FPoint& p)
{
    constexpr double kOnEdgeMM = 1e-6;
    std::optional<RingPlace> best;
    double bestDistance = kOnEdgeMM * kOnEdgeMM; // squared
    for (std::size_t r = 0; r < frame.rings.size(); ++r) {
        const auto& ring = frame.rings[r];
        for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
            const FPoint e = offsetFromSegment(p, ring[k], ring[k + 1 == n ? 0 : k + 1]);
            const double d = e.x * e.x + e.y * e.y;
            if (d <= bestDistance) {
                bestDistance = d;
                best = RingPlace{r, k, p};
            }
        }
    }
    return best;
}

// The ring's corners passed going from one place to another on it, the shorter way round
// (the longer when `longer`).
std::vector<FPoint> walkRing(const std::vector<FPoint>& ring, const RingPlace& from, const RingPlace& to,
                             bool longer = false)
{
    const std::size_t n = ring.size();
    std::vector<FPoint> forward, backward;
    if (from.edge != to.edge) {
        for (std::size_t k = (from.edge + 1) % n;; k = (k + 1) % n) {
            forward.push_back(ring[k]);
            if (k == to.edge)
                break;
        }
        for (std::size_t k = from.edge;; k = (k + n - 1) % n) {
            backward.push_back(ring[k]);
            if (k == (to.edge + 1) % n)
                break;
        }
    }
    auto length = [&](const std::vector<FPoint>& corners) {
        double total = 0;
        FPoint at = from.point;
        for (const auto& p : corners) {
            total += at.distance(p);
            at = p;
        }
        return total + at.distance(to.point);
    };
    return (length(forward) <= length(backward)) != longer ? forward : backward;
}

// Longest stitch of sewn travel, along an edge or inside the fill (shorter when the rows'
// stitches are).
constexpr double kTravelStitchMM = 3.5;
// Travel points whose needle position lies nearer than this to the last one kept are passed
// over: no stitch shorter than the quality check's shortest.
constexpr double kShortestTravelStitchMM = 0.2;
// How far from a ring a travel point may lie and still count as on it.
constexpr double kOnRingMM = 0.05;
// Sampling step of the check that a travel leg stays on the fill.
constexpr double kTravelSampleMM = 0.2;
// Travel along the edge is taken while it is at most this many times the way through the fill,
// plus the allowance below.
constexpr double kEdgeWalkFactor = 3.0;
constexpr double kEdgeWalkAllowanceMM = 5.0;

// Travel may lie on top of rows already sewn for at most this long on its way; longer, it
// shows as a thread across the finished fill.
constexpr double kTravelOverSewnRowsMM = 0.5;
// Travel this near the outline or a hole runs along the edge, not over the rows.
constexpr double kAlongEdgeMM = 0.5;

double distanceToRings(const RotatedRings& frame, const FPoint& p)
{
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < frame.rings.size(); ++r) {
        const auto& extent = frame.extents[r];
        if (p.x < extent.minX - best || p.x > extent.maxX + best || p.y < extent.minY - best || p.y > extent.maxY + best)
            continue;
        const auto& ring = frame.rings[r];
        for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
            const FPoint e = offsetFromSegment(p, ring[k], ring[k + 1 == n ? 0 : k + 1]);
            best = std::min(best, std::hypot(e.x, e.y));
        }
    }
    return best;
}

// Whether the needle can sew from a to b without leaving the fill: short, or a straight line
// inside, or every point along it inside or on a ring. Past the budget nothing is trusted.
bool legOnFill(const RotatedRings& frame, const FPoint& a, const FPoint& b, std::int64_t& work)
{
    const double length = a.distance(b);
    if (length <= kShortJumpMM)
        return true;
    const std::int64_t ringCost = std::max<std::int64_t>(frame.totalPoints, 1);
    const auto samples = static_cast<std::int64_t>(std::ceil(length / kTravelSampleMM));
    if (work + 2 * ringCost * (samples + 1) > kInsideCheckBudget)
        return false;
    work += 2 * ringCost;
    if (jumpStaysInside(frame, a, b))
        return true;
    for (std::int64_t s = 1; s < samples; ++s) {
        work += 2 * ringCost;
        const double t = static_cast<double>(s) / static_cast<double>(samples);
        const FPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (!insideRings(frame, p) && distanceToRings(frame, p) > kOnRingMM)
            return false;
    }
    return true;
}

// The rows of a fill sewn so far, to tell where travel would lie on top of them.
class SewnRows {
public:
    explicit SewnRows(const std::vector<RowSpan>& spans) : spans_(spans), sewn_(spans.size(), false)
    {
        for (std::size_t k = 0; k < spans.size();) {
            std::size_t end = k;
            while (end < spans.size() && spans[end].row == spans[k].row)
                ++end;
            rows_.push_back(Row{spans[k].y, k, end});
            k = end;
        }
        std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.y < b.y; });
        double spacing = std::numeric_limits<double>::infinity();
        for (std::size_t r = 1; r < rows_.size(); ++r)
            if (rows_[r].y > rows_[r - 1].y)
                spacing = std::min(spacing, rows_[r].y - rows_[r - 1].y);
        halfSpacing_ = std::isfinite(spacing) ? spacing / 2 : 0;
    }

    void markSewn(std::size_t span) { sewn_[span] = true; }

    // Whether `p` (rotated frame) lies on a row already sewn: within half a row spacing of it,
    // between its ends.
    bool covers(const FPoint& p) const
    {
        auto row = std::lower_bound(rows_.begin(), rows_.end(), p.y - halfSpacing_,
                                    [](const Row& r, double y) { return r.y < y; });
        for (; row != rows_.end() && row->y <= p.y + halfSpacing_; ++row)
            for (std::size_t k = row->begin; k < row->end; ++k)
                if (sewn_[k] && std::min(spans_[k].startX, spans_[k].endX) <= p.x &&
                    p.x <= std::max(spans_[k].startX, spans_[k].endX))
                    return true;
        return false;
    }

private:
    struct Row {
        double y = 0;
        std::size_t begin = 0, end = 0; // its spans in `spans_`
    };
    const std::vector<RowSpan>& spans_;
    std::vector<bool> sewn_;
    std::vector<Row> rows_;
    double halfSpacing_ = 0;
};

// How long the way through `path` (rotated frame) lies on top of rows already sewn, away from
// the edges, counted up to a little past kTravelOverSewnRowsMM; past the budget, the whole
// way counts.
double lengthOverSewnRows(const RotatedRings& frame, const SewnRows& sewn, const std::vector<FPoint>& path,
                          std::int64_t& work)
{
    const std::int64_t ringCost = std::max<std::int64_t>(frame.totalPoints, 1);
    double over = 0;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const FPoint& a = path[k - 1];
        const FPoint& b = path[k];
        const double length = a.distance(b);
        const auto samples = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(length / kTravelSampleMM)));
        for (std::int64_t s = 0; s < samples; ++s) {
            const double t = (static_cast<double>(s) + 0.5) / static_cast<double>(samples);
            const FPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (!sewn.covers(p))
                continue;
            if (work + ringCost > kInsideCheckBudget)
                return std::numeric_limits<double>::infinity();
            work += ringCost;
            if (distanceToRings(frame, p) > kAlongEdgeMM)
                over += length / static_cast<double>(samples);
            // Past the most allowed, how much more no caller asks.
            if (over > kTravelOverSewnRowsMM)
                return over;
        }
    }
    return over;
}

struct Section {
    std::size_t first = 0; // index into the section's span chain
    std::size_t count = 0;
};

// The four ways into a section: at its first or last row, from the row's start or end.
struct Entry {
    bool fromLastRow = false;
    bool reversed = false;
};

Entry entryOf(std::size_t code)
{
    return Entry{(code & 2) != 0, (code & 1) != 0};
}

} // namespace

std::vector<FPoint> travelAlongEdges(const RotatedRings& frame, const FPoint& from, const FPoint& to,
                                     std::int64_t& work)
{
    const std::int64_t checkCost = 2 * std::max<std::int64_t>(frame.totalPoints, 1);
    auto affordable = [&] {
        if (work + checkCost > kInsideCheckBudget)
            return false;
        work += checkCost;
        return true;
    };
    if (from.distance(to) <= kShortJumpMM || !affordable() || jumpStaysInside(frame, from, to))
        return {};

    // The places where the jump crosses a ring, in order along it, between its two ends.
    struct Stop {
        double t = 0;
        std::optional<RingPlace> place;
    };
    // The ends' places on the rings are found only when a piece from them leaves the fill.
    std::vector<Stop> stops{{0.0, std::nullopt}};
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    for (std::size_t r = 0; r < frame.rings.size(); ++r) {
        const auto& ring = frame.rings[r];
        for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
            const FPoint& a = ring[k];
            const FPoint& b = ring[k + 1 == n ? 0 : k + 1];
            if (!properlyCross(from, to, a, b))
                continue;
            const double ex = b.x - a.x;
            const double ey = b.y - a.y;
            const double t = ((a.x - from.x) * ey - (a.y - from.y) * ex) / (dx * ey - dy * ex);
            stops.push_back(Stop{t, RingPlace{r, k, FPoint{from.x + t * dx, from.y + t * dy}}});
        }
    }
    std::sort(stops.begin() + 1, stops.end(), [](const Stop& a, const Stop& b) { return a.t < b.t; });
    stops.push_back(Stop{1.0, std::nullopt});

    // Each piece of the jump outside the fill runs between two places on one ring: the needle
    // goes along that ring's edge instead. Anything else keeps the straight jump.
    std::vector<FPoint> path{from};
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const Stop& a = stops[i];
        const Stop& b = stops[i + 1];
        const double mid = (a.t + b.t) / 2;
        if (insideRings(frame, FPoint{from.x + mid * dx, from.y + mid * dy}))
            continue;
        if (i == 0)
            stops.front().place = placeOnRings(frame, from);
        if (i + 2 == stops.size())
            stops.back().place = placeOnRings(frame, to);
        if (!a.place || !b.place || a.place->ring != b.place->ring)
            return {};
        if (i > 0)
            path.push_back(a.place->point);
        for (const auto& corner : walkRing(frame.rings[a.place->ring], *a.place, *b.place))
            path.push_back(corner);
        if (i + 2 < stops.size())
            path.push_back(b.place->point);
    }
    path.push_back(to);

    // Corners the needle can skip by a straight jump inside the fill are left out.
    std::vector<FPoint> kept;
    const std::size_t last = path.size() - 1;
    std::size_t i = 0;
    while (i < last) {
        std::size_t j = i + 1;
        while (j < last && affordable() && jumpStaysInside(frame, path[i], path[j + 1]))
            ++j;
        // A corner where the jump starts or ends (rounding to the same needle position) adds
        // nothing.
        constexpr double kSamePlaceMM = 0.05;
        if (j < last && (kept.empty() || !(kept.back() == path[j])) && path[j].distance(from) > kSamePlaceMM &&
            path[j].distance(to) > kSamePlaceMM)
            kept.push_back(path[j]);
        i = j;
    }
    return kept;
}

std::vector<OrderedSpan> orderRowSpans(const RotatedRings& frame, const std::vector<RowSpan>& spans,
                                       const std::optional<FPoint>& from, bool offSewnRows)
{
    const std::size_t n = spans.size();
    std::vector<OrderedSpan> order;
    if (n == 0)
        return order;
    order.reserve(n);

    // Link each span to the one span of the next row that continues it.
    std::vector<std::size_t> next(n, kNone);
    std::vector<bool> hasPrevious(n, false);
    std::vector<std::size_t> upCount(n, 0), downCount(n, 0), upPartner(n, kNone);
    // Every pair of overlapping spans in neighbouring rows: the ways from one section to another.
    std::vector<std::pair<std::size_t, std::size_t>> touching;
    std::size_t rowBegin = 0;
    while (rowBegin < n) {
        std::size_t rowEnd = rowBegin;
        while (rowEnd < n && spans[rowEnd].row == spans[rowBegin].row)
            ++rowEnd;
        const std::size_t nextEnd = [&] {
            std::size_t e = rowEnd;
            while (e < n && spans[e].row == spans[rowEnd].row)
                ++e;
            return e;
        }();
        if (rowEnd < n && spans[rowEnd].row == spans[rowBegin].row + 1) {
            std::size_t i = rowBegin;
            std::size_t j = rowEnd;
            while (i < rowEnd && j < nextEnd) {
                const RowSpan& a = spans[i];
                const RowSpan& b = spans[j];
                if (a.scanStartX < b.scanEndX && b.scanStartX < a.scanEndX) {
                    touching.emplace_back(i, j);
                    ++upCount[i];
                    ++downCount[j];
                    upPartner[i] = j;
                }
                if (a.scanEndX < b.scanEndX)
                    ++i;
                else if (b.scanEndX < a.scanEndX)
                    ++j;
                else {
                    ++i;
                    ++j;
                }
            }
            for (std::size_t k = rowBegin; k < rowEnd; ++k)
                if (upCount[k] == 1 && downCount[upPartner[k]] == 1) {
                    next[k] = upPartner[k];
                    hasPrevious[upPartner[k]] = true;
                }
        }
        rowBegin = rowEnd;
    }

    // Sections bottom to top, in the order of their first spans.
    std::vector<std::size_t> chain;
    chain.reserve(n);
    std::vector<Section> sections;
    std::vector<std::size_t> sectionOf(n, kNone);
    std::vector<std::size_t> chainPosition(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        if (hasPrevious[k])
            continue;
        Section section{chain.size(), 0};
        for (std::size_t s = k; s != kNone; s = next[s]) {
            sectionOf[s] = sections.size();
            chainPosition[s] = section.count;
            chain.push_back(s);
            ++section.count;
        }
        sections.push_back(section);
    }

    auto entryRow = [&](const Section& section, const Entry& entry) -> const RowSpan& {
        return spans[chain[section.first + (entry.fromLastRow ? section.count - 1 : 0)]];
    };
    auto entryPoint = [&](const Section& section, const Entry& entry) {
        const RowSpan& span = entryRow(section, entry);
        return FPoint{entry.reversed ? span.endX : span.startX, span.y};
    };
    // The same place on the fill's boundary, for the inside checks.
    auto entryScanPoint = [&](const Section& section, const Entry& entry) {
        const RowSpan& span = entryRow(section, entry);
        return FPoint{entry.reversed ? span.scanEndX : span.scanStartX, span.y};
    };
    std::size_t lastSpan = 0; // the last span sewn
    SewnRows sewnRows(spans);
    // Sews the section serpentine from the entry; returns where the needle ends, on the
    // span ends and on the boundary.
    auto sew = [&](const Section& section, const Entry& entry) {
        bool reversed = entry.reversed;
        std::size_t last = 0;
        for (std::size_t r = 0; r < section.count; ++r) {
            last = chain[section.first + (entry.fromLastRow ? section.count - 1 - r : r)];
            sewnRows.markSewn(last);
            order.push_back(OrderedSpan{last, reversed, {}});
            reversed = !reversed;
        }
        lastSpan = last;
        reversed = !reversed;
        const RowSpan& span = spans[last];
        return std::pair{FPoint{reversed ? span.startX : span.endX, span.y},
                         FPoint{reversed ? span.scanStartX : span.scanEndX, span.y}};
    };

    std::int64_t checkWork = 0;
    const std::int64_t checkCost = 2 * std::max<std::int64_t>(frame.totalPoints, 1);
    std::vector<std::pair<double, std::size_t>> candidates;

    // Sections that touch: for each, the neighbour and the two touching spans (own, other).
    struct Neighbour {
        std::size_t section;
        std::size_t ownSpan;
        std::size_t otherSpan;
    };
    std::vector<std::vector<Neighbour>> neighbours(sections.size());
    for (const auto& [a, b] : touching)
        if (sectionOf[a] != sectionOf[b]) {
            neighbours[sectionOf[a]].push_back(Neighbour{sectionOf[b], a, b});
            neighbours[sectionOf[b]].push_back(Neighbour{sectionOf[a], b, a});
        }
    std::vector<bool> sectionSewn(sections.size(), false);
    sectionSewn[0] = true;

    // The step between two overlapping spans of neighbouring rows, straight across the middle
    // of their overlap: it stays inside the fill.
    auto stepBetween = [&](std::size_t a, std::size_t b, std::vector<FPoint>& points) {
        const double x = (std::max(spans[a].scanStartX, spans[b].scanStartX) +
                          std::min(spans[a].scanEndX, spans[b].scanEndX)) / 2;
        points.push_back(FPoint{x, spans[a].y});
        points.push_back(FPoint{x, spans[b].y});
    };
    // Along a section's chain from span a to span b, row by row.
    auto walkChain = [&](std::size_t a, std::size_t b, std::vector<FPoint>& points) {
        const Section& section = sections[sectionOf[a]];
        std::size_t p = chainPosition[a];
        const std::size_t q = chainPosition[b];
        while (p != q) {
            const std::size_t p2 = p < q ? p + 1 : p - 1;
            stepBetween(chain[section.first + p], chain[section.first + p2], points);
            p = p2;
        }
    };
    struct Route {
        std::size_t arrival = 0; // the entry row's span of the unsewn section reached
        Entry entry;
        std::vector<FPoint> points; // where the needle jumps through before the entry
        double length = 0;          // of the travel from the needle to the entry
    };
    // Breadth-first from one section: every section reachable with the fewest sections
    // crossed, in the order found.
    struct Tree {
        std::size_t start = kNone;
        std::vector<std::size_t> parent; // kNone: not reached (or the start)
        std::vector<std::size_t> via;    // index into the parent's neighbours
        std::vector<std::size_t> found;  // the start, then the others as found
    };
    auto grow = [&](std::size_t start, Tree& tree) {
        tree.start = start;
        tree.parent.assign(sections.size(), kNone);
        tree.via.assign(sections.size(), kNone);
        tree.found.assign(1, start);
        for (std::size_t head = 0; head < tree.found.size(); ++head) {
            const std::size_t s = tree.found[head];
            for (std::size_t k = 0; k < neighbours[s].size(); ++k) {
                const std::size_t t = neighbours[s][k].section;
                if (t == start || tree.parent[t] != kNone)
                    continue;
                tree.parent[t] = s;
                tree.via[t] = k;
                tree.found.push_back(t);
            }
        }
    };
    // The fewest sections to cross from the section of span `from` (the tree's start) to the wanted section
    // (entered as given), or with none wanted to an unsewn one (entered at its end row nearer
    // along its chain, from the nearer side); the travel goes along rows and across the
    // overlaps of neighbouring rows, starting with `lead` when given, then is shortened to
    // straight jumps by `shorten`.
    auto route = [&](const Tree& tree, std::size_t from, const FPoint& needle, std::size_t wanted, Entry wantedEntry,
                     const std::optional<FPoint>& lead) -> std::optional<Route> {
        const std::size_t start = tree.start;
        std::size_t target = kNone;
        if (wanted == kNone) {
            for (std::size_t k = 1; k < tree.found.size() && target == kNone; ++k)
                if (!sectionSewn[tree.found[k]])
                    target = tree.found[k];
        } else if (wanted == start || tree.parent[wanted] != kNone) {
            target = wanted;
        }
        if (target == kNone)
            return std::nullopt;
        std::vector<const Neighbour*> steps;
        for (std::size_t s = target; s != start; s = tree.parent[s])
            steps.push_back(&neighbours[tree.parent[s]][tree.via[s]]);
        std::reverse(steps.begin(), steps.end());

        Route route;
        std::vector<FPoint> points;
        if (lead)
            points.push_back(*lead);
        std::size_t span = from;
        for (const Neighbour* step : steps) {
            walkChain(span, step->ownSpan, points);
            stepBetween(step->ownSpan, step->otherSpan, points);
            span = step->otherSpan;
        }
        const Section& section = sections[target];
        const std::size_t position = chainPosition[span];
        if (wanted == kNone)
            wantedEntry.fromLastRow = section.count - 1 - position < position;
        route.entry = wantedEntry;
        route.arrival = chain[section.first + (route.entry.fromLastRow ? section.count - 1 : 0)];
        walkChain(span, route.arrival, points);
        if (wanted == kNone) {
            const double x = points.empty() ? needle.x : points.back().x;
            const RowSpan& entryRowSpan = spans[route.arrival];
            route.entry.reversed = std::abs(entryRowSpan.endX - x) < std::abs(entryRowSpan.startX - x);
        }

        route.points = std::move(points);
        FPoint previous = needle;
        for (const auto& p : route.points) {
            route.length += previous.distance(p);
            previous = p;
        }
        route.length += previous.distance(entryPoint(section, route.entry));
        return route;
    };
    // Keeps a travel point only where the straight jump past it would leave the fill, while
    // the check budget lasts.
    auto shorten = [&](Route& found, const FPoint& needleScan) {
        std::vector<FPoint> checked;
        checked.reserve(found.points.size() + 2);
        checked.push_back(needleScan);
        checked.insert(checked.end(), found.points.begin(), found.points.end());
        checked.push_back(entryScanPoint(sections[sectionOf[found.arrival]], found.entry));
        found.points.clear();
        const std::size_t last = checked.size() - 1;
        std::size_t i = 0;
        while (i < last) {
            std::size_t j = i + 1;
            while (j < last && checkWork + checkCost <= kInsideCheckBudget) {
                checkWork += checkCost;
                if (!jumpStaysInside(frame, checked[i], checked[j + 1]))
                    break;
                ++j;
            }
            if (j < last && (found.points.empty() || !(found.points.back() == checked[j])))
                found.points.push_back(checked[j]);
            i = j;
        }
    };

    // The first section starts where the row order starts: its first row in that row's
    // own direction.
    const Entry firstEntry{false, spans[chain[sections.front().first]].row % 2 == 1};
    // Coming from an earlier pass, the needle travels there inside the fill: straight when
    // that stays inside, else from the span nearest to it that a straight jump reaches.
    std::vector<FPoint> startTravel;
    if (from && !jumpStaysInside(frame, *from, entryScanPoint(sections.front(), firstEntry))) {
        std::vector<std::pair<double, std::size_t>> nearest;
        nearest.reserve(n);
        for (std::size_t k = 0; k < n; ++k) {
            const FPoint q{std::clamp(from->x, spans[k].scanStartX, spans[k].scanEndX), spans[k].y};
            nearest.emplace_back(from->distance(q), k);
        }
        std::sort(nearest.begin(), nearest.end());
        for (std::size_t c = 0; c < nearest.size() && checkWork + checkCost <= kInsideCheckBudget; ++c) {
            checkWork += checkCost;
            const RowSpan& span = spans[nearest[c].second];
            const FPoint q{std::clamp(from->x, span.scanStartX, span.scanEndX), span.y};
            if (!jumpStaysInside(frame, *from, q))
                continue;
            Tree tree;
            grow(sectionOf[nearest[c].second], tree);
            if (auto found = route(tree, nearest[c].second, *from, 0, firstEntry, q)) {
                shorten(*found, *from);
                startTravel = std::move(found->points);
            }
            break;
        }
    }
    // Plain variables rather than a structured binding: lambdas below capture them.
    FPoint at;
    FPoint atScan;
    std::tie(at, atScan) = sew(sections.front(), firstEntry);
    order.front().travel = std::move(startTravel);
    if (sections.size() == 1)
        return order;

    if (sections.size() > kNearestSearchSectionLimit) {
        for (std::size_t s = 1; s < sections.size(); ++s) {
            std::size_t best = 0;
            double bestDistance = std::numeric_limits<double>::infinity();
            for (std::size_t code = 0; code < 4; ++code) {
                const double d = at.distance(entryPoint(sections[s], entryOf(code)));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = code;
                }
            }
            std::tie(at, atScan) = sew(sections[s], entryOf(best));
        }
        return order;
    }

    std::vector<std::size_t> remaining;
    remaining.reserve(sections.size() - 1);
    for (std::size_t s = 1; s < sections.size(); ++s)
        remaining.push_back(s);
    Tree tree;
    while (!remaining.empty()) {
        candidates.clear();
        for (std::size_t r = 0; r < remaining.size(); ++r)
            for (std::size_t code = 0; code < 4; ++code) {
                const FPoint p = entryPoint(sections[remaining[r]], entryOf(code));
                const double dx = p.x - at.x;
                const double dy = p.y - at.y;
                candidates.emplace_back(dx * dx + dy * dy, r * 4 + code);
            }
        std::sort(candidates.begin(), candidates.end());
        // Of the nearest few section ends, the one with the shortest travel inside the fill:
        // a straight jump where it stays inside, else through the sections in between. A
        // cover first takes the nearest end that travel reaches off the rows already sewn:
        // straight, across to the entry row and along it, or along the edge both lie on.
        std::size_t chosen = kNone;
        if (offSewnRows)
            for (std::size_t c = 0; c < candidates.size() && c < kRouteCandidates && chosen == kNone; ++c) {
                const std::size_t code = candidates[c].second;
                const FPoint to = entryScanPoint(sections[remaining[code / 4]], entryOf(code % 4));
                if (checkWork + 4 * checkCost > kInsideCheckBudget)
                    break;
                checkWork += 4 * checkCost;
                if (jumpStaysInside(frame, atScan, to) &&
                    lengthOverSewnRows(frame, sewnRows, {atScan, to}, checkWork) <= kTravelOverSewnRowsMM) {
                    chosen = code;
                    break;
                }
                // The edge first: the way across and along samples the fill and costs most.
                const auto a = placeOnRings(frame, atScan);
                const auto b = a ? placeOnRings(frame, to) : std::nullopt;
                if (a && b && a->ring == b->ring) {
                    chosen = code;
                    break;
                }
                const FPoint corner{atScan.x, to.y};
                if (legOnFill(frame, atScan, corner, checkWork) && legOnFill(frame, corner, to, checkWork) &&
                    lengthOverSewnRows(frame, sewnRows, {atScan, corner, to}, checkWork) <= kTravelOverSewnRowsMM)
                    chosen = code;
            }
        const bool chosenOffSewnRows = chosen != kNone;
        double chosenLength = std::numeric_limits<double>::infinity();
        std::optional<Route> best;
        bool grown = false;
        auto treeHere = [&]() -> const Tree& {
            if (!grown)
                grow(sectionOf[lastSpan], tree);
            grown = true;
            return tree;
        };
        auto reachesStraight = [&](std::size_t c) {
            // A jump this short runs within half of its length of the boundary: it crosses
            // nothing unsewn even where the boundary curves away between its ends.
            if (candidates[c].first <= kShortJumpMM * kShortJumpMM)
                return true;
            if (checkWork + checkCost > kInsideCheckBudget)
                return false;
            checkWork += checkCost;
            const std::size_t code = candidates[c].second;
            return jumpStaysInside(frame, atScan, entryScanPoint(sections[remaining[code / 4]], entryOf(code % 4)));
        };
        for (std::size_t c = 0; !chosenOffSewnRows && c < candidates.size() && c < kRouteCandidates; ++c) {
            if (candidates[c].first >= chosenLength * chosenLength)
                break;
            const std::size_t code = candidates[c].second;
            if (reachesStraight(c)) {
                chosen = code;
                chosenLength = std::sqrt(candidates[c].first);
                best.reset();
                continue;
            }
            auto found = route(treeHere(), lastSpan, at, remaining[code / 4], entryOf(code % 4), std::nullopt);
            if (found && found->length < chosenLength) {
                chosen = code;
                chosenLength = found->length;
                best = std::move(found);
            }
        }
        // Past those, the nearest end a straight jump reaches, else any unsewn section the
        // sections connect to, else the nearest end.
        for (std::size_t c = kRouteCandidates; chosen == kNone && c < candidates.size(); ++c)
            if (reachesStraight(c))
                chosen = candidates[c].second;
        if (chosen == kNone) {
            best = route(treeHere(), lastSpan, at, kNone, Entry{}, std::nullopt);
            if (best) {
                const std::size_t target = sectionOf[best->arrival];
                const auto r = static_cast<std::size_t>(
                    std::find(remaining.begin(), remaining.end(), target) - remaining.begin());
                chosen = r * 4 + (best->entry.fromLastRow ? 2 : 0) + (best->entry.reversed ? 1 : 0);
            } else {
                chosen = candidates.front().second;
            }
        }
        std::vector<FPoint> travel;
        if (best) {
            shorten(*best, atScan);
            travel = std::move(best->points);
        }
        const std::size_t r = chosen / 4;
        const std::size_t sewnBefore = order.size();
        std::tie(at, atScan) = sew(sections[remaining[r]], entryOf(chosen % 4));
        order[sewnBefore].travel = std::move(travel);
        sectionSewn[remaining[r]] = true;
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(r));
    }
    return order;
}

} // namespace qm::detail

namespace qm::detail {

namespace {

// The way from `from` to `to` (both on the fill's boundary or inside it) as the points of the
// rotated frame between them: along the ring both lie on when that is not much longer than
// the way through `via`, else through `via` with each leg taken around the holes and corners
// it would cross; nothing when neither stays on the fill. With `sewn` rows given, a way that
// would lie on top of them gives way to the shortest that does not: through `via`, across to
// the landing row and along it, or along the ring either way round. Where none does, nothing
// when a straight jump stays over the fill (a trim there), else the way stays: sewn travel
// inside the fill rather than a jump across a hole.
std::optional<std::vector<FPoint>> sewnWay(const RotatedRings& frame, const FPoint& from, const std::vector<FPoint>& via,
                                           const FPoint& to, std::int64_t& work, const SewnRows* sewn = nullptr)
{
    // A turn between neighbouring rows: one stitch, within a hair of the edge it follows.
    if (via.empty() && from.distance(to) <= kShortJumpMM)
        return std::vector<FPoint>{};
    std::optional<std::vector<FPoint>> inside;
    {
        std::vector<FPoint> route{from};
        route.insert(route.end(), via.begin(), via.end());
        route.push_back(to);
        std::vector<FPoint> way{from};
        bool onFill = true;
        for (std::size_t k = 0; k + 1 < route.size() && onFill; ++k) {
            for (const auto& corner : travelAlongEdges(frame, route[k], route[k + 1], work))
                way.push_back(corner);
            way.push_back(route[k + 1]);
        }
        for (std::size_t k = 0; k + 1 < way.size() && onFill; ++k)
            onFill = legOnFill(frame, way[k], way[k + 1], work);
        if (onFill)
            inside = std::move(way);
    }
    // Along the edge: only when both ends lie on one ring.
    const double insideLength = inside ? pathLength(*inside) : std::numeric_limits<double>::infinity();
    std::optional<RingPlace> a, b;
    if (from.distance(to) > 0 && work + 4 * std::max<std::int64_t>(frame.totalPoints, 1) <= kInsideCheckBudget) {
        work += 2 * std::max<std::int64_t>(frame.totalPoints, 1);
        a = placeOnRings(frame, from);
        b = a ? placeOnRings(frame, to) : std::nullopt;
        if (!(a && b && a->ring == b->ring))
            a.reset();
    }
    auto alongEdge = [&](bool longer) {
        std::vector<FPoint> edge{from};
        for (const auto& corner : walkRing(frame.rings[a->ring], *a, *b, longer))
            edge.push_back(corner);
        edge.push_back(to);
        return edge;
    };
    std::optional<std::vector<FPoint>> through = inside;
    // A way along the ring lies on the edge, off the rows, and needs no check.
    bool onEdge = false;
    if (a) {
        auto edge = alongEdge(false);
        if (!inside || pathLength(edge) <= kEdgeWalkFactor * insideLength + kEdgeWalkAllowanceMM) {
            inside = std::move(edge);
            onEdge = true;
        }
    }
    if (sewn && inside && !onEdge && lengthOverSewnRows(frame, *sewn, *inside, work) > kTravelOverSewnRowsMM) {
        std::vector<std::vector<FPoint>> ways;
        if (through)
            ways.push_back(std::move(*through));
        // Across the rows to the height of the row where the needle lands, then along that row
        // (still to come) to its start: the row sewn next covers the way.
        if (const FPoint corner{from.x, to.y}; legOnFill(frame, from, corner, work) && legOnFill(frame, corner, to, work))
            ways.push_back({from, corner, to});
        if (a) {
            ways.push_back(alongEdge(false));
            ways.push_back(alongEdge(true));
        }
        // Where none keeps off them, a trim whose jump stays over the fill is cleaner than
        // thread across the finished rows; a jump across a hole or past the outline is not.
        if (jumpStaysInside(frame, from, to))
            inside.reset();
        double shortest = std::numeric_limits<double>::infinity();
        for (auto& way : ways) {
            const double length = pathLength(way);
            if (length < shortest && lengthOverSewnRows(frame, *sewn, way, work) <= kTravelOverSewnRowsMM) {
                shortest = length;
                inside = std::move(way);
            }
        }
    }
    // The ends themselves are where the needle leaves and lands, which the caller adds.
    if (inside) {
        inside->pop_back();
        inside->erase(inside->begin());
    }
    return inside;
}

// Calls `sew` with each needle point along `points` (machine frame, millimetres), after the
// first point, no more than `stitchLengthMM` apart. Every step counts against the record limit,
// from the `requested` records already laid out, so that the limit bounds the work.
template <class Sew>
void forEachStep(const std::vector<FPoint>& points, double stitchLengthMM, std::int64_t requested, Sew&& sew)
{
    for (std::size_t k = 1; k < points.size(); ++k) {
        const FPoint& a = points[k - 1];
        const FPoint& b = points[k];
        const std::int64_t n = segmentStepCount(a.distance(b), stitchLengthMM);
        if (requested + n > kGeneratedRecordLimit)
            throw GenerationError::invalidParameter("Too many generated stitches");
        requested += n;
        for (std::int64_t i = 1; i <= n; ++i) {
            const double f = static_cast<double>(i) / static_cast<double>(n);
            sew(Point(static_cast<std::int32_t>(std::round((a.x + (b.x - a.x) * f) * 10)),
                      static_cast<std::int32_t>(std::round((a.y + (b.y - a.y) * f) * 10))));
        }
    }
}

// Appends stitches from the needle through `path` (machine frame, millimetres; the first
// point is where the needle stands), no longer than `stitchLengthMM`, passing over points
// too near the last one kept.
void appendTravelStitches(const std::vector<FPoint>& path, double stitchLengthMM, StitchBlock& block)
{
    if (path.size() < 2)
        return;
    auto apart = [](const FPoint& a, const FPoint& b) {
        const double dx = std::round(a.x * 10) - std::round(b.x * 10);
        const double dy = std::round(a.y * 10) - std::round(b.y * 10);
        return std::hypot(dx, dy) >= kShortestTravelStitchMM * 10;
    };
    std::vector<FPoint> kept{path.front()};
    for (std::size_t k = 1; k + 1 < path.size(); ++k)
        if (apart(path[k], kept.back()))
            kept.push_back(path[k]);
    if (kept.size() > 1 && !apart(path.back(), kept.back()))
        kept.back() = path.back();
    else if (apart(path.back(), kept.back()))
        kept.push_back(path.back());
    Point last = *block.lastPosition();
    forEachStep(kept, stitchLengthMM, static_cast<std::int64_t>(block.stitches().size()), [&](const Point& p) {
        if (p == last)
            return;
        block.append(Stitch::stitchTo(p));
        last = p;
    });
}

// Appends the run through `points` (machine frame, millimetres) without a jump: the needle
// already stands at its start, or lands there after a trim (then the run is tied in).
void appendJoinedRun(const std::vector<FPoint>& points, StitchBlock& block, double stitchLengthMM, bool tieIn)
{
    if (points.empty())
        return;
    auto machine = [](const FPoint& p) {
        return Point(static_cast<std::int32_t>(std::round(p.x * 10)), static_cast<std::int32_t>(std::round(p.y * 10)));
    };
    const Point start = machine(points.front());
    const auto& records = block.stitches();
    const bool sewnOn = !records.empty() && records.back().kind == Stitch::Kind::stitch;
    Point last = start;
    // Sewn on from a needle a hair from the start (a turn shorter than the shortest stitch):
    // the run goes on from the needle rather than sewing that short stitch.
    if (sewnOn && !tieIn) {
        const Point at = records.back().point;
        const double dx = double(at.x) - start.x, dy = double(at.y) - start.y;
        if (std::hypot(dx, dy) < kShortestTravelStitchMM * 10)
            last = at;
        else
            block.append(Stitch::stitchTo(start));
    } else {
        block.append(Stitch::stitchTo(start));
    }
    bool tied = !tieIn;
    forEachStep(points, stitchLengthMM, static_cast<std::int64_t>(records.size()), [&](const Point& p) {
        if (p == last)
            return;
        if (!tied) {
            for (const auto& stitch : tieStitches(start, p, kFillTrimTie))
                block.append(stitch);
            tied = true;
        }
        block.append(Stitch::stitchTo(p));
        last = p;
    });
}

// Ties off back along the stitches just sewn, trims and jumps to `to`.
void appendTrimTo(StitchBlock& block, const Point& to)
{
    const auto& records = block.stitches();
    if (!records.empty() && records.back().kind == Stitch::Kind::stitch) {
        const Point end = records.back().point;
        for (std::size_t i = records.size() - 1; i-- > 0 && records[i].kind == Stitch::Kind::stitch;)
            if (records[i].point != end) {
                const Point toward = records[i].point;
                for (const auto& stitch : tieStitches(end, toward, kFillTrimTie))
                    block.append(stitch);
                break;
            }
    }
    block.append(Stitch::trim);
    block.append(Stitch::jumpTo(to));
}

} // namespace

void sewRowSpans(const RotatedRings& frame, const std::vector<RowSpan>& spans, const std::vector<OrderedSpan>& order,
                 const std::vector<double>& phases, double stitchLengthMM, JitterSource* jitter,
                 double jitterAmount, StitchBlock& block, bool offSewnRows)
{
    const double c = frame.cosine;
    const double s = frame.sine;
    auto back = [&](const FPoint& p) { return FPoint{p.x * c - p.y * s, p.x * s + p.y * c}; };
    std::int64_t work = 0;
    SewnRows sewnRows(spans);
    // Where the last span ended: the needle and the same place on the fill's boundary.
    std::optional<FPoint> endAt, endScan;
    std::vector<FPoint> points, path;
    for (const auto& sewn : order) {
        const RowSpan& span = spans[sewn.index];
        const double phase = phases[static_cast<std::size_t>(span.row) % phases.size()];
        rowSpanPoints(frame, span.startX, span.endX, span.y, phase, stitchLengthMM, sewn.reversed, jitter,
                      jitterAmount, points);
        const FPoint startAt{sewn.reversed ? span.endX : span.startX, span.y};
        const FPoint startScan{sewn.reversed ? span.scanEndX : span.scanStartX, span.y};
        bool tieIn = false;
        if (!block.isEmpty()) {
            const FPoint needle = endAt ? *endAt : *rotatedPosition(frame, block);
            const FPoint from = endScan ? *endScan : needle;
            if (auto way = sewnWay(frame, from, sewn.travel, startScan, work, offSewnRows ? &sewnRows : nullptr)) {
                // From the needle straight into the way and out of it to the span: the span
                // ends lie on the boundary's points widened or narrowed along the row.
                path.clear();
                path.push_back(back(needle));
                for (const auto& p : *way)
                    path.push_back(back(p));
                path.push_back(back(startAt));
                appendTravelStitches(path, std::min(stitchLengthMM, kTravelStitchMM), block);
            } else {
                appendTrimTo(block, Point(static_cast<std::int32_t>(std::round(points.front().x * 10)),
                                          static_cast<std::int32_t>(std::round(points.front().y * 10))));
                tieIn = true;
            }
        }
        appendJoinedRun(points, block, stitchLengthMM, tieIn);
        sewnRows.markSewn(sewn.index);
        endAt = FPoint{sewn.reversed ? span.startX : span.endX, span.y};
        endScan = FPoint{sewn.reversed ? span.scanStartX : span.scanEndX, span.y};
    }
}

void appendRunInFill(const RotatedRings& frame, const std::vector<FPoint>& points, double stitchLengthMM,
                     StitchBlock& block)
{
    if (points.empty())
        return;
    // A run that starts where the needle stands (the next cell of a cross-stitch row, the next
    // loop of an echo) needs no way there.
    bool tieIn = false;
    if (const auto& at = block.lastPosition()) {
        const double dx = at->x / 10.0 - points.front().x, dy = at->y / 10.0 - points.front().y;
        if (std::hypot(dx, dy) >= kShortestTravelStitchMM)
            tieIn = joinInFill(frame, points.front(), stitchLengthMM, block);
    }
    appendJoinedRun(points, block, stitchLengthMM, tieIn);
}

bool joinInFill(const RotatedRings& frame, const FPoint& to, double stitchLengthMM, StitchBlock& block)
{
    const auto position = block.lastPosition();
    if (!position)
        return false;
    std::int64_t work = 0;
    const FPoint needle{position->x / 10.0, position->y / 10.0};
    if (auto way = sewnWay(frame, needle, {}, to, work)) {
        std::vector<FPoint> path{needle};
        path.insert(path.end(), way->begin(), way->end());
        path.push_back(to);
        appendTravelStitches(path, std::min(stitchLengthMM, kTravelStitchMM), block);
        return false;
    }
    appendTrimTo(block, Point(static_cast<std::int32_t>(std::round(to.x * 10)), static_cast<std::int32_t>(std::round(to.y * 10))));
    return true;
}

} // namespace qm::detail
