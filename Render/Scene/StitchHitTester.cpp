/*
 * Finds thread segments near a point through a uniform grid, and derives length, angle and local
 * density for one segment. The constructor builds the grid once; queries then visit the cells
 * around the point and measure the exact distance to each candidate. Cell entries lie in one flat
 * array, with cellStart_ marking where each cell begins. StitchInfo needs a tester built from the
 * same scene, since it checks the index against the scene but counts neighbours through the
 * tester.
 */
#include "Render/Scene/StitchHitTester.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

constexpr float kPi = 3.1415925f;

// Projects p onto the segment and clamps the position to its ends. A segment of almost no length
// is treated as the point a, which avoids dividing by zero.
float distanceTo(Float2 p, const ThreadSegment& s, Float2* closest)
{
    const Float2 e = s.b - s.a;
    const float ee = e.dot(e);
    Float2 q = s.a;
    if (ee > 1e-12f) {
        float t = (p - s.a).dot(e) / ee;
        t = std::clamp(t, 0.0f, 1.0f);
        q = s.a + e * t;
    }
    if (closest)
        *closest = q;
    return (q - p).length();
}

// The negated test also sends NaN to 0. Both limits are checked before the cast because converting
// an out-of-range double to an integer is undefined.
std::int64_t clampIndex(double v, std::int64_t last)
{
    if (!(v > 0))
        return 0;
    if (v >= static_cast<double>(last))
        return last;
    return static_cast<std::int64_t>(v);
}

} // namespace

StitchHitTester::StitchHitTester(const StitchScene& scene, std::optional<float> cellMM)
    : segments_(scene.segments())
{
    const Bounds& b = scene.bounds();
    // Indices are stored in 32 bits; a scene beyond that range is not indexed.
    if (segments_.empty() || b.isEmpty()
        || segments_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    float w = static_cast<float>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0f;
    float h = static_cast<float>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0f;
    if (w <= 0.01f)
        w = 0.01f;
    if (h <= 0.01f)
        h = 0.01f;
    float c;
    if (cellMM && std::isfinite(*cellMM) && *cellMM > 0) {
        c = *cellMM;
    } else {
        // Aims at an area per cell that holds about four segments if they were spread evenly:
        // 10000 segments on 100 × 100 mm give 2 mm cells. The cap comes after the 0.25 mm floor,
        // so it wins for designs smaller than that.
        c = std::sqrt(w * h / static_cast<float>(segments_.size()) * 4.0f);
        if (c <= 0.25f)
            c = 0.25f;
        if (c > std::max(w, h))
            c = std::max(w, h);
    }
    cellMM_ = c;
    origin_ = {static_cast<float>(b.minX) / 10.0f, static_cast<float>(b.minY) / 10.0f};
    cols_ = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(w / c)) + 1, maxCellsPerSide);
    rows_ = std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(h / c)) + 1, maxCellsPerSide);
    const float r = 1.0f / c;
    // Covers the segment's bounding box, so a diagonal one is also entered in cells it never
    // crosses; the distance test in the queries sorts those out. Positions past the last column or
    // row fall into the last one, as they do in queryRange.
    auto rect = [&](const ThreadSegment& s) {
        auto cell = [](float v, std::int64_t last) -> std::int64_t {
            if (!(v > 0))
                return 0;
            if (v >= static_cast<float>(last))
                return last;
            return static_cast<std::int64_t>(v);
        };
        return CellRange{cell(r * (std::min(s.a.x, s.b.x) - origin_.x), cols_ - 1),
                         cell(r * (std::max(s.a.x, s.b.x) - origin_.x), cols_ - 1),
                         cell(r * (std::min(s.a.y, s.b.y) - origin_.y), rows_ - 1),
                         cell(r * (std::max(s.a.y, s.b.y) - origin_.y), rows_ - 1)};
    };
    const auto cellCount = static_cast<std::size_t>(cols_ * rows_);
    // Each count is stored one slot late so that the running sum turns it into start offsets:
    // cells with 2, 0 and 3 entries give 0, 2, 0, 3 and then 0, 2, 2, 5. The 64-bit type lets the
    // total be checked before it is narrowed.
    std::vector<std::int64_t> counts(cellCount + 1, 0);
    for (const auto& s : segments_) {
        const auto k = rect(s);
        for (auto row = k.r0; row <= k.r1; ++row)
            for (auto col = k.c0; col <= k.c1; ++col)
                ++counts[static_cast<std::size_t>(row * cols_ + col) + 1];
    }
    for (std::size_t i = 1; i <= cellCount; ++i)
        counts[i] += counts[i - 1];
    if (counts[cellCount] > std::numeric_limits<std::int32_t>::max()) {
        // Too many cell entries for 32-bit offsets: one cell covering everything.
        cols_ = rows_ = 1;
        cellMM_ = std::max(w, h);
        cellStart_ = {0, static_cast<std::int32_t>(segments_.size())};
        entries_.resize(segments_.size());
        for (std::size_t i = 0; i < segments_.size(); ++i)
            entries_[i] = static_cast<std::int32_t>(i);
        return;
    }
    cellStart_.assign(counts.begin(), counts.end());
    entries_.assign(static_cast<std::size_t>(counts[cellCount]), 0);
    // A separate copy of the starts advances as entries are written, leaving cellStart_ intact.
    // Filling in segment order keeps the indices in each cell ascending.
    std::vector<std::int32_t> cursor(cellStart_);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const auto k = rect(segments_[i]);
        for (auto row = k.r0; row <= k.r1; ++row)
            for (auto col = k.c0; col <= k.c1; ++col)
                entries_[static_cast<std::size_t>(cursor[static_cast<std::size_t>(row * cols_ + col)]++)] =
                    static_cast<std::int32_t>(i);
    }
}

