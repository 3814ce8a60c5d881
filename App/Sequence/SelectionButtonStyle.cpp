/*
 * Maps a chip's state to its look: selected outranks pressed for the fill, and disabled outranks
 * pressed for the whole opacity.
 */
#include "App/Sequence/SelectionButtonStyle.h"

namespace qm {

SelectionButtonAppearance selectionButtonAppearance(bool selected, bool enabled, bool pressed)
{
    SelectionButtonAppearance look;
    look.accentFill = selected;
    look.fillOpacity = selected ? 0.16 : (pressed ? 0.12 : 0.04);
    look.border = selected;
    look.opacity = enabled ? (pressed ? 0.7 : 1.0) : 0.4;
    return look;
}

} // namespace qm
