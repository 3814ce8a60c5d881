#pragma once

#include "Engine/Foundation/Json.h"

namespace qm {

// Settings of a repeated motif along a path.
struct MotifParameters {
    // Length of one repeat, also its unit across.
    double motifSizeMM = 6.0;
    // Gap between two neighbouring repeats.
    double spacingMM = 1.0;
    // Every second repeat flipped to the other side.
    bool mirrorAlternate = false;

    bool operator==(const MotifParameters&) const = default;

    Json toJson() const;
    static MotifParameters fromJson(const Json& json);
};

} // namespace qm