StitchHitTester::CellRange StitchHitTester::queryRange(Float2 p, float r) const
{
    return {clampIndex(std::floor((p.x - r - origin_.x) / cellMM_), cols_ - 1),
            clampIndex(std::floor((p.x + r - origin_.x) / cellMM_), cols_ - 1),
            clampIndex(std::floor((p.y - r - origin_.y) / cellMM_), rows_ - 1),
            clampIndex(std::floor((p.y + r - origin_.y) / cellMM_), rows_ - 1)};
}

// A visible count of zero or less excludes every segment, since the queries skip any index at or
// above the limit.
std::int64_t StitchHitTester::limit(std::optional<std::int64_t> visible) const
{
    const auto n = static_cast<std::int64_t>(segments_.size());
    return visible ? std::min(*visible, n) : n;
}

std::optional<StitchHit> StitchHitTester::nearest(Float2 p, float r, std::optional<std::int64_t> visible) const
{
    // Without columns there is no grid to read, so the query finds nothing.
    if (cols_ == 0)
        return std::nullopt;
    const auto lim = limit(visible);
    const auto k = queryRange(p, r);
    std::optional<StitchHit> best;
    for (auto row = k.r0; row <= k.r1; ++row) {
        for (auto col = k.c0; col <= k.c1; ++col) {
            const auto cell = static_cast<std::size_t>(row * cols_ + col);
            for (auto e = cellStart_[cell]; e < cellStart_[cell + 1]; ++e) {
                const std::int64_t index = entries_[static_cast<std::size_t>(e)];
                if (index >= lim)
                    continue;
                Float2 q;
                const float d = distanceTo(p, segments_[static_cast<std::size_t>(index)], &q);
                if (!(d <= r))
                    continue;
                // Distances within 0.0001 mm count as a tie, which the higher index wins. Meeting
                // the same segment again in another cell changes nothing.
                if (!best || d < best->distanceMM - 0.0001f
                    || (std::abs(d - best->distanceMM) <= 0.0001f && index >= best->index))
                    best = StitchHit{index, d, q};
            }
        }
    }
    return best;
}

std::int64_t StitchHitTester::count(float r, Float2 p, std::optional<std::int64_t> visible) const
{
    if (cols_ == 0)
        return 0;
    const auto lim = limit(visible);
    const auto k = queryRange(p, r);
    // A segment spanning several cells turns up once per cell; the set makes it count once.
    std::unordered_set<std::int32_t> seen;
    for (auto row = k.r0; row <= k.r1; ++row) {
        for (auto col = k.c0; col <= k.c1; ++col) {
            const auto cell = static_cast<std::size_t>(row * cols_ + col);
            for (auto e = cellStart_[cell]; e < cellStart_[cell + 1]; ++e) {
                const std::int32_t index = entries_[static_cast<std::size_t>(e)];
                if (index >= lim)
                    continue;
                if (distanceTo(p, segments_[static_cast<std::size_t>(index)], nullptr) <= r)
                    seen.insert(index);
            }
        }
    }
    return static_cast<std::int64_t>(seen.size());
}

std::string StitchInfo::note(float d, float length)
{
    // The length matters only in this lowest band: density 0.95 is a running stitch at 6 mm but a
    // long run at 8 mm.
    if (d < 1) {
        if (length <= 6)
            return "sparse — running stitch";
        return "sparse — long run or travel (" + formatFixed(length, 1) + " mm)";
    }
    if (d < 3)
        return "light — open fill or underlay";
    if (d < 7)
        return "full coverage — satin or fill density";
    return "heavy — overlapping layers; check for stiffness";
}

StitchInfo::StitchInfo(const StitchScene& scene, const StitchHitTester& tester, std::int64_t idx,
                       std::optional<std::int64_t> visible)
    : index(idx)
{
    const auto& segments = scene.segments();
    if (idx < 0 || idx >= static_cast<std::int64_t>(segments.size()))
        throw std::out_of_range("segment index outside the scene");
    const auto& s = segments[static_cast<std::size_t>(idx)];
    blockIndex = s.blockIndex;
    if (s.blockIndex < scene.blocks().size())
        block = scene.blocks()[s.blockIndex];
    else
        block = BlockInfo{-1, "#000000", std::nullopt, std::nullopt, std::nullopt};
    if (const auto* range = scene.objectAtSegment(idx)) {
        objectID = range->objectID;
        // The object's name replaces the label that came with the block.
        block.objectLabel = range->name;
    }
    const Float2 d = s.b - s.a;
    lengthMM = d.length();
    // The negative factor makes segments heading towards smaller y positive: from (0, 0) to (1,
    // -1) gives 45 degrees. A segment without length gets 0.
    angleDegrees = d.dot(d) > 0 ? std::atan2(d.y, d.x) * -180.0f / kPi : 0.0f;
    const Float2 mid = (s.a + s.b) * 0.5f;
    // A circle of radius 1 mm covers π mm², so dividing the count by π gives segments per mm². Ten
    // segments near the midpoint give about 3.2, which reads as full coverage. Hidden segments are
    // left out of the count.
    const auto n = tester.count(1.0f, mid, visible);
    densityPerMM2 = static_cast<float>(n) / kPi;
    densityNote = note(densityPerMM2, lengthMM);
}

} // namespace qm
