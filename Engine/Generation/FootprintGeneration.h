#pragma once

// Regions, editable objects and stitches of a footprint object (its stitches through
// generateStitches in ObjectGeneration.h).

#include <cstdint>
#include <vector>

#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/FootprintObject.h"

namespace qm {

// Most regions a footprint area may have.
inline constexpr std::int64_t kFootprintMaxRegions = 128;
// Most source objects a footprint may name.
inline constexpr std::int64_t kFootprintMaxSources = 128;

// The area after the offset (1 to 128 regions), and the fill or run objects that sew it.
// Fail with GenerationError::invalidParameter or the polygon operation's failure.
std::vector<PolygonGeometry::Region> footprintRegions(const FootprintObject& footprint);
std::vector<DesignObject> footprintEditableObjects(const FootprintObject& footprint);

} // namespace qm
