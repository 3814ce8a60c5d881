#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Foundation/Json.h"

namespace qm {

// The short description of a design file that travels with every thumbnail.
struct DesignSummary {
    std::int64_t stitchCount = 0;
    std::int64_t colorCount = 0;
    double widthMM = 0;
    double heightMM = 0;
    std::string formatID;
    std::string formatName;

    bool operator==(const DesignSummary&) const = default;

    // The six keys, all required when reading; compact text.
    Json toJson() const;
    static DesignSummary fromJson(const Json& json);
    std::string jsonText() const;
    // Nothing when the text is not a complete summary.
    static std::optional<DesignSummary> fromJsonText(std::string_view text);

    // The texts every description of a design file shows, so that a card, a search entry and
    // a worksheet agree: "222 × 51 mm" (each side rounded half away from zero) and
    // "1 color" / "12 colors".
    static std::string sizeText(double widthMM, double heightMM);
    static std::string colorText(std::int64_t count);
};

} // namespace qm
