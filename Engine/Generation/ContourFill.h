#pragma once

// Contour fill: concentric loops echoing the outline (and every hole) inward.

#include "Engine/Model/FillObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Appends the loops, outermost first, to `block` (which may already hold the underlay).
// Loop i lies at pullCompensation - spacing·(i + 0.5) from the area's edge; the first empty
// offset ends the fill. Fails with "Contour spacing must be at least 0.01 mm and
// compensation at most 1000 mm", "Contour fill exceeds 10,000 loops",
// PolygonGeometry::Failure and the run appender's errors.
void generateContourFill(const FillObject& fill, StitchBlock& block);

} // namespace qm
