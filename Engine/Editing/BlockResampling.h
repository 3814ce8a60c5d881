#pragma once

// Resampling of an imported stitch block under a transform: the needle path is scaled and
// stitched again at about the old stitch length, with every turn of more than 20 degrees
// kept exactly on a scaled needle point. Jumps, trims, stops, colour changes and end
// records pass through in order.

#include <cstdint>
#include <vector>

#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// The resampled block, same colour. Fails with ObjectTransformError::invalidTransform for a
// point outside the machine range, ResizeError::recordLimit(recordLimit) when the block
// would hold more records than that.
StitchBlock resampledBlock(const StitchBlock& block, const AffineTransformMM& transform, std::int64_t recordLimit);

// One run: an anchor and the run's stitch positions in millimetres (before the transform);
// returns the new needle points without the anchor. `limit` is the number of records still
// free; exceeding it fails with ResizeError::recordLimit(recordLimit).
std::vector<Point> resampleRun(const std::vector<FPoint>& points, const AffineTransformMM& transform,
                               std::int64_t limit, std::int64_t recordLimit);

} // namespace qm
