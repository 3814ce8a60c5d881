#pragma once

#include <functional>
#include <optional>

#include "App/Kit/MenuComposition.h"

namespace qm {

// The items that close designs and windows and move designs between the workspace window and
// design windows: Close Tab (or Close) and Close Window before the File menu's save items, and
// Show Library, the tab-stepping items and the move items before the Window menu's arrangement
// items. They act on the focused window: a design window publishes its session, the workspace
// window its library; everything is passed on to the library. `closeKeyWindow` asks the active
// window to close, as its close button does.
CommandGroup documentWindowCommands(std::function<void()> closeKeyWindow);

// The design tab in front of the workspace window: none while a design window is focused.
std::optional<Uuid> workspaceSessionID(const FocusedValues& focused);

} // namespace qm
