/*
 * Supplies the factories that the catalog uses to open the resize and vector import sheets, and
 * withdraws them again on unregistering.
 */
#include "App/Sheets/Artwork/Views/ResizeSheets.h"

#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Artwork/Views/ResizeSheet.h"
#include "App/Sheets/Artwork/Views/VectorImportSheet.h"

namespace qm {

void registerResizeSheets()
{
    EditorSheetCatalog::add(EditorSheet::resize, [](const EditorSheetCatalog::Context& context) -> QDialog* {
        return ResizeSheet::make(context.editor, poolExecutor(), context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::svgImport, [](const EditorSheetCatalog::Context& context) -> QDialog* {
        // Yields null when the editor has no pending SVG, so no sheet is made.
        return VectorImportSheet::make(context.editor, context.parent);
    });
}

void unregisterResizeSheets()
{
    // A null factory takes the place of the registered one.
    EditorSheetCatalog::add(EditorSheet::resize, nullptr);
    EditorSheetCatalog::add(EditorSheet::svgImport, nullptr);
}

} // namespace qm
