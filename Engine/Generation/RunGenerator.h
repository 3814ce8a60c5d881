#pragma once

// The running-stitch generator: one RunObject becomes one block of stitch records in the
// object's colour, with its own tie-in and tie-off back-stitches.

#include "Engine/Model/RunObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Stitches the run's path (or its flattened curve) after corner treatment, dividing every
// segment into equal stitches no longer than the stitch length, over 1–3 passes. Fails
// with GenerationError::invalidParameter ("stitchLength", "passes", "tieLength", the
// curve-corner sentence, "Spacing would exceed the generation limit", "Too many run
// stitches", the geometry and corner-treatment errors) or the curve's BezierPathError.
StitchBlock generateRunStitches(const RunObject& run);

} // namespace qm
