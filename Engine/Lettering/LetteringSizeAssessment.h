#pragma once

#include <optional>

namespace qm {

struct LetteringObject;

// How tall a lettering object really sews after its own transform, and the height it would
// need to reach a minimum. Never fails.
struct LetteringSizeAssessment {
    // Smallest singular value of the transform's linear part: 1 without a transform, 0 when an
    // entry is not finite.
    double minimumScale = 1;
    // minimumScale × height; 0 when that is negative or not finite.
    double conservativeHeightMM = 0;
    // minimum ÷ minimumScale when finite and within 0.1–500 mm.
    std::optional<double> recommendedHeightMM;

    LetteringSizeAssessment(const LetteringObject& lettering, double minimumHeightMM);
};

} // namespace qm
