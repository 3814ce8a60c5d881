/*
 * Decides which action buttons the selected object gets, which of them are enabled, and what
 * pressing one does. actionButtons builds descriptions only; performAction later takes the action
 * value of a button and either raises the matching sheet's flag on the inspector or calls the
 * inspector directly. The two must agree: a sheet named in a button has to be the one raised for
 * its action.
 */
#include "App/Inspector/InspectorActions.h"

#include "App/Inspector/ObjectInspector.h"
#include "App/Sessions/EditorSheet.h"

namespace qm {

namespace {

// Builds a button that opens a sheet. It is enabled only when `rule` holds and the window can show
// the sheet. An empty `available` is tested before it is called, since calling an empty
// std::function throws; the button then stays disabled.
ActionButton sheetButton(InspectorAction action, std::string title, std::string tooltip, EditorSheet sheet, bool rule,
                         const SheetAvailability& available)
{
    return {action, std::move(title), std::move(tooltip), rule && available && available(sheet), sheet};
}

} // namespace

std::vector<ActionButton> actionButtons(const ObjectInspector& inspector, const SheetAvailability& available)
{
    using Kind = DesignObject::Kind;
    const auto& object = inspector.object();
    const bool editable = inspector.isEditable();
    std::vector<ActionButton> buttons;
    // The rule is simply true, so this button works on objects that cannot be edited, as long as
    // its sheet can be shown.
    buttons.push_back(sheetButton(InspectorAction::whyTheseStitches, "Why These Stitches…", {},
                                  EditorSheet::decisionTrail, true, available));
    // Enabled by the read-only state alone, while the other editing buttons follow `editable`. It
    // has no sheet, so `available` plays no part.
    buttons.push_back({InspectorAction::lock, object.base().locked ? "Unlock" : "Lock",
                       "Protect source geometry and stitch settings from edits. Visibility and sewing order remain "
                       "separate controls.",
                       !inspector.isReadOnly(), std::nullopt});
    const Kind kind = object.kind();
    if (kind == Kind::lettering)
        buttons.push_back(sheetButton(InspectorAction::objectProperties, "Lettering Options…",
                                      "Small-text alternatives, per-letter stitch choices, satin compensation, live "
                                      "checks and previews.",
                                      EditorSheet::objectProperties, editable, available));
    else if (kind != Kind::importedStitches)
        buttons.push_back(sheetButton(InspectorAction::objectProperties, "Geometry & Advanced…",
                                      "Coordinates, gradients, splits, jitter seed and independent underlay settings.",
                                      EditorSheet::objectProperties, editable, available));
    // Runs get one or two extra buttons: joining needs a curve, converting does not.
    if (const auto* run = object.as<RunObject>()) {
        if (run->curve)
            buttons.push_back(sheetButton(InspectorAction::joinCurves, "Join Curves…", {}, EditorSheet::curveJoin,
                                          editable, available));
        buttons.push_back(sheetButton(InspectorAction::convertPath, "Convert Path…", {}, EditorSheet::pathConversion,
                                      editable, available));
    }
    if (kind == Kind::fill) {
        buttons.push_back(sheetButton(InspectorAction::fillGeometry, "Fill Geometry…", {},
                                      EditorSheet::polygonEditing, editable, available));
        // Acts on the object at once instead of opening a sheet, so it depends on `editable` only.
        buttons.push_back({InspectorAction::convertToApplique, "Convert to Appliqué", {}, editable, std::nullopt});
    }
    buttons.push_back(
        sheetButton(InspectorAction::transform, "Transform…", {}, EditorSheet::transform, editable, available));
    return buttons;
}

bool trimEnabled(const ObjectInspector& inspector)
{
    return inspector.isEditable();
}

// True only for a run whose path is open; other kinds give a null `run` and so false.
bool showsParallelRun(const ObjectInspector& inspector)
{
    const auto* run = inspector.object().as<RunObject>();
    return run && !run->path.closed;
}

bool parallelRunEnabled(const ObjectInspector& inspector)
{
    return inspector.isEditable();
}

void performAction(ObjectInspector& inspector, InspectorAction action)
{
    // Checks neither `enabled` nor sheet availability; the caller is expected to offer only
    // buttons that actionButtons enabled.
    switch (action) {
    case InspectorAction::whyTheseStitches: inspector.raiseEditorFlag(EditorSheet::decisionTrail); break;
    case InspectorAction::lock: inspector.toggleLock(); break;
    case InspectorAction::objectProperties: inspector.raiseEditorFlag(EditorSheet::objectProperties); break;
    case InspectorAction::joinCurves: inspector.raiseEditorFlag(EditorSheet::curveJoin); break;
    case InspectorAction::convertPath: inspector.raiseEditorFlag(EditorSheet::pathConversion); break;
    case InspectorAction::fillGeometry: inspector.raiseEditorFlag(EditorSheet::polygonEditing); break;
    case InspectorAction::convertToApplique: inspector.convertToApplique(); break;
    case InspectorAction::transform: inspector.raiseEditorFlag(EditorSheet::transform); break;
    }
}

} // namespace qm
