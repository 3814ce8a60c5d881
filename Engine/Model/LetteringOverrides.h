/*
 * Holds the stitch-type choices for single letters of a lettering, together with the text they
 * belong to. Keeping that text lets a user of the choices tell whether they still fit the current
 * one, as the indices mean nothing for another text.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm {

// Per-letter stitch-type choices made for one lettering text.
struct LetteringOverrides {
    enum class Style { runOutline, satin, fill };

    struct Item {
        std::int64_t characterIndex = 0;
        Style style = Style::runOutline;
        double widthMM = 0;

        bool operator==(const Item&) const = default;

        Json toJson() const;
        static Item fromJson(const Json& json);
    };

    // The lettering text the choices were made for.
    std::string sourceText;
    // Equality compares the items in order, so the same choices listed differently count as
    // unequal.
    std::vector<Item> items;

    bool operator==(const LetteringOverrides&) const = default;

    Json toJson() const;
    static LetteringOverrides fromJson(const Json& json);
};

// These texts are the stored form of the styles; changing one would make saved designs unreadable.
template <>
struct EnumTexts<LetteringOverrides::Style> {
    static constexpr std::pair<LetteringOverrides::Style, std::string_view> entries[] = {
        {LetteringOverrides::Style::runOutline, "runOutline"},
        {LetteringOverrides::Style::satin, "satin"},
        {LetteringOverrides::Style::fill, "fill"}};
};

} // namespace qm
