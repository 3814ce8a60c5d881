#pragma once

// Geometry measures the hoop split needs of single objects.

#include <optional>
#include <vector>

#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

// The millimetre bounds of an object's own geometry (paths, rails, outlines, contours,
// imported needle points; lettering through its laid-out components), or nothing when it
// has none.
std::optional<FBounds> splitObjectBounds(const DesignObject& object);

// True when the point lies within `toleranceMM` of an edge of any ring (each closed), or
// inside by the even-odd rule over all rings.
bool ringsContainPoint(const std::vector<Polyline>& rings, double x, double y, double toleranceMM);

} // namespace qm
