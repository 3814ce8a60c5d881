#pragma once

// The fill generator: one FillObject becomes one block in the object's colour, underlay
// passes first (edge run, centre run, zigzag, tatami), then the cover: rows at the fill
// angle staggered by a fill pattern, concentric contour loops, cross-stitch cells or
// continuous photo coverage.

#include <cstdint>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Underlay and, when `includeCover`, the cover of one fill. A cross-stitch fill has no
// underlay, so with `includeCover` false it yields an empty block. Every failure is
// GenerationError::invalidParameter (or PolygonGeometry::Failure from the edge-run
// underlay and the contour fill); nothing is returned on failure.
StitchBlock generateFillStitches(const FillObject& fill, bool includeCover = true);

// Appends the rows of a row fill to `block`. `rings` are closed (the first is the outline,
// the rest are holes; the closed flag is not consulted); row i uses phases[i % count] as
// the offset of its stitch grid, in stitch lengths. `compensationMM` widens each span at
// both ends (negative: an underlay inset, which also drops rows nearer than it to the
// outline's extremes), `compensationPercent` adds that percentage of the span's length,
// half at each end. A non-zero `jitterSeed` moves every interior needle position by up to
// `jitterAmount` stitch lengths. `centerRow` lays one row through the middle.
// Fails with "Spacing would exceed the generation limit", "Ambiguous polygon
// intersections", "Too many generated stitches", the geometry guard's message, or
// kRowFillTooComplexMessage when rows times outline points exceed the work budget.
// Travel of a cover keeps off the rows it has sewn; an `underlay`'s may cross its own rows,
// which the cover hides.
void generateRowFill(const std::vector<Polyline>& rings, const std::vector<double>& phases, std::uint64_t jitterSeed,
                     bool centerRow, double angleDegrees, double spacingMM, double stitchLengthMM,
                     double compensationMM, double compensationPercent, double jitterAmount, StitchBlock& block,
                     bool underlay = false);

// One inside interval of a horizontal line.
struct FillSpan {
    double startX = 0;
    double endX = 0;

    bool operator==(const FillSpan&) const = default;
};

// The inside intervals of the closed ring on the line at height y, left to right. An edge
// counts with its lower end included and its upper end excluded; horizontal edges never
// count. Fails with "Ambiguous polygon intersections" on an odd number of crossings.
std::vector<FillSpan> scanlineSpans(const std::vector<FPoint>& ring, double y);

// Most edge visits (rows times ring points, plus hole cuts) one row fill may make.
inline constexpr std::int64_t kRowFillWorkBudget = 50000000;
inline constexpr const char* kRowFillTooComplexMessage =
    "This fill is too complex to generate. Simplify the outline or increase the row spacing.";

} // namespace qm
