#pragma once

// The outline of the area that sewn stitches actually cover: every needle movement drawn
// as a line of thread with a real width, merged into one area whose boundary comes back as
// closed rings in millimetres. Used to build footprint objects from selected objects.

#include <vector>

#include "Engine/Geometry/Polyline.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

struct StitchFootprint {
    StitchFootprint() = delete;

    // One block per source object (at most 128, one million records and 10,000 stitches in
    // all); blocks never connect to each other. Returns for each area its outer boundary
    // followed by its holes, simplified at `simplificationMM` (0.001 to 0.5 mm) for a
    // thread `threadWidthMM` wide (0.1 to 2 mm); holes and notches narrower than the thread
    // are closed, as the sewn thread closes them. Fails with GenerationError::invalidParameter,
    // a PolygonGeometry::Failure passed on, or CancellationError; never with a partial
    // footprint.
    static std::vector<Polyline> contours(const std::vector<StitchBlock>& blocks, double threadWidthMM,
                                          double simplificationMM);
};

} // namespace qm
