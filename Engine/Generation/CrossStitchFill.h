#pragma once

// Cross-stitch fill: a grid of square cells at the fill angle, every cell wholly inside the
// area sewn as two diagonal runs forming an X, rows serpentine.

#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/FillObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// The cross-stitch block of the fill, without underlay. Fails with the cross-stitch
// parameter, ring and grid-size messages, the geometry guard and the run appender's errors.
StitchBlock generateCrossStitch(const FillObject& fill);

// Whether the cell [x0, x0 + width] × [y0, y0 + height] lies wholly inside the area of the
// rings (outline first, then holes), all in the same (rotated) frame. Corners on an
// outline edge count as inside; a corner on or in a hole, or any ring edge crossing the
// cell's interior, makes it false. No rings: false.
bool crossStitchCellInside(double x0, double y0, double width, double height,
                           const std::vector<std::vector<FPoint>>& rings);

} // namespace qm
