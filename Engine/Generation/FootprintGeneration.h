#pragma once

// Regions, editable objects and stitches of a footprint object: the members regions(),
// editableObjects() and generateStitches() of FootprintObject (Engine/Model/FootprintObject.h)
// are defined with the generators, since they generate the derived fill and run objects.

#include <cstdint>

#include "Engine/Model/FootprintObject.h"

namespace qm {

// Most regions a footprint area may have.
inline constexpr std::int64_t kFootprintMaxRegions = 128;
// Most source objects a footprint may name.
inline constexpr std::int64_t kFootprintMaxSources = 128;

} // namespace qm
