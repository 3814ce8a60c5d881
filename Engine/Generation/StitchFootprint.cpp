#include "Engine/Generation/StitchFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <utility>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/AuthoredSketch.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

using Region = PolygonGeometry::Region;

constexpr double kMinThreadWidthMM = 0.1;
constexpr double kMaxThreadWidthMM = 2.0;
constexpr double kMinSimplificationMM = 0.001;
constexpr double kMaxSimplificationMM = 0.5;
constexpr std::size_t kMaxBlocks = 128;
constexpr std::size_t kMaxRecords = 1000000;
constexpr std::int64_t kMaxStitches = 10000;
constexpr std::size_t kBatchSize = 48;
constexpr std::size_t kMaxRings = 256;
constexpr std::size_t kMaxPoints = 2048;
constexpr std::size_t kCancellationInterval = 1024;
constexpr std::size_t kMaxSimplifiedRingPoints = 10000; // the most a sketch simplification takes
constexpr double kArcDeviationMM = 0.005;

const char* const kSettingsMessage =
    "Use a 0.1–2 mm thread width, 0.001–0.5 mm simplification and at most 128 source objects / one million records.";
const char* const kStitchLimitMessage =
    "Footprints currently support at most 10,000 sewn segments. Select a smaller source.";
const char* const kTooDetailedMessage =
    "The footprint is too detailed. Select fewer objects or simplify the source; no partial footprint was created.";
const char* const kNoStitchesMessage = "The selection contains no sewn stitches.";
const char* const kCollapsedMessage =
    "The sewn area is smaller than the simplification. Reduce simplification; no footprint was created.";

[[noreturn]] void fail(const char* message)
{
    throw GenerationError::invalidParameter(message);
}

// Segments per half circle so that each chord stays within 0.005 mm of the thread's edge.
int halfCircleSegments(double radius)
{
    const double step = 2 * std::acos(1 - kArcDeviationMM / radius);
    const double n = std::ceil(std::numbers::pi / step);
    return n < 4 ? 4 : static_cast<int>(n);
}

// The ring covered by a thread of radius r laid from s to e: a half circle around e, then
// one around s.
Polyline capsule(const FPoint& s, const FPoint& e, double r, int n)
{
    const double theta = (s == e) ? 0.0 : std::atan2(e.y - s.y, e.x - s.x);
    Polyline ring;
    ring.closed = true;
    ring.points.reserve(static_cast<std::size_t>(2 * n + 2));
    for (int i = 0; i <= n; ++i) {
        const double a = theta - std::numbers::pi / 2 + i * std::numbers::pi / n;
        ring.points.push_back({e.x + r * std::cos(a), e.y + r * std::sin(a)});
    }
    for (int j = 0; j <= n; ++j) {
        const double a = theta + std::numbers::pi / 2 + j * std::numbers::pi / n;
        ring.points.push_back({s.x + r * std::cos(a), s.y + r * std::sin(a)});
    }
    return ring;
}

std::vector<Polyline> flattenedRings(const std::vector<Region>& regions)
{
    std::vector<Polyline> rings;
    for (const auto& region : regions) {
        rings.push_back(region.outline);
        rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    }
    return rings;
}

// Whether the rings fit the polygon operations' limits, so they can be the subject of the
// next union and the contours of a footprint object.
bool withinDetail(const std::vector<Polyline>& rings)
{
    std::size_t points = 0;
    for (const auto& ring : rings)
        points += ring.points.size();
    return rings.size() <= kMaxRings && points <= kMaxPoints;
}

void checkDetail(const std::vector<Polyline>& rings)
{
    if (!withinDetail(rings))
        fail(kTooDetailedMessage);
}

