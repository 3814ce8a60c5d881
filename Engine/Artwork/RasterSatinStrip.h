#pragma once

// The long axis of a traced region and the thin-strip test that turns a region into a
// satin column, shared by the raster fill conversion and photo stitch.

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/SatinObject.h"

namespace qm::raster {

// The direction of the region's long axis in degrees, in [0, 180), rounded to a tenth of
// a degree; nothing for a region about as wide as it is long, which has no axis to follow.
std::optional<double> principalAngle(const std::vector<std::int32_t>& pixels, std::int64_t width);

// A single thin strip: every cross-section across the long axis (one pixel apart) is one
// span no wider than `limitMM` at `pitchMM` per pixel. Its rails are the two halves of
// `outline` (in millimetres, same orientation as the pixel grid) between the outline's
// extreme points along the axis, both running the same way. Nothing when the region
// branches, bends back or is too wide.
std::optional<SatinRails> satinStrip(const std::vector<std::int32_t>& pixels, std::int64_t width, double axisDegrees,
                                     double pitchMM, double limitMM, const Polyline& outline);

} // namespace qm::raster
