#pragma once

// A few user-placed anchor points turned into a closed outline, polygonal or smoothed into a
// closed curve, optionally mirrored about a vertical axis, and wrapped into an appliqué. The
// outline comes only from the placed points. Failures are GenerationError::invalidParameter
// with the sentence the user sees.

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/AppliqueObject.h"

namespace qm {

struct AuthoredTrace {
    AuthoredTrace() = delete;

    // 3–128 anchors, smoothing 0–1 (0 keeps the polygon).
    static Polyline outline(const std::vector<FPoint>& anchors, double smoothing, std::optional<double> mirrorAxisX);
    // A new "Traced Appliqué" with the outline, fixed parameters and the given fabric margin.
    static AppliqueObject applique(const std::vector<FPoint>& anchors, double smoothing,
                                   std::optional<double> mirrorAxisX, double fabricMarginMM, std::int64_t colorIndex);
};

} // namespace qm
