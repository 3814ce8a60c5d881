#pragma once

// Detectors of a single stroke of satin stitches: even-indexed needle points on one rail,
// odd-indexed on the other, between straight or smooth curved rails. Neither infers pull
// compensation or underlay.

#include <optional>

#include "Engine/Recovery/RecoveryAnalysis.h"

namespace qm::recovery {

std::optional<Detection> detectStraightRailSatin(const Stroke& stroke, const ObjectBase& base);
std::optional<Detection> detectCurvedRailSatin(const Stroke& stroke, const ObjectBase& base);

} // namespace qm::recovery
