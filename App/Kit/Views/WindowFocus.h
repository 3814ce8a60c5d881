#pragma once

#include "App/Kit/FocusScope.h"

class QWidget;

namespace qm {

// The FocusScope of the window that holds `widget` (made on first use and owned by that
// window), where a view publishes the models its window's menu commands read. nullptr for
// no widget.
FocusScope* focusScopeOf(QWidget* widget);

} // namespace qm
