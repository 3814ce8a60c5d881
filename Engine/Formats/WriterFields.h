#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Small pieces that several writers fill their headers and colour tables from.

// The colour of a block's palette entry; black when the block's index has no entry.
RGB blockRGB(const std::vector<ColorStop>& colors, const StitchBlock& block);

// The point of the last stitch or jump of the last block; the origin when it has none.
Point lastNeedlePoint(const std::vector<StitchBlock>& blocks);

// Stores `value`, clamped to the signed 16-bit range, little-endian at out[at], out[at + 1].
void putInt16LEClamped(Bytes& out, std::size_t at, std::int64_t value);

} // namespace qm