std::vector<Region> unionOf(const std::vector<Polyline>& subject, const std::vector<Polyline>& clip)
{
    return PolygonGeometry::execute(PolygonGeometry::Operation::union_, subject, clip, 0.0,
                                    PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
}

// The ring simplified as a closed path, or nothing when it collapses below three points.
// The rings come from the polygon union (finite, distinct points), so a refusal of the
// simplification can only mean the ring is too small or flat to survive it; a ring longer
// than the simplification takes is refused as too detailed rather than dropped.
std::optional<Polyline> simplifiedRing(const Polyline& ring, double toleranceMM)
{
    if (ring.points.size() > kMaxSimplifiedRingPoints)
        fail(kTooDetailedMessage);
    try {
        return AuthoredSketch::path(ring.points, true, toleranceMM);
    } catch (const GenerationError&) {
        return std::nullopt;
    }
}

// Simplify region by region: a hole that collapses is dropped, and an outline that
// collapses takes its holes with it, so a lone hole never turns into filled area.
std::vector<Region> simplifiedRegions(const std::vector<Region>& regions, double toleranceMM)
{
    std::vector<Region> simplified;
    for (const auto& region : regions) {
        auto outline = simplifiedRing(region.outline, toleranceMM);
        if (!outline)
            continue;
        Region kept{std::move(*outline), {}};
        for (const auto& hole : region.holes)
            if (auto ring = simplifiedRing(hole, toleranceMM))
                kept.holes.push_back(std::move(*ring));
        simplified.push_back(std::move(kept));
    }
    return simplified;
}

// An area as its regions and as their rings (each outline followed by its holes), the form
// the next union takes.
struct Outline {
    std::vector<Region> regions;
    std::vector<Polyline> rings;
};

double ringArea(const Polyline& ring)
{
    double twice = 0;
    for (std::size_t i = 0, j = ring.points.size() - 1; i < ring.points.size(); j = i++)
        twice += ring.points[j].x * ring.points[i].y - ring.points[i].x * ring.points[j].y;
    return std::fabs(twice) / 2;
}

// Whether a disc of the given radius fits inside the ring, that is whether shrinking the
// ring by the radius leaves any area.
bool holdsDisc(const Polyline& ring, double radius)
{
    const auto [minX, maxX] = std::minmax_element(ring.points.begin(), ring.points.end(),
                                                  [](const FPoint& a, const FPoint& b) { return a.x < b.x; });
    const auto [minY, maxY] = std::minmax_element(ring.points.begin(), ring.points.end(),
                                                  [](const FPoint& a, const FPoint& b) { return a.y < b.y; });
    if (maxX->x - minX->x < 2 * radius || maxY->y - minY->y < 2 * radius ||
        ringArea(ring) < std::numbers::pi * radius * radius)
        return false;
    return !PolygonGeometry::execute(PolygonGeometry::Operation::offset, {ring}, {}, -radius,
                                     PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero)
                .empty();
}

// The regions without the holes narrower than a thread. Rows of a fill laid one thread
// width apart leave slivers between them where the stitch positions round off; a thread
// closes them when sewn, and a border could not be sewn inside one.
std::vector<Region> withoutThreadNarrowHoles(std::vector<Region> regions, double threadRadiusMM)
{
    for (auto& region : regions)
        std::erase_if(region.holes, [&](const Polyline& hole) { return !holdsDisc(hole, threadRadiusMM); });
    return regions;
}

// The union of two ring sets without the holes narrower than the thread, simplified with
// the footprint's tolerance when the exact outline is beyond the polygon operations'
// limits; nothing when even that one is.
std::optional<Outline> mergedOutline(const std::vector<Polyline>& subject, const std::vector<Polyline>& clip,
                                     double toleranceMM, double threadRadiusMM)
{
    Outline merged;
    merged.regions = withoutThreadNarrowHoles(unionOf(subject, clip), threadRadiusMM);
    merged.rings = flattenedRings(merged.regions);
    if (withinDetail(merged.rings))
        return merged;
    merged.regions = simplifiedRegions(merged.regions, toleranceMM);
    merged.rings = flattenedRings(merged.regions);
    if (withinDetail(merged.rings))
        return merged;
    return std::nullopt;
}

std::vector<Region> offsetOf(const std::vector<Polyline>& rings, double offsetMM)
{
    return PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, offsetMM,
                                    PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
}

// The regions, simplified with the tolerance when they are beyond the polygon operations'
// limits (and can be simplified); the caller checks whether they fit now.
std::vector<Region> fittedRegions(std::vector<Region> regions, double toleranceMM)
{
    const auto rings = flattenedRings(regions);
    if (withinDetail(rings))
        return regions;
    for (const auto& ring : rings)
        if (ring.points.size() > kMaxSimplifiedRingPoints)
            return regions;
    return simplifiedRegions(regions, toleranceMM);
}

// The area with its gaps narrower than the thread closed: grown by the thread's radius and
// shrunk back. The slivers between fill rows that reach the edge are notches of the outline,
// which a border would sew into and an inset would widen. The grown and the closed outline
// are simplified when beyond the polygon operations' limits; an area whose closing does not
// fit them stays as it is.
std::vector<Region> withoutThreadNarrowGaps(std::vector<Region> regions, double threadRadiusMM, double toleranceMM)
{
    const auto grownRings = flattenedRings(fittedRegions(offsetOf(flattenedRings(regions), threadRadiusMM), toleranceMM));
    if (grownRings.empty() || !withinDetail(grownRings))
        return regions;
    const auto closed = flattenedRings(fittedRegions(offsetOf(grownRings, -threadRadiusMM), toleranceMM));
    if (closed.empty() || !withinDetail(closed))
        return regions;
    // The polygon offsets approximate arcs anew, within 0.01 mm: the union with the area
    // itself keeps its own edges where the closing fell just inside them.
    auto united = fittedRegions(withoutThreadNarrowHoles(unionOf(flattenedRings(regions), closed), threadRadiusMM),
                                toleranceMM);
    if (!withinDetail(flattenedRings(united)))
        return regions;
    return united;
}

// The capsules ordered by their lowest point (sewing order among equals).
std::vector<Polyline> bottomUp(std::vector<Polyline> capsules)
{
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(capsules.size());
    for (std::size_t i = 0; i < capsules.size(); ++i) {
        double lowest = capsules[i].points.front().y;
        for (const auto& point : capsules[i].points)
            lowest = std::min(lowest, point.y);
        order.emplace_back(lowest, i);
    }
    std::sort(order.begin(), order.end());
    std::vector<Polyline> sorted;
    sorted.reserve(capsules.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(capsules[entry.second]));
    return sorted;
}

} // namespace

