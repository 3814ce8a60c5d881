#pragma once

// Authored seams of a satin column drawn as run objects, added with the generators, since
// the satin is generated before and after to see that the seam matters.

#include <cstdint>

#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"

namespace qm {

// Tolerance, depth and point limits used to flatten a run's curve into a seam.
inline constexpr double kSatinSeamFlatteningToleranceMM = 0.01;
inline constexpr std::int64_t kSatinSeamFlatteningMaxDepth = 20;
inline constexpr std::int64_t kSatinSeamFlatteningMaxPoints = 512;

// A copy with the run's geometry (its curve flattened) appended to the split paths as an
// authored seam; refused when either object is locked, when the seams break the satin
// generator's limits, or when the seam does not change the generated stitches.
SatinObject addingSplitPath(const SatinObject& satin, const RunObject& run);

} // namespace qm
