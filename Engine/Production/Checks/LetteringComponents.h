#pragma once

// What the checks need of lettering: the laid-out component objects of a lettering object
// and how small it may sew. The engine's lettering layout is used unless another layout is
// installed here (tests install stand-ins).

#include <functional>
#include <optional>
#include <vector>

#include "Engine/Model/DesignObject.h"

namespace qm {

// Lays a lettering object out into its run, satin and fill objects in sewing order.
using LetteringLayoutFunction = std::function<std::vector<DesignObject>(const LetteringObject&, bool coveredTravel)>;

// Installs the layout (an empty function removes it). Safe while other threads check.
void setLetteringLayout(LetteringLayoutFunction layout);

// The installed layout's components, or the engine's lettering layout's when none is
// installed. Errors of the layout pass through unchanged.
std::vector<DesignObject> letteringComponents(const LetteringObject& lettering, bool coveredTravel);

// The size of a lettering object as sewn: the smallest singular value of its transform's
// linear part (1 without a transform, 0 when not finite) times its nominal height; 0 when
// that is negative or not finite.
struct LetteringSize {
    double minimumScale = 1;
    double conservativeHeightMM = 0;
};
LetteringSize assessLetteringSize(const LetteringObject& lettering);
// The nominal height at which the smallest scaled height reaches `minimumHeightMM`:
// minimum ÷ minimumScale, present only when finite and from 0.1 to 500 mm.
std::optional<double> recommendedLetteringHeightMM(const LetteringObject& lettering, double minimumHeightMM);

} // namespace qm
