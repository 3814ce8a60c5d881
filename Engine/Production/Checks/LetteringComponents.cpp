/*
 * Keeps one process-wide layout function behind a mutex and measures how small a lettering object
 * may sew. A layout call takes a shared reference under the lock and runs the function after
 * releasing it. The height recommendation divides by the scale found by the size assessment, so
 * both read the transform alike.
 */
#include "Engine/Production/Checks/LetteringComponents.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/LetteringLayout.h"

namespace qm {

namespace {

std::mutex layoutMutex;
std::shared_ptr<const LetteringLayoutFunction> registeredLayout;

} // namespace

void setLetteringLayout(LetteringLayoutFunction layout)
{
    std::shared_ptr<const LetteringLayoutFunction> next;
    if (layout)
        next = std::make_shared<const LetteringLayoutFunction>(std::move(layout));
    std::lock_guard lock(layoutMutex);
    registeredLayout = std::move(next);
}

std::vector<DesignObject> letteringComponents(const LetteringObject& lettering, bool coveredTravel)
{
    std::shared_ptr<const LetteringLayoutFunction> layout;
    {
        std::lock_guard lock(layoutMutex);
        // Sharing ownership keeps this layout alive if another thread replaces it during the call
        // below, and keeps slow layout work outside the lock.
        layout = registeredLayout;
    }
    if (!layout)
        // The engine's own lettering layout, unless a caller installed another.
        return LetteringLayout::objects(lettering, coveredTravel);
    return (*layout)(lettering, coveredTravel);
}

LetteringSize assessLetteringSize(const LetteringObject& lettering)
{
    LetteringSize size;
    if (lettering.transform) {
        const auto& t = *lettering.transform;
        if (!std::isfinite(t.a) || !std::isfinite(t.b) || !std::isfinite(t.c) || !std::isfinite(t.d)) {
            size.minimumScale = 0;
        } else {
            // Singular values of [[a c] [b d]] without forming MᵀM, which loses precision.
            double p = std::hypot(t.a + t.d, t.b - t.c);
            double q = std::hypot(t.a - t.d, t.b + t.c);
            // A stretch of 2 by 0.5 gives p = 2.5 and q = 1.5, so the smallest scale is 0.5; the
            // absolute value covers mirrored transforms, where q exceeds p.
            size.minimumScale = std::fabs(p - q) / 2;
        }
    }
    double height = size.minimumScale * lettering.parameters.heightMM;
    size.conservativeHeightMM = (std::isfinite(height) && height >= 0) ? height : 0;
    return size;
}

std::optional<double> recommendedLetteringHeightMM(const LetteringObject& lettering, double minimumHeightMM)
{
    // A scale of 0 makes the quotient infinite or NaN, which the finite test turns into no
    // recommendation.
    double height = minimumHeightMM / assessLetteringSize(lettering).minimumScale;
    if (!std::isfinite(height) || height < 0.1 || height > 500)
        return std::nullopt;
    return height;
}

} // namespace qm
