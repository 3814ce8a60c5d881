#pragma once

// Two-thread satin blend: one satin column sewn twice, in two thread colours, with
// complementary coverage profiles so that the colours fade into each other along the column.

#include <cstdint>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/SatinObject.h"

namespace qm {

struct SatinBlend {
    SatinBlend() = delete;

    // Largest number of records both passes may generate together.
    static constexpr std::int64_t recordBudget = 2000000;

    // The two passes of a blend of `satin`, both satin objects on the satin's rails: the first
    // keeps the satin's identity, colour and underlay with the coverage profile
    // (startWeight, endWeight); the second gets `secondID`, the colour `secondColorIndex`, no
    // underlay and the profile (1 − startWeight, 1 − endWeight). Both passes are generated
    // once to check the record budget; the source satin is not changed.
    // Throws ObjectTransformError(lockedObject) for a locked satin, GenerationError for
    // colours, weights or budget, CancellationError, and any generation error of a pass.
    static std::vector<DesignObject> make(const SatinObject& satin, std::int64_t secondColorIndex,
                                          const Uuid& secondID, double startWeight, double endWeight);
};

} // namespace qm
