#pragma once

#include "Engine/Formats/Color/LabColor.h"

namespace qm {

// The CIEDE2000 colour difference with kL = kC = kH = 1, in Sharma, Wu and Dalal's
// formulation. Every perceptual nearest-colour search outside the machine palettes uses it.
struct CIEDE2000 {
    CIEDE2000() = delete;

    // ΔE00 of two colours: symmetric, never negative, 0 for equal colours.
    static double distance(const LabColor& first, const LabColor& second);
};

} // namespace qm
