#pragma once

// What a worksheet for sewing a design out needs: the design, its stitches, the sewn area,
// the sew time under a chosen profile and the thread used per palette colour.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/SewSpeedProfile.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

class StitchOutReport {
public:
    struct ThreadUsage {
        std::int64_t colorIndex = 0;
        ColorStop color;
        double sewnLengthMM = 0;
        std::int64_t blocks = 0;
        std::int64_t trims = 0;
        double estimatedMeters = 0;
        bool operator==(const ThreadUsage&) const = default;
    };

    // Fails with GenerationError::invalidParameter for a multiplier below 1 or a negative
    // tail, a block colour outside the palette or an unbounded estimate; passes on the
    // errors of generation and estimation.
    StitchOutReport(const Design& design, double threadMultiplier, double tailMeters, const SewSpeedProfile& profile);

    const Design& design() const { return design_; }
    // The sewn stitches in machine units, both ends of every stitch included.
    const Bounds& sewnBounds() const { return sewnBounds_; }
    const StitchSequence& sequence() const { return sequence_; }
    const SewTimeBreakdown& estimate() const { return estimate_; }
    const std::string& profileName() const { return profileName_; }
    // One entry per palette index used, in order of first use.
    const std::vector<ThreadUsage>& threads() const { return threads_; }
    double threadMultiplier() const { return threadMultiplier_; }
    double tailMeters() const { return tailMeters_; }

private:
    Design design_;
    Bounds sewnBounds_;
    StitchSequence sequence_;
    SewTimeBreakdown estimate_;
    std::string profileName_;
    std::vector<ThreadUsage> threads_;
    double threadMultiplier_;
    double tailMeters_;
};

} // namespace qm