std::vector<Polyline> StitchFootprint::contours(const std::vector<StitchBlock>& blocks, double threadWidthMM,
                                                double simplificationMM)
{
    std::size_t records = 0;
    std::int64_t stitchTotal = 0;
    for (const auto& block : blocks) {
        records += block.stitches().size();
        stitchTotal += block.stitchCount();
    }
    if (!std::isfinite(threadWidthMM) || threadWidthMM < kMinThreadWidthMM || threadWidthMM > kMaxThreadWidthMM ||
        !std::isfinite(simplificationMM) || simplificationMM < kMinSimplificationMM ||
        simplificationMM > kMaxSimplificationMM || blocks.size() > kMaxBlocks || records > kMaxRecords)
        fail(kSettingsMessage);
    if (stitchTotal > kMaxStitches)
        fail(kStitchLimitMessage);

    const double radius = threadWidthMM / 2;
    const int n = halfCircleSegments(radius);

    // The capsules of each block, in sewing order.
    std::vector<std::vector<Polyline>> capsules;
    std::int64_t stitches = 0;
    for (const auto& block : blocks) {
        auto& sewn = capsules.emplace_back();
        std::optional<FPoint> previous;
        const auto& records = block.stitches();
        for (std::size_t index = 0; index < records.size(); ++index) {
            if (index % kCancellationInterval == 0)
                checkCancellation();
            const Stitch& record = records[index];
            if (record.kind != Stitch::Kind::stitch && record.kind != Stitch::Kind::jump)
                continue;
            const FPoint point{record.point.x / 10.0, record.point.y / 10.0};
            if (record.kind == Stitch::Kind::stitch) {
                if (++stitches > kMaxStitches)
                    fail(kStitchLimitMessage);
                sewn.push_back(capsule(previous.value_or(point), point, radius, n));
            }
            previous = point;
        }
    }
    if (stitches == 0)
        fail(kNoStitchesMessage);

    // The capsules are merged into a running outline, the subject of the next union, so it
    // must stay within the polygon operations' limits. Three things keep ordinary satins and
    // fills within them. The union does not depend on the order of the capsules, so those of
    // each block are merged from the bottom up: below them that block's outline is final,
    // and only a band as high as a stitch can hold holes that later stitches cover (merged
    // in sewing order, the crossing rows of a fill's underlay leave hundreds of them). Rows
    // laid one thread width apart still leave slivers between them wherever the stitch
    // positions round off, a few hundred over a 50 mm fill; every hole narrower than the
    // thread is closed as it appears. And the exact outline of a satin's or fill's edge has
    // far more points than the limits take, so a merged outline beyond them is simplified
    // with the footprint's own tolerance (the finishing simplification would remove those
    // points anyway). Only an outline that is still beyond the limits fails the footprint.
    Outline current;
    std::vector<Polyline> batch;
    auto merge = [&] {
        if (batch.empty())
            return;
        checkCancellation();
        auto merged = mergedOutline(current.rings, batch, simplificationMM, radius);
        if (!merged)
            fail(kTooDetailedMessage);
        current = std::move(*merged);
        batch.clear();
    };
    for (auto& sewn : capsules) {
        for (auto& capsule : bottomUp(std::move(sewn))) {
            batch.push_back(std::move(capsule));
            if (batch.size() == kBatchSize)
                merge();
        }
    }
    merge();

    const auto simplified = flattenedRings(
        simplifiedRegions(withoutThreadNarrowGaps(std::move(current.regions), radius, simplificationMM), simplificationMM));
    if (simplified.empty())
        fail(kCollapsedMessage);
    checkDetail(simplified);

    auto result = flattenedRings(unionOf(simplified, {}));
    if (result.empty())
        fail(kCollapsedMessage);
    checkDetail(result);
    return result;
}

} // namespace qm
