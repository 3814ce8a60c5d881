/*
 * Checks millimetre paths, turns them into flat arrays of whole 0.001 mm units, hands them to the
 * C polygon bridge and rebuilds the ring tree it returns as regions. Ring sets go through
 * makeRings and a stroke's single path through distinctPoints directly; both kinds of result come
 * back through makeRegions, which owns the bridge's result. The limits are tested before the
 * bridge is called, and a breach leaves through fail. No state is kept between calls. The
 * raw-value conversions, the JSON decoding of Join and the hash of Region stand apart from that
 * path.
 */
#include "Engine/Geometry/PolygonGeometry.h"

#include <cmath>
#include <memory>

#include "Engine/Foundation/Text.h"
#include "Engine/PolygonBridge/PolygonBridge.h"

namespace qm {

namespace {

using Failure = PolygonGeometry::Failure;
using Region = PolygonGeometry::Region;

constexpr std::size_t maxRings = 256;
// One less than maxRings, since rings() counts the outline as well: 255 + 1 = 256.
constexpr std::size_t maxHoles = 255;
constexpr std::size_t maxPoints = 2048;
// Scaled by 1000 this is 1,000,000,000 units, well inside 64 bits, so the casts in scaled() cannot
// overflow.
constexpr double maxCoordinateMM = 1000000.0;
constexpr double maxOffsetMM = 1000.0;
constexpr double minStrokeWidthMM = 0.1;
constexpr double maxStrokeWidthMM = 100.0;
constexpr double scale = 1000.0; // 0.001 mm units per millimetre

[[noreturn]] void fail(Failure::Case errorCase)
{
    throw Failure(errorCase);
}

// A point in whole 0.001 mm units, so that equality is exact and repeats can be found without a
// tolerance.
struct IntPoint {
    std::int64_t x;
    std::int64_t y;
    bool operator==(const IntPoint&) const = default;
};

IntPoint scaled(const FPoint& point)
{
    // Tested before the casts below, because converting a double that is not finite or does not
    // fit to an integer is undefined.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::fabs(point.x) > maxCoordinateMM ||
        std::fabs(point.y) > maxCoordinateMM)
        fail(Failure::Case::invalidInput);
    // Rounds to the nearest unit instead of cutting off: 1.2346 mm becomes 1235, where a bare cast
    // would give 1234.
    return IntPoint{static_cast<std::int64_t>(std::round(point.x * scale)),
                    static_cast<std::int64_t>(std::round(point.y * scale))};
}

// The points of one path checked, scaled, rounded and without consecutive repeats; for a
// closed path without a last point that repeats the first.
std::vector<IntPoint> distinctPoints(const Polyline& path)
{
    std::vector<IntPoint> kept;
    kept.reserve(path.points.size());
    for (const FPoint& point : path.points) {
        const IntPoint p = scaled(point);
        // Compares after rounding, so points that differ only below the grid merge: x = 0.0001 and
        // x = 0.0004 both become 0.
        if (kept.empty() || !(kept.back() == p))
            kept.push_back(p);
    }
    // Removing one point is enough: its predecessor differs from it, and so from the first point
    // too. The size test keeps a path that shrank to a single point from becoming empty.
    if (path.closed && kept.size() > 1 && kept.back() == kept.front())
        kept.pop_back();
    return kept;
}

// Rings laid end to end as the bridge takes them: x and y alternate in `points`, and `sizes` holds
// points per ring, not numbers. A triangle followed by a square gives sizes 3 and 4 and 14
// numbers.
struct RingSet {
    std::vector<std::int64_t> points;
    std::vector<std::int32_t> sizes;

