#pragma once

// The connected row band detector: parallel, evenly spaced rows however they were joined,
// rebuilt as one fill whose outline and holes follow the row ends as a staircase of bands.

#include <optional>
#include <vector>

#include "Engine/Recovery/RecoveryAnalysis.h"

namespace qm::recovery {

// Rows (point lists in sewing order), the prepared base and the across tolerance (mm). Never
// throws; any failure, cancellation included, gives nothing.
std::optional<Detection> detectConnectedRowBands(const std::vector<Stroke>& rows, const ObjectBase& base,
                                                 double acrossTolerance);

} // namespace qm::recovery
