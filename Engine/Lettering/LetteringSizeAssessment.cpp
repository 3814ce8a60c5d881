/*
 * Measures how far a lettering's transform can shrink it in its worst direction, then derives the
 * height it really sews at and the nominal height that would meet a minimum.
 */
#include "Engine/Lettering/LetteringSizeAssessment.h"

#include <algorithm>
#include <cmath>

#include "Engine/Model/LetteringObject.h"

namespace qm {

LetteringSizeAssessment::LetteringSizeAssessment(const LetteringObject& lettering, double minimumHeightMM)
{
    if (const auto& t = lettering.transform) {
        bool finite = true;
        for (double v : {t->a, t->b, t->c, t->d, t->tx, t->ty})
            finite = finite && std::isfinite(v);
        if (!finite) {
            minimumScale = 0;
        } else {
            // The smaller singular value as |det| ÷ the larger one, free of cancellation.
            const double sum = t->a * t->a + t->b * t->b + t->c * t->c + t->d * t->d;
            const double det = std::fabs(t->a * t->d - t->b * t->c);
            // For a = 2, d = 0.5 and b = c = 0, sum is 4.25 and det 1, so largest is 2 and
            // minimumScale 0.5. Rounding can push the inner difference below zero when both scales
            // are equal, hence the clamp.
            const double largest = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
            minimumScale = largest > 0 ? det / largest : 0;
        }
    }
    const double height = minimumScale * lettering.parameters.heightMM;
    conservativeHeightMM = std::isfinite(height) && height >= 0 ? height : 0;
    // A zero scale yields infinity or NaN here, which the finite test rejects, leaving the
    // recommendation empty. At scale 0.5, a minimum of 8 mm recommends 16.
    const double recommended = minimumHeightMM / minimumScale;
    if (std::isfinite(recommended) && recommended >= 0.1 && recommended <= 500.0)
        recommendedHeightMM = recommended;
}

} // namespace qm
