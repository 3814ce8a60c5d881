#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/Generation/FillRows.h"

namespace qm::detail {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Above this many sections the next section is taken in row order (each entered at its
// nearest end) rather than searched for among all unsewn sections.
constexpr std::size_t kNearestSearchSectionLimit = 4000;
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
    for (const auto& ring : frame.rings) {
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
    for (const auto& ring : frame.rings) {
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k)
            if (properlyCross(a, b, ring[k], ring[k + 1 == n ? 0 : k + 1]))
                return false;
    }
    return insideRings(frame, FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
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

std::vector<OrderedSpan> orderRowSpans(const RotatedRings& frame, const std::vector<RowSpan>& spans)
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
    for (std::size_t k = 0; k < n; ++k) {
        if (hasPrevious[k])
            continue;
        Section section{chain.size(), 0};
        for (std::size_t s = k; s != kNone; s = next[s]) {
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
    // Sews the section serpentine from the entry; returns where the needle ends, on the
    // span ends and on the boundary.
    auto sew = [&](const Section& section, const Entry& entry) {
        bool reversed = entry.reversed;
        std::size_t last = 0;
        for (std::size_t r = 0; r < section.count; ++r) {
            last = chain[section.first + (entry.fromLastRow ? section.count - 1 - r : r)];
            order.push_back(OrderedSpan{last, reversed});
            reversed = !reversed;
        }
        reversed = !reversed;
        const RowSpan& span = spans[last];
        return std::pair{FPoint{reversed ? span.startX : span.endX, span.y},
                         FPoint{reversed ? span.scanStartX : span.scanEndX, span.y}};
    };

    // The first section starts where the row order starts: its first row in that row's
    // own direction.
    auto [at, atScan] = sew(sections.front(), Entry{false, spans[chain[sections.front().first]].row % 2 == 1});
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
    std::vector<std::pair<double, std::size_t>> candidates;
    std::int64_t checkWork = 0;
    const std::int64_t checkCost = 2 * std::max<std::int64_t>(frame.totalPoints, 1);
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
        std::size_t chosen = candidates.front().second;
        for (std::size_t c = 0; c < candidates.size() && checkWork + checkCost <= kInsideCheckBudget; ++c) {
            checkWork += checkCost;
            const std::size_t code = candidates[c].second;
            if (jumpStaysInside(frame, atScan, entryScanPoint(sections[remaining[code / 4]], entryOf(code % 4)))) {
                chosen = code;
                break;
            }
        }
        const std::size_t r = chosen / 4;
        std::tie(at, atScan) = sew(sections[remaining[r]], entryOf(chosen % 4));
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(r));
    }
    return order;
}

} // namespace qm::detail
