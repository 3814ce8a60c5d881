#pragma once

namespace qm {

// Registers the resize sheet and the vector import review with the editor screen's sheet
// catalog, which enables the controls that raise them; unregister when the application goes.
void registerResizeSheets();
void unregisterResizeSheets();

} // namespace qm
