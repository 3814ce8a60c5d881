#pragma once

// The satin column generator: underlay passes (centre run, edge run, zigzag, tatami) and
// the zigzag cover between the two rails, with density gradient or blend profile, pull and
// endpoint compensation, and fixed or seam splits of the cover stitches.

#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/RunParameters.h"
#include "Engine/Model/SatinObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// The longest jump the quality check accepts inside one object (mm).
inline constexpr double kLongestSatinReturnJumpMM = 10.0;

// Underlay and, when `includeCover`, the cover of one satin column, in the object's colour.
// Every pass runs from the column's start; the next pass follows a jump back to its start,
// or, where that jump would be longer than `longestReturnJumpMM`, a run back along the
// column's centre line, which the passes still to come cover. A needle point of a pass that
// would land within 0.2 mm of the one before is left out (a pass's last point takes the place
// of those before it), and a split that would leave so short a piece is not made. Every
// failure is
// GenerationError::invalidParameter (or the cancellation error while splitting); nothing is
// returned on failure.
StitchBlock generateSatinStitches(const SatinObject& satin, bool includeCover = true,
                                  double longestReturnJumpMM = kLongestSatinReturnJumpMM);

// Rail corners for a satin: `miter` or fewer than three points leave the rail unchanged;
// `capped` cuts every interior corner at a quarter of its shorter edge, `rounded` also adds
// seven points of a quadratic curve between the two cuts. The result of a treatment is open.
Polyline treatSatinRailCorners(const std::vector<FPoint>& points, bool closed, CornerStyle style);

// One straight piece of an authored seam.
struct SatinSeamSegment {
    FPoint start;
    FPoint end;

    bool operator==(const SatinSeamSegment&) const = default;
};

// The seam segments of the split paths, path by path, skipping exactly repeated points.
// At most 8 open paths of at least two points each and 512 points in all.
std::vector<SatinSeamSegment> prepareSatinSplitPaths(const std::vector<Polyline>& paths);

// Split positions along one cover stitch from `a` to `b`: the fixed fractions plus every
// strict crossing with a seam segment, ascending, with near-equal values merged.
std::vector<double> satinSplitParameters(const std::vector<SatinSeamSegment>& seams,
                                         const std::vector<double>& fixedFractions, const FPoint& a, const FPoint& b);

} // namespace qm
