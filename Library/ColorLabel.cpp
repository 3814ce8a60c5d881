/*
 * Maps the colour labels to their stored text, display name and colour. One table holds the text
 * and colour of every label; lookups by label index it directly, and the lookup by text searches
 * it.
 */
#include "Library/ColorLabel.h"

namespace qm {

namespace {

struct LabelEntry {
    ColorLabel label;
    std::string_view raw;
    std::array<double, 3> rgb;
};

// The rows must stay in the order of the ColorLabel enumerators, since a label's numeric value is
// its index here: green is 3 and must be the fourth row.
constexpr LabelEntry entries[] = {
    {ColorLabel::red, "red", {1.0, 0.35, 0.33}},      {ColorLabel::orange, "orange", {1.0, 0.62, 0.2}},
    {ColorLabel::yellow, "yellow", {1.0, 0.84, 0.2}}, {ColorLabel::green, "green", {0.4, 0.8, 0.35}},
    {ColorLabel::blue, "blue", {0.25, 0.6, 1.0}},     {ColorLabel::purple, "purple", {0.72, 0.45, 0.95}},
    {ColorLabel::gray, "gray", {0.6, 0.6, 0.62}},
};

} // namespace

const std::array<ColorLabel, 7>& ColorLabels::allCases()
{
    static const std::array<ColorLabel, 7> cases = {ColorLabel::red,  ColorLabel::orange, ColorLabel::yellow,
                                                    ColorLabel::green, ColorLabel::blue,  ColorLabel::purple,
                                                    ColorLabel::gray};
    return cases;
}

std::string_view ColorLabels::rawValue(ColorLabel label)
{
    return entries[static_cast<int>(label)].raw;
}

std::optional<ColorLabel> ColorLabels::fromRawValue(std::string_view text)
{
    for (const auto& entry : entries)
        if (entry.raw == text)
            return entry.label;
    // Unknown or differently cased text, such as "Red", ends here.
    return std::nullopt;
}

std::string ColorLabels::displayName(ColorLabel label)
{
    std::string name(rawValue(label));
    // Works only because raw values start with a lower-case ASCII letter: "red" gives 'r' − 32 =
    // 'R'.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::array<double, 3> ColorLabels::rgb(ColorLabel label)
{
    return entries[static_cast<int>(label)].rgb;
}

} // namespace qm
