#pragma once

// Operations shared by every stitch generator: the geometry guard, step counting, laying a
// running stitch along points, and measuring a rail. Every failure is
// GenerationError::invalidParameter with the texts below.

#include <cstdint>
#include <vector>

#include "Engine/Geometry/FPoint.h"

namespace qm {

class StitchBlock;

// A stitch shorter than this (mm) piles thread up in one hole and can break it: the
// generators sew none, and the quality check reports one.
inline constexpr double kShortStitchMM = 0.2;
// Largest |mm × 10| a coordinate may reach before it becomes a record (exclusive).
inline constexpr double kGenerationCoordinateLimit = 2147483646.0;
// Steps for one length must stay below this.
inline constexpr std::int64_t kGenerationStepLimit = 2000000;
// Records in one block built from runs.
inline constexpr std::int64_t kGeneratedRecordLimit = 2000000;

// "Non-finite or out-of-range geometry" at the first point with a non-finite coordinate or
// one whose magnitude times 10 reaches the limit. An empty list passes.
void validateStitchableGeometry(const std::vector<FPoint>& points);

// ceil(length / spacing), at least 1; "Spacing would exceed the generation limit" when the
// spacing is not finite and positive or the count is not finite and below 2,000,000.
std::int64_t segmentStepCount(double lengthMM, double spacingMM);

// Appends a running stitch along the points: a jump to the first point when the block
// already holds records, a stitch there, then equal steps along every segment no longer
// than the stitch length. "Too many generated stitches" beyond 2,000,000 records.
void appendRunStitches(const std::vector<FPoint>& points, StitchBlock& block, double stitchLengthMM);

// A rail with its cumulative lengths (the first is 0) and total length.
struct RailArcLengths {
    std::vector<FPoint> points;
    std::vector<double> arcLengths;
    double totalLength = 0;
};

// "A rail needs at least two points" / "A rail must have nonzero length".
RailArcLengths railArcLengths(const std::vector<FPoint>& points);

// The point at `fraction` (clamped to 0...1, NaN as 0) of the rail's length.
FPoint pointAlongRail(const std::vector<FPoint>& points, const std::vector<double>& arcLengths, double fraction,
                      double totalLength);
// The same point, for fractions taken in increasing order along one rail: `segment` (0 before
// the first) keeps where the rail was reached, so that it is walked once.
FPoint pointAlongRail(const std::vector<FPoint>& points, const std::vector<double>& arcLengths, double fraction,
                      double totalLength, std::size_t& segment);

} // namespace qm
