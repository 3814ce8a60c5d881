#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Model/FillParameters.h"

namespace qm {

// A stagger pattern of row fills: the offset of the stitch grid in each row, as a fraction
// of the stitch length (row i uses phases[i % count]).
struct FillPattern {
    std::string id;
    std::string name;
    std::vector<double> phases;

    // Identifier of the default pattern, the 2-step stagger.
    static constexpr std::string_view standardID = "tatami-standard";
    // Not a pattern: a fill whose pattern identifier equals it is a contour fill.
    static constexpr std::string_view contourID = FillParameters::contourPatternID;

    // The 18 built-in patterns, n-step staggers for n = 2 ... 19.
    static const std::vector<FillPattern>& builtIns();
    // The first built-in pattern with this identifier.
    static std::optional<FillPattern> builtIn(std::string_view id);

    bool operator==(const FillPattern&) const = default;
};

} // namespace qm
