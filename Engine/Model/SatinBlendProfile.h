#pragma once

#include "Engine/Foundation/Json.h"

namespace qm {

// Coverage share of one pass of a two-thread satin blend, going linearly from the
// column's start weight to its end weight (fractions of the ordinary coverage).
struct SatinBlendProfile {
    double startWeight = 0;
    double endWeight = 0;

    // Fails with ParameterError::invalidParameter unless both weights are finite, within
    // 0...1, and together give some coverage.
    void validate() const;

    bool operator==(const SatinBlendProfile&) const = default;

    Json toJson() const;
    static SatinBlendProfile fromJson(const Json& json);
};

} // namespace qm
