#pragma once

// Shaping of a stitch path before it is stitched: corner treatment of run paths and satin
// rails, and lengthening or trimming an open path at its ends. Both are pure functions and
// fail with GenerationError::invalidParameter.

#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/RunParameters.h"

namespace qm {

// Cuts (`capped`) or rounds (`rounded`) every corner of the path with the given setback
// (0…100 mm, "Corner setback must be 0–100 mm"); `miter`, a zero setback or fewer than three
// points return the path unchanged. On a closed path every vertex is treated and the result
// starts at the treatment of the first vertex. Consecutive duplicate points are dropped
// before treatment. Limits: "Too many corner vertices" above 100,000 distinct vertices,
// "Too many rounded corner points" above 1,000,000 output points.
Polyline treatingCorners(const Polyline& path, CornerStyle style, double radiusMM);

// The open path that runs along `path` from −startMM to length + endMM: positive amounts
// extend straight along the end chords, negative amounts trim. Fails with "Endpoint
// compensation requires an open path and amounts within ±100 mm", the rail errors of
// railArcLengths, or "Endpoint trimming would remove the whole path" when less than
// 0.001 mm would be left.
Polyline compensatingEndpoints(const Polyline& path, double startMM, double endMM);

} // namespace qm
