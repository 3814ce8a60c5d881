#pragma once

// The length of a path given as its points, for code that holds bare point lists.

#include <cstddef>
#include <vector>

#include "Engine/Geometry/FPoint.h"

namespace qm {

// The length of the open path through `points` in mm (no closing step); 0 below two points.
inline double pathLength(const std::vector<FPoint>& points)
{
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += points[i].distance(points[i - 1]);
    return length;
}

} // namespace qm
