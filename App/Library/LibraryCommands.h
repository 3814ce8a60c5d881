#pragma once

#include <vector>

#include "App/Kit/MenuComposition.h"

namespace qm {

// The library's File menu items, in place of the standard new-item group: New Design, Open…,
// Open Recent (the recent designs and Clear Menu), Add Folder to Library…, Rescan Library, Convert Selected Designs… and Find Duplicates…, for
// the library model the focused window publishes (all disabled without one).
std::vector<MenuContribution> libraryCommands(const FocusedValues& focused);

} // namespace qm
