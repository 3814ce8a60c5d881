#pragma once

// Douglas–Peucker simplification of point runs and polylines: the fewest input points that
// keep every dropped point within a distance of the result.

#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

// Distance from `p` to the segment from `a` to `b` (to `a` when they coincide).
double distanceToSegment(const FPoint& p, const FPoint& a, const FPoint& b);

// Keeps both ends and every point needed to stay within `tolerance` of the input, in input
// order; with tolerance 0 only points exactly on the line between their neighbours go.
// Iterative, so long runs cannot exhaust the call stack.
std::vector<FPoint> simplifiedPoints(const std::vector<FPoint>& points, double tolerance);

// The same for a polyline, repeated points dropped first. A closed one is split at its point
// farthest from the first, so that both halves keep their ends and the ring stays closed.
Polyline simplifiedPolyline(const Polyline& path, double tolerance);

} // namespace qm
