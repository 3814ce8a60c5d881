#pragma once

#include <optional>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Stitches/RGB.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The 100 × 100 pixel design icon written beside an EXP file for Bernina machines: a 32-bit
// uncompressed BMP, rows stored bottom-up.
struct BerninaIcon {
    static constexpr int side = 100;

    BerninaIcon() = delete;

    // Draws the sewn segments, the design's larger side spanning 91 pixels, centred, on white.
    static Bytes bmp(const StitchSequence& sequence);
    // The 10,000 pixels (top row first) of an icon of exactly this layout, else none.
    static std::optional<std::vector<RGB>> pixels(ByteView bmp);
};

} // namespace qm
