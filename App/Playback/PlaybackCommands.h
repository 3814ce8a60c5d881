#pragma once

#include <string>
#include <vector>

#include "App/Kit/MenuComposition.h"

namespace qm {

// The "Playback" menu for the focused canvas's playback: Play/Pause (Space), Step Forward,
// Step Back, Go to Start, Go to End, then Faster and Slower. Every item is disabled without a
// focused playback. The items are built from the model's state at this moment; the menu bar
// recomputes them when the model changes.
std::vector<MenuContribution> playbackCommands(const FocusedValues& focused);

// The shortcuts of the menu, in Qt's portable key text. While a text field has focus these
// keys belong to the field (typing a blank, moving by words), never to playback.
const std::vector<std::string>& playbackShortcuts();

} // namespace qm
