#include "Engine/Generation/StitchFootprint.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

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

void checkDetail(const std::vector<Polyline>& rings)
{
    std::size_t points = 0;
    for (const auto& ring : rings)
        points += ring.points.size();
    if (rings.size() > kMaxRings || points > kMaxPoints)
        fail(kTooDetailedMessage);
}

std::vector<Region> unionOf(const std::vector<Polyline>& subject, const std::vector<Polyline>& clip)
{
    return PolygonGeometry::execute(PolygonGeometry::Operation::union_, subject, clip, 0.0,
                                    PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
}

// The ring simplified as a closed path, or nothing when it collapses below three points.
// The rings come from the polygon union (finite, distinct points, within every limit), so a
// refusal of the simplification can only mean the ring is too small or flat to survive it.
std::optional<Polyline> simplifiedRing(const Polyline& ring, double toleranceMM)
{
    try {
        return AuthoredSketch::path(ring.points, true, toleranceMM);
    } catch (const GenerationError&) {
        return std::nullopt;
    }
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

    std::vector<Region> regions;
    std::vector<Polyline> gathered;
    std::vector<Polyline> batch;
    auto merge = [&] {
        if (batch.empty())
            return;
        checkCancellation();
        regions = unionOf(gathered, batch);
        gathered = flattenedRings(regions);
        checkDetail(gathered);
        batch.clear();
    };

    std::int64_t stitches = 0;
    for (const auto& block : blocks) {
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
                batch.push_back(capsule(previous.value_or(point), point, radius, n));
                if (batch.size() == kBatchSize)
                    merge();
            }
            previous = point;
        }
    }
    merge();
    if (gathered.empty())
        fail(kNoStitchesMessage);

    // Simplify region by region: a hole that collapses is dropped, and an outline that
    // collapses takes its holes with it, so a lone hole never turns into filled area.
    std::vector<Polyline> simplified;
    for (const auto& region : regions) {
        auto outline = simplifiedRing(region.outline, simplificationMM);
        if (!outline)
            continue;
        simplified.push_back(std::move(*outline));
        for (const auto& hole : region.holes)
            if (auto ring = simplifiedRing(hole, simplificationMM))
                simplified.push_back(std::move(*ring));
    }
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
