#include "App/Sheets/Views/ObjectSheets.h"

#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Views/ConversionSheetViews.h"
#include "App/Sheets/Views/FabricSettingsSheet.h"
#include "App/Sheets/Views/LetteringPropertiesSheet.h"
#include "App/Sheets/Views/MachineProfileSheet.h"
#include "App/Sheets/Views/ObjectPropertiesSheet.h"
#include "App/Sheets/Views/ObjectTransformSheet.h"

namespace qm {

namespace {

constexpr EditorSheet registered[] = {EditorSheet::objectProperties, EditorSheet::transform, EditorSheet::fabricSettings,
                                       EditorSheet::machineProfile,   EditorSheet::pathConversion, EditorSheet::satinBlend, EditorSheet::lettering};

} // namespace

void registerObjectSheets(std::shared_ptr<DialogService> dialogs)
{
    EditorSheetCatalog::add(EditorSheet::objectProperties, [dialogs](const EditorSheetCatalog::Context& context) -> QDialog* {
        // A lettering's properties are the Lettering sheet on the saved lettering.
        if (const auto selected = context.editor.selectedObject())
            if (const auto* lettering = selected->as<LetteringObject>())
                return LetteringPropertiesSheet::make(context.editor, *lettering, context.parent);
        return ObjectPropertiesSheet::make(context.editor, dialogs, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::transform, [](const EditorSheetCatalog::Context& context) {
        return ObjectTransformSheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::fabricSettings, [](const EditorSheetCatalog::Context& context) {
        return FabricSettingsSheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::machineProfile, [](const EditorSheetCatalog::Context& context) {
        return MachineProfileSheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::pathConversion, [](const EditorSheetCatalog::Context& context) {
        return PathConversionSheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::satinBlend, [](const EditorSheetCatalog::Context& context) {
        return SatinBlendSheet::make(context.editor, poolExecutor(), context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::lettering, [](const EditorSheetCatalog::Context& context) {
        return LetteringPropertiesSheet::make(context.editor, std::nullopt, context.parent);
    });
}

void unregisterObjectSheets()
{
    for (const auto flag : registered)
        EditorSheetCatalog::add(flag, nullptr);
}

} // namespace qm
