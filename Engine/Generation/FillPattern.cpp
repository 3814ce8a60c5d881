/*
 * Builds the table of stagger patterns once, on first use, and finds single patterns in it by a
 * linear search on their identifier.
 */
#include "Engine/Generation/FillPattern.h"

namespace qm {

const std::vector<FillPattern>& FillPattern::builtIns()
{
    static const std::vector<FillPattern> patterns = [] {
        std::vector<FillPattern> list;
        for (int n = 2; n <= 19; ++n) {
            FillPattern pattern;
            pattern.id = n == 2 ? std::string(standardID) : "tatami-" + std::to_string(n);
            pattern.name = std::to_string(n) + "-step stagger";
            // For n = 4 the phases are 0, 0.25, 0.5 and 0.75, so row 4 lines up with row 0 again.
            for (int k = 0; k < n; ++k)
                pattern.phases.push_back(static_cast<double>(k) / static_cast<double>(n));
            list.push_back(std::move(pattern));
        }
        return list;
    }();
    return patterns;
}

std::optional<FillPattern> FillPattern::builtIn(std::string_view id)
{
    for (const auto& pattern : builtIns())
        if (pattern.id == id)
            return pattern;
    return std::nullopt;
}

} // namespace qm
