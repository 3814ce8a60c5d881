#pragma once

// Detectors of a fill sewn as parallel straight rows with a jump between rows (one stroke per
// row): rows of matching extent outlined by a rectangle, and evenly spaced rows of any length
// outlined by a polygon that follows the row ends. Neither infers stagger or underlay.

#include <optional>
#include <vector>

#include "Engine/Model/FillParameters.h"
#include "Engine/Recovery/RecoveryAnalysis.h"

namespace qm::recovery {

std::optional<Detection> detectRectangularRows(const std::vector<Stroke>& strokes, const ObjectBase& base);
std::optional<Detection> detectRowsFollowingEnds(const std::vector<Stroke>& strokes, const ObjectBase& base);

// The two sides of the row-end outline, in frame order (n + 1 points each); `rows` sorted by
// centre, at least two.
std::vector<FPoint> lowSide(const std::vector<Row>& rows, std::size_t count, const FPoint& origin, const FPoint& u,
                            double spacing);
std::vector<FPoint> highSide(const std::vector<Row>& rows, std::size_t count, const FPoint& origin, const FPoint& u,
                             double spacing);

// The fill settings a recovered row fill gets: the defaults with the measured angle (degrees),
// spacing and stitch length, no pull compensation and an underlay without passes.
FillParameters recoveredFillParameters(double angleDegrees, double spacing, double stitchLength);

} // namespace qm::recovery
