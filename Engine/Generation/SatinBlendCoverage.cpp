/*
 * Places satin rows, as fractions of the column's length, so that their density follows a weight
 * changing linearly from start to end. The weighted length is cut into equal steps, and each step
 * is mapped back to a position.
 */
#include "Engine/Generation/SatinBlendCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Model/SatinBlendProfile.h"

namespace qm {

std::vector<double> satinBlendCoverageFractions(double lengthMM, double spacingMM, double startWeight,
                                                double endWeight)
{
    const double c = startWeight;
    const double d = endWeight;
    SatinBlendProfile{c, d}.validate();
    if (!std::isfinite(lengthMM) || !(lengthMM > 0) || !std::isfinite(spacingMM) || !(spacingMM > 0))
        throw GenerationError::invalidParameter("Invalid satin blend length or density.");

    // Area under the weight line: 20 mm from weight 1 to 0 counts as 10 mm.
    const double covered = lengthMM * (c + d) / 2;
    const std::int64_t n = segmentStepCount(covered, spacingMM / 2);
    checkCancellation();

    std::vector<double> fractions;
    fractions.reserve(static_cast<std::size_t>(n) + 1);
    fractions.push_back(0);
    for (std::int64_t i = 1; i <= n; ++i) {
        if (i % 2048 == 0)
            checkCancellation();
        // Pins the last row to the end, whatever the rounding.
        if (i == n) {
            fractions.push_back(1);
            break;
        }
        const double u = std::min(spacingMM * static_cast<double>(i) / 2, covered) / lengthMM;
        double f;
        if (std::fabs(d - c) < 1e-12) {
            f = std::min(u / c, 1.0);
        } else {
            // Solves c·f + (d - c)·f²/2 = u; c = 1, d = 0, u = 0.375 gives 0.75 / 1.5 = 0.5.
            f = 2 * u / (c + std::sqrt(std::max(c * c + 2 * (d - c) * u, 0.0)));
            if (std::isnan(f) || f < 0)
                f = 0;
            else if (f >= 1)
                f = 1;
        }
        fractions.push_back(f);
    }
    return fractions;
}

} // namespace qm
