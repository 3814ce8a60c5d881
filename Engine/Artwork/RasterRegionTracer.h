#pragma once

// Outlines of the colour regions of a label grid along the pixel edges. Boundaries are cut
// into chains between junctions (where three regions meet, or two touch only at a corner),
// and each chain is simplified once, so two neighbouring regions keep one common border:
// smoothing never opens a gap or an overlap between them.

#include <cstdint>
#include <vector>

#include "Engine/Geometry/Polyline.h"

namespace qm::raster {

struct TracedRegion {
    // The label of the region (≥ 0).
    std::int64_t label = 0;
    // Rings in pixel-corner coordinates (x right, y down); the outer ring clockwise on
    // screen, holes counter-clockwise; no repeated closing point.
    std::vector<Polyline> rings;
    // Pixel indices of the region, ascending.
    std::vector<std::int32_t> pixels;
};

// Every 4-connected region of a label ≥ 0, in order of first pixel. With toleranceInPixels
// > 0 each chain is simplified by Douglas–Peucker within that distance; with 0 only
// collinear points go. Throws GenerationError::invalidParameter with "Artwork boundary is
// open." when a boundary does not come back to its start, and the cancellation error.
std::vector<TracedRegion> traceRegions(std::int64_t width, std::int64_t height, const std::vector<std::int64_t>& labels,
                                       double toleranceInPixels);

} // namespace qm::raster
