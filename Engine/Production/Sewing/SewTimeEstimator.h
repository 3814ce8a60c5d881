#pragma once

// Sew time of a stitch sequence under a user's speed profile: the record counts of the
// machine model plus travel time and the sewn length.

#include <cstdint>
#include <vector>

#include "Engine/Model/SewSpeedProfile.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

struct SewTimeBreakdown {
    std::int64_t stitchCount = 0;
    std::int64_t trims = 0;
    std::int64_t colorChanges = 0;
    std::int64_t stops = 0;
    double sewnLengthMM = 0;
    double needleSeconds = 0;
    double travelSeconds = 0;
    double trimSeconds = 0;
    double colorChangeSeconds = 0;
    double stopSeconds = 0;

    double totalSeconds() const
    {
        return needleSeconds + travelSeconds + trimSeconds + colorChangeSeconds + stopSeconds;
    }
    bool operator==(const SewTimeBreakdown&) const = default;
};

struct SewTimeEstimator {
    SewTimeEstimator() = delete;

    // [standard, multiNeedle]: the starting list of the sew-time sheets.
    static std::vector<SewSpeedProfile> startingProfiles();
    // The test of a speed profile: fails with GenerationError::invalidParameter("Enter a
    // name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.")
    // unless the name is not blank, the speeds are positive and finite, the efficiency lies
    // in (0, 1] and the pauses are finite and not negative.
    static void validate(const SewSpeedProfile& profile);

    // Fails with the profile's validation sentence, MachineSpeedProfile::ValidationError,
    // SewTimeEstimate::EstimationError or "The selected speeds produce an unbounded estimate."
    static SewTimeBreakdown estimate(const StitchSequence& sequence, const SewSpeedProfile& profile);
};

} // namespace qm
