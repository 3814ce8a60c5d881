#pragma once

// A lettering object checked on its own against one fabric: the small-text warning and the
// quality findings of the objects it lays out into.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Model/LetteringObject.h"
#include "Engine/Production/Checks/QualityIssue.h"

namespace qm {

struct LetteringReview {
    std::int64_t componentCount = 0;
    // The small-text finding first, then the quality findings in their order.
    std::vector<QualityIssue> issues;

    bool operator==(const LetteringReview&) const = default;

    // Fails with the layout's errors, "Live lettering checks support up to 256 components.
    // Review shorter text sections separately." and CancellationError.
    static LetteringReview inspect(const LetteringObject& lettering, const std::optional<std::string>& fabricID);
};

} // namespace qm
