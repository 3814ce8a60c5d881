/*
 * Turns canvas gestures on lettering into lettering objects and hands them to the editor. A
 * placement builds a fresh object and commits it through letteringOperations::applyLettering,
 * while a handle drag produces only a preview, computed from the `original` the caller passes and
 * not from the preview before it, so repeated moves do not add up. The handle list and the typed
 * text are plain functions of their arguments. Nothing is stored between calls: selection,
 * revision and error text live in the editor model.
 */
#include "App/Editor/LetteringCanvasOperations.h"

#include <algorithm>
#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/LetteringOperations.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::letteringCanvasOperations {

using Handle = LetteringBaselineEditing::Handle;

// Origin and radius share the label after the switch, which also answers for a value outside the
// enumeration.
std::string_view undoLabel(Handle handle)
{
    switch (handle) {
    case Handle::height:
        return "Cap Height";
    case Handle::bend:
        return "Bend Text";
    case Handle::origin:
    case Handle::radius:
        break;
    }
    return "Adjust Lettering Baseline";
}

std::string_view accessibilityLabel(Handle handle)
{
    switch (handle) {
    case Handle::origin:
        return "Lettering origin";
    case Handle::radius:
        return "Lettering radius";
    case Handle::height:
        return "Lettering cap height";
    case Handle::bend:
        break;
    }
    return "Bend lettering";
}

std::string_view hoverHelp(Handle handle)
{
    switch (handle) {
    case Handle::origin:
        return "Drag to move the text baseline origin. The inspector offers exact coordinates.";
    case Handle::radius:
        return "Drag along the text’s horizontal axis to change the circle radius. The inspector offers an exact "
               "radius.";
    case Handle::height:
        return "Drag up or down to set the cap height. The inspector offers an exact value.";
    case Handle::bend:
        break;
    }
    return "Pull the end of the text down to curve it into an arc; push it back up to straighten it. The inspector "
           "offers an exact radius.";
}

// The id is random, so two calls with the same arguments give different objects; a caller that
// needs the id must keep the object it got. A fabric minimum of 6 mm gives a height of 10, one of
// 12 mm gives 12.
LetteringObject placedLettering(const Design& design, std::int64_t colorIndex, const std::string& text, FPoint at)
{
    const auto& font = BuiltInFonts::satinSans();
    LetteringParameters parameters;
    parameters.origin = at;
    parameters.heightMM =
        std::max(smallestPlacedHeightMM, FabricPreset::named(design.metadata.fabricPresetID).minimumTextHeightMM);
    LetteringObject lettering(ObjectBase(Uuid::random(), "Lettering", colorIndex, Provenance::authored, true, false),
                              text, font.id, parameters);
    lettering.embeddedFont = font;
    return lettering;
}

std::optional<Uuid> placeLettering(DesignEditorModel& editor, const std::string& text, FPoint at)
{
    // Checked before anything is built, so a read-only document or a NaN or infinite point changes
    // neither the design nor the error text.
    if (editor.isReadOnly() || !std::isfinite(at.x) || !std::isfinite(at.y))
        return std::nullopt;
    // Colour 0 works with an empty palette too, because applyLettering adds a first colour in the
    // same batch.
    const auto selected = editor.selectedObject();
    const auto lettering = placedLettering(editor.design(), selected ? selected->base().colorIndex : 0, text, at);
    // Clears an older message, so that after a silent refusal the editor does not show an error
    // from an earlier action.
    editor.setError(std::nullopt);
    // The object was built from the design as it is now, so the current revision is the right one
    // to commit at. Passing no original selects the path that adds.
    if (auto refusal = letteringOperations::applyLettering(editor, editor.revision(), lettering, std::nullopt)) {
        if (!refusal->empty())
            editor.setError(*refusal);
        return std::nullopt;
    }
    return lettering.base.id;
}

bool previewBaselineDrag(DesignEditorModel& editor, Handle handle, const LetteringObject& original, FPoint from,
                         FPoint to)
{
    const DesignObject committed(original);
    const auto selected = editor.selectedObject();
    // The whole object is compared, not just its id: if the lettering was edited after `original`
    // was taken, a preview made from it would show outdated properties.
    if (editor.isReadOnly() || !original.base.visible || editor.selectedObjectID() != original.base.id || !selected ||
        !(*selected == committed)) {
        editor.rebuildScene();
        return false;
    }
    LetteringObject reshaped;
    try {
        // The engine throws when the drag gives no valid lettering; the catch then drops the
        // preview, so the canvas returns to the committed shape.
        reshaped = LetteringBaselineEditing::dragging(handle, original, from, to);
    } catch (const std::exception& error) {
        editor.rebuildScene();
        editor.setError(editor::describe(error));
        return false;
    }
    if (!editor.previewObjectChange(DesignObject(std::move(reshaped)))) {
        editor.rebuildScene();
        return false;
    }
    return true;
}

std::vector<BaselineHandle> baselineHandles(const std::optional<DesignObject>& shown)
{
    std::vector<BaselineHandle> out;
    // Null both for no object and for an object of another kind, so one test below covers the two.
    const auto* lettering = shown ? shown->as<LetteringObject>() : nullptr;
    if (!lettering || !lettering->base.visible || lettering->base.locked)
        return out;
    const bool arc = lettering->parameters.baseline.asArc() != nullptr;
    for (const auto handle : LetteringBaselineEditing::allHandles) {
        if (handle == Handle::radius && arc)
            continue;
        // The try sits inside the loop so that one handle that fails does not take the others with
        // it.
        try {
            if (const auto point = LetteringBaselineEditing::position(handle, *lettering))
                out.push_back({handle, *point});
        } catch (const std::exception&) {
            // A handle the engine cannot place is not shown.
        }
    }
    return out;
}

LetteringObject typedLettering(const LetteringObject& original, const std::string& text)
{
    LetteringObject typed = original;
    // The space keeps the text from being empty, and isBlankText still counts it as blank.
    typed.text = text.empty() ? std::string(" ") : text;
    typed.parameters.letterOverrides.reset();
    return typed;
}

bool isBlankText(std::string_view text)
{
    // An empty view also gives npos and so is blank, while "\n" is not.
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A 10 mm cap height at 8 pixels per mm and a backing scale of 2 gives 10 × 8 / 2 × 0.9 = 36. A 2
// mm one gives 7.2 and is raised to 11.
double entryFontSize(double heightMM, double pixelsPerMM, double backingScale)
{
    const double size = heightMM * pixelsPerMM / backingScale * 0.9;
    // Must come before the clamp, whose comparisons are false for NaN and would let it through.
    // Infinity needs no such test, as the clamp brings it to 72.
    if (std::isnan(size))
        return 72;
    return std::clamp(size, 11.0, 72.0);
}

} // namespace qm::letteringCanvasOperations
