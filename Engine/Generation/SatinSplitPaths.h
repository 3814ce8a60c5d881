#pragma once

// Authored seams of a satin column drawn as run objects: the member
// SatinObject::addingSplitPath (declared in Engine/Model/SatinObject.h) is defined with the
// generators, since it generates the satin before and after to see that the seam matters.

#include <cstdint>

#include "Engine/Model/RunObject.h"
#include "Engine/Model/SatinObject.h"

namespace qm {

// Tolerance, depth and point limits used to flatten a run's curve into a seam.
inline constexpr double kSatinSeamFlatteningToleranceMM = 0.01;
inline constexpr std::int64_t kSatinSeamFlatteningMaxDepth = 20;
inline constexpr std::int64_t kSatinSeamFlatteningMaxPoints = 512;

} // namespace qm
