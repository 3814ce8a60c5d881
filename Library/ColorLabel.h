#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The seven colour labels of a design, stored as their raw value text.
enum class ColorLabel { red, orange, yellow, green, blue, purple, gray };

struct ColorLabels {
    ColorLabels() = delete;
    static const std::array<ColorLabel, 7>& allCases();
    static std::string_view rawValue(ColorLabel label);
    // Exactly the seven raw values, case-sensitive.
    static std::optional<ColorLabel> fromRawValue(std::string_view text);
    // "Red", "Orange", ...
    static std::string displayName(ColorLabel label);
    // sRGB components 0...1: red, green, blue.
    static std::array<double, 3> rgb(ColorLabel label);
};

} // namespace qm
