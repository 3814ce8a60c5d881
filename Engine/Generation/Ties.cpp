#include "Engine/Generation/Ties.h"

#include <algorithm>
#include <cmath>

#include "Engine/Stitches/StitchBlock.h"

namespace qm {

std::vector<Stitch> tieStitches(Point from, Point toward, TiePolicy policy)
{
    std::vector<Stitch> result;
    std::vector<double> pattern;
    switch (policy) {
    case TiePolicy::manual: return result;
    case TiePolicy::automatic: pattern = {1.0}; break;
    case TiePolicy::lockStitch: pattern = {0.6, 0.3}; break;
    }
    // Differences in 64 bits: two Int32 coordinates never overflow there.
    const double dx = static_cast<double>(static_cast<std::int64_t>(toward.x) - from.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(toward.y) - from.y);
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        return result;
    for (double distanceMM : pattern) {
        const double f = std::min(distanceMM * 10 / length, 1.0);
        // With f ≤ 1 the step stays between the two Int32 points, so it fits Int32.
        const Point p(static_cast<std::int32_t>(std::round(from.x + dx * f)),
                      static_cast<std::int32_t>(std::round(from.y + dy * f)));
        if (p == from)
            continue;
        result.push_back(Stitch::stitchTo(p));
        result.push_back(Stitch::stitchTo(from));
    }
    return result;
}

void insertTieIn(std::vector<Stitch>& records, TiePolicy policy)
{
    auto anchor = std::find_if(records.begin(), records.end(),
                               [](const Stitch& s) { return s.kind == Stitch::Kind::stitch; });
    if (anchor == records.end())
        return;
    const Point start = anchor->point;
    std::optional<Point> direction;
    for (auto it = anchor + 1; it != records.end() && it->kind == Stitch::Kind::stitch; ++it) {
        if (it->point != start) {
            direction = it->point;
            break;
        }
    }
    if (!direction)
        return;
    auto tie = tieStitches(start, *direction, policy);
    records.insert(anchor + 1, tie.begin(), tie.end());
}

std::int64_t appendTieOff(StitchBlock& block, TiePolicy policy)
{
    const auto& records = block.stitches();
    if (records.empty() || records.back().kind != Stitch::Kind::stitch)
        return 0;
    const Point end = records.back().point;
    std::optional<Point> direction;
    for (std::size_t i = records.size() - 1; i-- > 0;) {
        if (records[i].kind != Stitch::Kind::stitch)
            break;
        if (records[i].point != end) {
            direction = records[i].point;
            break;
        }
    }
    if (!direction)
        return 0;
    auto tie = tieStitches(end, *direction, policy);
    for (const auto& stitch : tie)
        block.append(stitch);
    return static_cast<std::int64_t>(tie.size());
}

} // namespace qm
