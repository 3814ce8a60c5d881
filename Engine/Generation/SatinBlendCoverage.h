#pragma once

#include <vector>

namespace qm {

// Cover row positions of one blend pass as fractions of the column, ascending from 0 to 1:
// rows lie spacingMM / 2 apart in accumulated coverage. Fails with the profile's
// validation, GenerationError for a length or density it refuses; polls task cancellation.
std::vector<double> satinBlendCoverageFractions(double lengthMM, double spacingMM, double startWeight,
                                                double endWeight);

} // namespace qm
