#pragma once

#include <string>
#include <vector>

#include "Engine/Model/Design.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Turns a decoded machine stitch sequence into a design of imported stitch objects: one
// object per colour block that holds records, on a palette whose unnamed colours get readable
// names and which reaches every block's colour. Stitch, jump, trim and stop records are kept
// in order; colour-change and end records are dropped. Stateless; safe from any thread.
struct DesignImporter {
    DesignImporter() = delete;

    // Never fails and does not validate the sequence.
    static Design design(const StitchSequence& sequence, const std::string& name);

    // Twelve fallback colours, "Color 1" to "Color 12", used for palette indices that a
    // decoded palette does not reach. Built once on first use.
    static const std::vector<ColorStop>& defaultColors();
};

} // namespace qm
