#pragma once

namespace qm {

// The look of a toggle-like chip button (tool strip, underlay kinds) for its state: a
// softly tinted rounded chip, accent-tinted and outlined when its choice is the selected one.
struct SelectionButtonAppearance {
    static constexpr double marginX = 8;
    static constexpr double marginY = 6;
    static constexpr double cornerRadius = 6;
    static constexpr double borderWidth = 1.5;

    bool accentFill = false; // the fill is the accent colour, else the text colour
    double fillOpacity = 0;
    bool border = false;     // an accent border 1.5 points wide inside the edge
    double opacity = 1;      // of the whole button

    bool operator==(const SelectionButtonAppearance&) const = default;
};

SelectionButtonAppearance selectionButtonAppearance(bool selected, bool enabled, bool pressed);

} // namespace qm
