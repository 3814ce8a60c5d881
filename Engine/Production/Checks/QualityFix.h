#pragma once

#include <string>
#include <utility>

#include "Engine/Model/DesignObject.h"

namespace qm {

// A repair offered for a quality finding: the button title and the complete replacement
// object, which keeps the id of the object it replaces.
struct QualityFix {
    std::string title;
    DesignObject object;

    QualityFix(std::string title, DesignObject object) : title(std::move(title)), object(std::move(object)) {}
    bool operator==(const QualityFix&) const = default;
};

} // namespace qm