    std::int32_t count() const { return static_cast<std::int32_t>(sizes.size()); }
};

RingSet makeRings(const std::vector<Polyline>& polylines)
{
    RingSet set;
    if (polylines.size() > maxRings)
        fail(Failure::Case::invalidInput);
    // Counts the points as given, before repeats are dropped, so a path full of repeats can break
    // the limit although its distinct points would fit.
    std::size_t total = 0;
    for (const Polyline& polyline : polylines)
        total += polyline.points.size();
    if (total > maxPoints)
        fail(Failure::Case::invalidInput);
    set.points.reserve(total * 2);
    set.sizes.reserve(polylines.size());
    for (const Polyline& polyline : polylines) {
        if (!polyline.closed || polyline.points.size() < 3)
            fail(Failure::Case::invalidInput);
        const auto ring = distinctPoints(polyline);
        // Tested again after rounding: (0, 0), (0.0001, 0), (1, 1) has three points as given but
        // only two distinct ones.
        if (ring.size() < 3)
            fail(Failure::Case::invalidInput);
        set.sizes.push_back(static_cast<std::int32_t>(ring.size()));
        for (const IntPoint& p : ring) {
            set.points.push_back(p.x);
            set.points.push_back(p.y);
        }
    }
    return set;
}

struct ResultDeleter {
    void operator()(PolygonResult* result) const { qm_polygon_free(result); }
};

// Rebuilds the bridge's ring tree as regions; releases the result on every path.
std::vector<Region> makeRegions(PolygonResult* raw)
{
    // Takes ownership before the first check, since each fail() below leaves by an exception.
    const std::unique_ptr<PolygonResult, ResultDeleter> result(raw);
    switch (qm_polygon_error(result.get())) {
    case QM_POLYGON_OK: break;
    // No break is needed in these cases, because fail() never returns.
    case QM_POLYGON_INVALID_INPUT: fail(Failure::Case::invalidInput);
    case QM_POLYGON_OUTPUT_BUDGET: fail(Failure::Case::outputLimit);
    default: fail(Failure::Case::executionFailed);
    }
    const std::int32_t count = qm_polygon_count(result.get());
    std::vector<Region> regions;
    // A negative count would turn into a huge size in the cast; as 0 it gives empty tables, and
    // the loop does not run.
    std::vector<std::size_t> regionOf(static_cast<std::size_t>(count > 0 ? count : 0));
    std::vector<int> depthOf(regionOf.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t parent = qm_polygon_parent(result.get(), i);
        const std::uint64_t size = qm_polygon_ring_size(result.get(), i);
        const std::int64_t* coordinates = qm_polygon_ring_points(result.get(), i);
        // A parent must come before its children, because the lookups below read depthOf and
        // regionOf at the parent's index, which are filled only for earlier rings.
        if (parent < -1 || parent >= i || coordinates == nullptr || size < 3)
            fail(Failure::Case::executionFailed);
        Polyline ring;
        ring.closed = true;
        ring.points.reserve(static_cast<std::size_t>(size));
        for (std::uint64_t k = 0; k < size; ++k)
            ring.points.push_back(FPoint{static_cast<double>(coordinates[2 * k]) / scale,
                                         static_cast<double>(coordinates[2 * k + 1]) / scale});
        const auto index = static_cast<std::size_t>(i);
        // Even depths are outer boundaries and odd ones holes. Parents -1, 0, 1 give depths 0, 1,
        // 2: a region, its hole, and an island that starts a second region.
        depthOf[index] = parent == -1 ? 0 : depthOf[static_cast<std::size_t>(parent)] + 1;
        if (depthOf[index] % 2 == 0) {
            regions.push_back(Region{std::move(ring), {}});
            regionOf[index] = regions.size() - 1;
        } else {
            // An odd depth means there is a parent, so the index is never -1 here. Owners are kept
            // as indices because push_back may move the regions in memory.
            const std::size_t owner = regionOf[static_cast<std::size_t>(parent)];
            regions[owner].holes.push_back(std::move(ring));
            regionOf[index] = owner;
        }
    }
    return regions;
}

} // namespace

std::string PolygonGeometry::Failure::caseText() const
{
    switch (case_) {
    case Case::invalidInput: return "invalidInput";
    case Case::executionFailed: return "executionFailed";
    case Case::outputLimit: return "outputLimit";
    }
    return {};
}

std::optional<PolygonGeometry::Operation> PolygonGeometry::operationFromRaw(std::int32_t raw)
{
    // The enumerators run from 0 to 4 without a gap, so this range test makes the cast yield a
    // named one. The bound has to follow when an operation is added; the three conversions below
    // work the same way.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    return static_cast<Operation>(raw);
}

std::optional<PolygonGeometry::Winding> PolygonGeometry::windingFromRaw(std::int32_t raw)
{
    if (raw < 0 || raw > 1)
        return std::nullopt;
    return static_cast<Winding>(raw);
}

std::optional<PolygonGeometry::Join> PolygonGeometry::joinFromRaw(std::int32_t raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<Join>(raw);
}

std::optional<PolygonGeometry::Cap> PolygonGeometry::capFromRaw(std::int32_t raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<Cap>(raw);
}

