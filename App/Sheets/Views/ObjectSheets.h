#pragma once

#include <memory>

namespace qm {

class DialogService;

// Registers the object sheets (object properties, transform, fabric settings, machine
// profile, path conversion, satin blend) with the editor screen's sheet catalog, which enables
// the menu items and inspector buttons that raise them; unregister before `dialogs` goes.
void registerObjectSheets(std::shared_ptr<DialogService> dialogs);
void unregisterObjectSheets();

} // namespace qm
