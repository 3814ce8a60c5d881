/*
 * Derives values that writers put in headers and colour tables, with black or the origin standing
 * in for missing data, and stores clamped 16-bit fields.
 */
#include "Engine/Formats/WriterFields.h"

#include <algorithm>

namespace qm {

RGB blockRGB(const std::vector<ColorStop>& colors, const StitchBlock& block)
{
    // The sign test must come before the cast, which would turn -1 into a huge index.
    if (block.colorIndex >= 0 && block.colorIndex < std::int64_t(colors.size()))
        return colors[static_cast<std::size_t>(block.colorIndex)].rgb;
    return RGB(0, 0, 0);
}

Point lastNeedlePoint(const std::vector<StitchBlock>& blocks)
{
    if (blocks.empty())
        return Point();
    const auto& stitches = blocks.back().stitches();
    for (auto it = stitches.rbegin(); it != stitches.rend(); ++it)
        if (it->movesNeedle())
            return it->point;
    return Point();
}

// Both at and at + 1 must already lie inside out. 40000 is stored as 32767, bytes FF 7F; -2
// becomes FE FF.
void putInt16LEClamped(Bytes& out, std::size_t at, std::int64_t value)
{
    const std::int64_t v = std::max<std::int64_t>(-32768, std::min<std::int64_t>(32767, value));
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8 & 0xFF);
}

} // namespace qm