std::vector<PolygonGeometry::Region> PolygonGeometry::execute(Operation operation, const std::vector<Polyline>& subject,
                                                              const std::vector<Polyline>& clip, double offsetMM,
                                                              Join join, Winding winding)
{
    // The finite test is needed on its own: a NaN compares false with the limit and would pass the
    // second test.
    if (!std::isfinite(offsetMM) || std::fabs(offsetMM) > maxOffsetMM)
        fail(Failure::Case::invalidInput);
    if (operation == Operation::offset && !clip.empty())
        fail(Failure::Case::invalidInput);
    // Held in locals so that the arrays outlive the bridge call, which gets bare pointers into
    // them. The limits apply to subject and clip separately.
    const RingSet subjectRings = makeRings(subject);
    const RingSet clipRings = makeRings(clip);
    return makeRegions(qm_polygon_execute(subjectRings.points.data(), subjectRings.sizes.data(), subjectRings.count(),
                                          clipRings.points.data(), clipRings.sizes.data(), clipRings.count(),
                                          static_cast<std::int32_t>(operation), static_cast<std::int32_t>(join),
                                          offsetMM * scale, static_cast<std::int32_t>(winding)));
}

std::vector<PolygonGeometry::Region> PolygonGeometry::stroke(const Polyline& path, double widthMM, Join join, Cap cap)
{
    if (!std::isfinite(widthMM) || widthMM < minStrokeWidthMM || widthMM > maxStrokeWidthMM)
        fail(Failure::Case::invalidInput);
    if (path.points.size() > maxPoints)
        fail(Failure::Case::invalidInput);
    const auto kept = distinctPoints(path);
    // Counted after rounding, so an open path whose points all fall on one grid point is refused,
    // not drawn as a dot.
    if (kept.size() < (path.closed ? 3u : 2u))
        fail(Failure::Case::invalidInput);
    std::vector<std::int64_t> points;
    points.reserve(kept.size() * 2);
    for (const IntPoint& p : kept) {
        points.push_back(p.x);
        points.push_back(p.y);
    }
    // The factor 500 is half of `scale`: the bridge gets half the width in its own units, 1600 for
    // a stroke 3.2 mm wide.
    return makeRegions(qm_polygon_stroke(points.data(), static_cast<std::int32_t>(kept.size()),
                                         static_cast<std::int32_t>(join), static_cast<std::int32_t>(cap),
                                         path.closed ? 1 : 0, widthMM * 500.0));
}

std::vector<Polyline> PolygonGeometry::rings(const Polyline& outline, const std::vector<Polyline>& holes)
{
    if (holes.size() > maxHoles)
        fail(Failure::Case::invalidInput);
    std::size_t total = outline.points.size();
    for (const Polyline& hole : holes)
        total += hole.points.size();
    if (total > maxPoints)
        fail(Failure::Case::invalidInput);

    // The union with nothing turns the outline into clean regions first, so a self-crossing one is
    // resolved by the even-odd rule even when there are no holes.
    auto regions = execute(Operation::union_, {outline}, {}, 0, Join::round, Winding::evenOdd);
    // Holes are taken away one at a time: passed together under the even-odd rule, two overlapping
    // holes would cancel where they overlap and leave material there. Intermediate results pass
    // through makeRings again, so they must keep to its limits too.
    for (const Polyline& hole : holes) {
        std::vector<Polyline> current;
        // Outlines and holes can share one flat list, because under the even-odd rule a point in a
        // hole lies inside two rings and counts as outside, whichever way the rings run.
        for (auto& region : regions) {
            current.push_back(std::move(region.outline));
            for (auto& inner : region.holes)
                current.push_back(std::move(inner));
        }
        regions = execute(Operation::difference, current, {hole}, 0, Join::round, Winding::evenOdd);
    }

    std::vector<Polyline> out;
    for (auto& region : regions) {
        out.push_back(std::move(region.outline));
        for (auto& inner : region.holes)
            out.push_back(std::move(inner));
    }
    return out;
}

PolygonGeometry::Join JsonCoder<PolygonGeometry::Join>::decode(const Json& json)
{
    const auto raw = JsonCoder<std::int32_t>::decode(json);
    // An unknown number such as 3 ends in the data-corrupted error below, not in a Failure.
    if (auto join = PolygonGeometry::joinFromRaw(raw))
        return *join;
    throwDataCorrupted("Cannot initialize Join from invalid Int value " + formatInteger(raw));
}

} // namespace qm

std::size_t std::hash<qm::PolygonGeometry::Region>::operator()(const qm::PolygonGeometry::Region& region) const noexcept
{
    // Mixes only members that the defaulted == of Region compares, as equal regions must have
    // equal hashes.
    std::size_t h = std::hash<qm::Polyline>()(region.outline);
    h = qm::detail::hashCombine(h, region.holes.size());
    for (const auto& hole : region.holes)
        h = qm::detail::hashCombine(h, std::hash<qm::Polyline>()(hole));
    return h;
}
