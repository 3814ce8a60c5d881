#pragma once

#include <memory>

namespace qm {

class DialogService;
class SettingsStore;

// Registers the production sheets (sew-time estimate, stitch-out sheet, production order)
// with the editor screen's sheet catalog; the sew-speed profiles come from `settings`, the
// worksheet's save panel from `dialogs`. Unregister before either goes.
void registerProductionSheets(SettingsStore* settings, std::shared_ptr<DialogService> dialogs);
void unregisterProductionSheets();

} // namespace qm
