/*
 * Connects three editor sheet flags to functions that build the matching sheets, and disconnects
 * them again.
 */
#include "App/Sheets/Production/Views/ProductionSheets.h"

#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Production/Views/ProductionOrderSheet.h"
#include "App/Sheets/Production/Views/SewTimeSheet.h"
#include "App/Sheets/Production/Views/StitchOutSheetView.h"

namespace qm {

void registerProductionSheets(SettingsStore* settings, std::shared_ptr<DialogService> dialogs)
{
    // The factory keeps the raw settings pointer, so the store must outlive the registration. The
    // stitch-out factory below also holds a share of the dialog service.
    EditorSheetCatalog::add(EditorSheet::sewTime, [settings](const EditorSheetCatalog::Context& context) {
        return SewTimeSheet::make(context.editor, settings, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::stitchOut, [settings, dialogs](const EditorSheetCatalog::Context& context) {
        return StitchOutSheetView::make(context.editor, settings, dialogs, context.parent);
    });
    // Needs nothing captured, because the library comes with the context of each request.
    EditorSheetCatalog::add(EditorSheet::production, [](const EditorSheetCatalog::Context& context) {
        return ProductionOrderSheet::make(context.editor, context.library, context.parent);
    });
}

void unregisterProductionSheets()
{
    // Adding a null factory under the same flags drops the captured pointers' use, so this list
    // must cover the flags registered above.
    for (const auto flag : {EditorSheet::sewTime, EditorSheet::stitchOut, EditorSheet::production})
        EditorSheetCatalog::add(flag, nullptr);
}

} // namespace qm
