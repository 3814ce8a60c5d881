#pragma once

#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

// Turns pointer samples drawn by the user into a path.
struct AuthoredSketch {
    AuthoredSketch() = delete;

    // Drops repeated samples, closes a closed path, simplifies with Douglas–Peucker at
    // `toleranceMM` and returns a polyline with the requested closed flag (a closed one has
    // at least 3 points, an open one at least 2). Fails with GenerationError::invalidParameter.
    static Polyline path(const std::vector<FPoint>& points, bool closed, double toleranceMM);
};

} // namespace qm
