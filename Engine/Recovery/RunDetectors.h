#pragma once

// Detectors of a single stroke of running stitches: a straight run described by its two end
// points, and a curved run that keeps every needle point. Neither infers ties.

#include <optional>

#include "Engine/Recovery/RecoveryAnalysis.h"

namespace qm::recovery {

std::optional<Detection> detectStraightRun(const Stroke& stroke, const ObjectBase& base);
std::optional<Detection> detectCurvedRun(const Stroke& stroke, const ObjectBase& base);

} // namespace qm::recovery
