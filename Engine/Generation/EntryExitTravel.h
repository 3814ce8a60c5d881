#pragma once

// Travel: thread carried between two places as ordinary stitches routed through areas that
// dense stitching covers, so the travel stays hidden. Used for the entry and exit points of
// satin and fill objects and for hidden travel between objects of one colour.
//
// A coverage is a list of ring lists; in each list the first ring is an outline and every
// later ring a hole of it. A point is covered when some list's outline holds it (boundary
// included) and none of that list's holes holds it strictly inside. Empty lists are ignored.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Stitches/Stitch.h"

namespace qm {

class DesignObject;
class StitchBlock;

using TravelCoverage = std::vector<std::vector<Polyline>>;

// Routing limits.
inline constexpr std::int64_t kTravelMaxCoveragePoints = 512;
inline constexpr std::int64_t kTravelMaxGraphPoints = 64;
inline constexpr double kTravelCoordinateLimitMM = 100000.0;
inline constexpr double kTravelSnapDistanceMM = 0.300000001;
inline constexpr std::int64_t kTravelMaxPoints = 10000;
inline constexpr double kTravelStitchLengthMM = 3.0;

// Where a point lies against one ring (its edges close the ring; fewer than 3 points hold
// nothing).
enum class RingPointClass { outside, inside, boundary };
RingPointClass classifyPoint(const FPoint& point, const Polyline& ring);

// Point, segment and nearest-point tests against a coverage, in millimetres.
bool pointInCoverage(const FPoint& point, const TravelCoverage& coverage);
bool segmentInCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage);
// The covered point on the 0.1 mm grid nearest to `point` within 0.3 mm of it (the point
// itself when covered); nothing when there is none.
std::optional<FPoint> nearestCoveredPoint(const FPoint& point, const TravelCoverage& coverage);

// The rings an object's stitches cover before its sewing boundary: a satin's rails as one
// closed ring, a fill's outline and holes (none for a photo-coverage fill); nothing for
// other kinds.
std::vector<Polyline> coverageOutlineRings(const DesignObject& object);
// The same rings cut to the object's sewing boundary, flattened region by region (outline,
// then holes); nothing when the cut fails. Never fails.
std::vector<Polyline> clippedCoverageRings(const DesignObject& object);

// The travel stitches from `start` to `end` inside the coverage: machine points no further
// apart than 3.0 mm, the start excluded and the end included. Nothing when the coverage
// breaks a limit, the ends cannot be snapped into it, no covered path exists or the current
// task is cancelled (callers that must tell cancellation apart check it afterwards). Never
// fails.
std::optional<std::vector<Point>> routeHiddenTravel(Point start, Point end, const TravelCoverage& coverage);

// What routes over one coverage can share: while the coverage given stays the same, the
// indexed coverage and which straight steps between its ring points are covered. Routes
// found with a cache are those found without one.
class TravelRouteCache {
public:
    TravelRouteCache();
    ~TravelRouteCache();
    TravelRouteCache(const TravelRouteCache&) = delete;
    TravelRouteCache& operator=(const TravelRouteCache&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
    friend State& cachedCoverage(TravelRouteCache& cache, const TravelCoverage& coverage);
};
std::optional<std::vector<Point>> routeHiddenTravel(Point start, Point end, const TravelCoverage& coverage,
                                                    TravelRouteCache& cache);
// segmentInCoverage over the cache's indexed coverage; the same answer.
bool segmentInCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage, TravelRouteCache& cache);

namespace travelindex {
struct IndexedCoverage;
}

// How a straight line is tested for bare stretches: at points `sampleMM` apart (at most; the
// line is cut into equal steps), a first point found bare counted as `bareStartMM` of bare
// line (travel leaving from bare cloth is bare from its start).
struct BareSampling {
    double sampleMM = 0.25;
    double bareStartMM = 0;
};

// The longest stretch of the straight line from `a` to `b` on which `holds` is false (mm,
// tested at points 0.25 mm apart unless `sampling` says otherwise), or the first found longer
// than `enoughMM`; 0 when it holds throughout.
template <class Holds>
double longestBareStretchMM(const FPoint& a, const FPoint& b, double enoughMM, const Holds& holds,
                            const BareSampling& sampling = {})
{
    const double length = a.distance(b);
    const int steps = std::max(1, int(std::ceil(length / sampling.sampleMM)));
    const double step = length / steps;
    double longest = 0, bare = 0;
    for (int k = 0; k <= steps; ++k) {
        const FPoint p{a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps};
        bare = holds(p) ? 0.0 : bare + (k > 0 ? step : sampling.bareStartMM);
        longest = std::max(longest, bare);
        if (longest > enoughMM)
            break;
    }
    return longest;
}

// Point tests over one coverage indexed once, for callers that test many points of it. A list
// is looked at only where the point lies within the bounds of its outline's points (a point
// just beside an outline's bounds, on its edge within rounding, is not covered by it, as where
// the bounds are tested first). The coverage must outlive the index.
class CoveragePointIndex {
public:
    explicit CoveragePointIndex(const TravelCoverage& coverage);
    ~CoveragePointIndex();
    CoveragePointIndex(const CoveragePointIndex&) = delete;
    CoveragePointIndex& operator=(const CoveragePointIndex&) = delete;

    bool holds(const FPoint& point) const;
    // segmentInCoverage over the index; the same answer.
    bool coversSegment(const FPoint& from, const FPoint& to) const;
    // The longest stretch of the straight line from `a` to `b` that the coverage leaves bare
    // (mm, measured at points 0.25 mm apart), or the first found longer than `enoughMM`; 0
    // when it is covered throughout.
    double longestBareMM(const FPoint& a, const FPoint& b, double enoughMM) const;

private:
    std::unique_ptr<travelindex::IndexedCoverage> coverage_;
};

namespace detail {
// The point and segment tests as the route search makes them, over a coverage indexed by
// bands; for tests that hold them to pointInCoverage and segmentInCoverage.
bool pointInBandedCoverage(const FPoint& point, const TravelCoverage& coverage);
bool segmentInBandedCoverage(const FPoint& from, const FPoint& to, const TravelCoverage& coverage);
} // namespace detail

// Stitch records along the route from `from` to `to` inside one ring list; none when the
// points are equal. Fails with GenerationError::invalidParameter when there is no route,
// or with CancellationError when the task was cancelled.
std::vector<Stitch> entryExitTravel(Point from, Point to, const std::vector<Polyline>& coverage);

// The block of a satin or fill extended by travel from its entry point to its first stitch
// and from its last stitch to its exit point, inside the object's coverage. Other kinds and
// objects without entry and exit points get the block unchanged. Fails with
// GenerationError::invalidParameter.
StitchBlock addEntryExitTravel(const DesignObject& object, const StitchBlock& block);

} // namespace qm
