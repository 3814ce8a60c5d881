#pragma once

#include <vector>

#include "App/Kit/MenuComposition.h"

namespace qm {

// The View menu's zoom and tilt items for the focused canvas: Zoom In, Zoom Out, Actual Size,
// Zoom to Fit, the 3D Tilt check item and Show/Hide Sequence Panel (for a design's canvas),
// placed before the toolbar items. Disabled without a focused canvas.
std::vector<MenuContribution> canvasZoomCommands(const FocusedValues& focused);

} // namespace qm
