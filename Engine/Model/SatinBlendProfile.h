#pragma once

#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm {

// Coverage share of one pass of a two-thread satin blend, going linearly from the
// column's start weight to its end weight (fractions of the ordinary coverage).
struct SatinBlendProfile {
    double startWeight = 0;
    double endWeight = 0;

    // Fails with GenerationError::invalidParameter unless both weights are finite, within
    // 0...1, and together give some coverage.
    void validate() const;

    bool operator==(const SatinBlendProfile&) const = default;

    Json toJson() const;
    static SatinBlendProfile fromJson(const Json& json);
};

// Cover row positions of one blend pass as fractions of the column, ascending from 0 to 1:
// rows lie spacingMM / 2 apart in accumulated coverage. Polls task cancellation.
std::vector<double> satinBlendCoverageFractions(double lengthMM, double spacingMM, double startWeight,
                                                double endWeight);

} // namespace qm
