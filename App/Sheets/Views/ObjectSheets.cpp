/*
 * Fills the editor's sheet catalog with makers for the object sheets, one per EditorSheet key, and
 * clears them again. A maker receives the catalog's context and returns a new sheet for its editor
 * and parent. Nearly all pass straight on to one sheet class, but objectProperties tries several
 * in turn until one accepts the selection. The key table at the top drives the removal, so it has
 * to stay in step with the registrations.
 */
#include "App/Sheets/Views/ObjectSheets.h"

#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Lettering/LetteringPropertiesModel.h"
#include "App/Sheets/Editing/Views/AppliquePropertiesSheet.h"
#include "App/Sheets/Objects/Views/ConversionSheetViews.h"
#include "App/Sheets/Editing/Views/CurveEditingSheets.h"
#include "App/Sheets/Editing/Views/DecisionTrailSheet.h"
#include "App/Sheets/Objects/Views/FabricSettingsSheet.h"
#include "App/Sheets/Editing/Views/FillGeometrySheet.h"
#include "App/Sheets/Editing/Views/FootprintPropertiesSheet.h"
#include "App/Sheets/Editing/Views/HoopSplitSheet.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "App/Sheets/Objects/Views/MachineProfileSheet.h"
#include "App/Sheets/Objects/Views/ObjectPropertiesSheet.h"
#include "App/Sheets/Objects/Views/ObjectTransformSheet.h"

namespace qm {

namespace {

// Each key here has its add call in registerObjectSheets. A key added there but left out here
// would keep its maker after unregisterObjectSheets.
constexpr EditorSheet registered[] = {EditorSheet::objectProperties, EditorSheet::transform, EditorSheet::fabricSettings,
                                       EditorSheet::machineProfile,   EditorSheet::pathConversion, EditorSheet::satinBlend,
                                       EditorSheet::curveJoin,      EditorSheet::polygonEditing,
                                       EditorSheet::footprint,      EditorSheet::decisionTrail, EditorSheet::lettering,
                                       EditorSheet::hoopSplit};

} // namespace

void registerObjectSheets(std::shared_ptr<DialogService> dialogs)
{
    // The return type is spelled out because the branches return pointers to different sheet
    // classes, from which no single type can be deduced. The captured shared pointer keeps the
    // dialog service alive for as long as this maker exists.
    EditorSheetCatalog::add(EditorSheet::objectProperties, [dialogs](const EditorSheetCatalog::Context& context) -> QDialog* {
        // A lettering's properties are the Lettering sheet on the saved lettering.
        if (const auto lettering = LetteringPropertiesModel::selectedIn(context.editor))
            return LetteringPropertiesSheet::make(context.editor, *lettering, context.parent);
        // From here on a null result means that the sheet does not apply, and the next one is
        // tried. If this one and the curve run sheet both return null and the appliqué sheet is
        // made, the footprint sheet is never asked.
        if (auto* sheet = ObjectPropertiesSheet::make(context.editor, dialogs, context.parent))
            return sheet;
        if (auto* sheet = CurveRunPropertiesSheet::make(context.editor, context.parent))
            return sheet;
        if (auto* sheet = AppliquePropertiesSheet::make(context.editor, dialogs, context.parent))
            return sheet;
        // The last candidate has no test after it, so its result is the maker's result, null
        // included.
        return FootprintPropertiesSheet::makeEditing(context.editor, context.parent);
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
    EditorSheetCatalog::add(EditorSheet::curveJoin, [](const EditorSheetCatalog::Context& context) {
        return CurveJoinSheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::polygonEditing, [](const EditorSheetCatalog::Context& context) {
        return FillGeometrySheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::footprint, [](const EditorSheetCatalog::Context& context) {
        // The same class serves two keys: here it creates a footprint, while objectProperties uses
        // it to edit one.
        return FootprintPropertiesSheet::makeCreating(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::decisionTrail, [](const EditorSheetCatalog::Context& context) {
        return DecisionTrailSheet::make(context.editor, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::hoopSplit, [](const EditorSheetCatalog::Context& context) {
        return HoopSplitSheet::make(context.editor, context.library, context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::lettering, [](const EditorSheetCatalog::Context& context) {
        // Passing nullopt opens the sheet without a saved lettering; objectProperties passes the
        // selected one instead.
        return LetteringPropertiesSheet::make(context.editor, std::nullopt, context.parent);
    });
}

void unregisterObjectSheets()
{
    // Putting null under a key replaces its maker, and with it whatever the maker had captured.
    for (const auto flag : registered)
        EditorSheetCatalog::add(flag, nullptr);
}

} // namespace qm
