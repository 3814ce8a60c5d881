#pragma once

#include <algorithm>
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

// Writers that fill a file in place keep its bytes and the count stored so far. Room is made
// ahead (`reserveAfter`) for what a block or a split move adds, so that `store` needs no check.
inline void reserveAfter(Bytes& bytes, std::size_t used, std::size_t count)
{
    if (bytes.size() - used < count) [[unlikely]]
        bytes.resize(std::max(bytes.size() * 2, used + count));
}

template <class... Values>
inline void store(Bytes& bytes, std::size_t& used, Values... values)
{
    std::uint8_t* at = bytes.data() + used;
    ((*at++ = static_cast<std::uint8_t>(values)), ...);
    used += sizeof...(values);
}

// Stores `value`, clamped to the signed 16-bit range, little-endian at out[at], out[at + 1].
void putInt16LEClamped(Bytes& out, std::size_t at, std::int64_t value);

} // namespace qm
