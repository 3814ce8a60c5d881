#pragma once

// How far the needle path of one block lies from the stitch path of another, in millimetres.

#include <cstdint>
#include <optional>
#include <utility>

#include "Engine/Stitches/StitchBlock.h"

namespace qm::recovery {

// (p95, max) of the distances from the measured block's needle points (and, with sampling,
// points at most 0.5 mm apart between them) to the reference block's stitch segments filed in
// 2 mm cells; a point with no segment in its 3 × 3 cells counts 10 mm. Nothing when there is
// no measured point, a reference segment spans more than 400 cells, a sampled step is longer
// than 100 mm or not finite, more than 2,000,000 points would be measured, or the task is
// cancelled.
std::optional<std::pair<double, double>> pathDeviation(const StitchBlock& reference, const StitchBlock& measured,
                                                       bool samplingBetweenNeedles);

// The limits of a verified proposal: a measured deviation with p95 ≤ 0.4 mm and max ≤ 1.0 mm,
// and a regenerated stitch count from 0.6 to 1.6 times the original's (at least 1).
bool deviationWithinLimits(const std::optional<std::pair<double, double>>& deviation);
bool stitchCountWithinLimits(std::int64_t regenerated, std::int64_t original);
// The fit score of a verified proposal: min(detector score, max(0.5, 1 − p95 / 0.8)).
double verifiedFitScore(double detectorScore, double p95);

} // namespace qm::recovery
