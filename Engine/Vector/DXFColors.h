#pragma once

// Colours of DXF drawings: the AutoCAD Color Index and 24-bit true colours.

#include <cstdint>

#include "Engine/Stitches/RGB.h"

namespace qm {

// The colour of an index 1–255; index 7 (white on a dark screen) and anything outside the
// range give black, which is how such lines are printed on paper.
RGB dxfIndexColor(int index);
// A group 420 value 0x00RRGGBB.
RGB dxfTrueColor(std::int64_t value);

} // namespace qm
