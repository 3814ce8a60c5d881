#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/AffineTransformMM.h"

namespace qm {

// The source-photo tone field of a photo fill: a width × height grid of tone values with
// the given pitch, placed on the design by `transform`.
struct PhotoCoverageField {
    std::int64_t width = 0;
    std::int64_t height = 0;
    double pitchMM = 0;
    std::vector<double> values;
    AffineTransformMM transform;

    bool operator==(const PhotoCoverageField&) const = default;

    Json toJson() const;
    static PhotoCoverageField fromJson(const Json& json);
};

} // namespace qm
