/*
 * Keeps the screen state of an editor, such as raised sheets and imported artwork awaiting a
 * sheet, and derives the texts and sheet routes shown from it. The state object is a child of its
 * editor, made on first request by of(), so menu actions, import functions and routes all reach
 * the same one. Its setters store a value and then emit a change signal. An import first stores
 * what was read and then raises the sheet flag; the route for that flag tells whether it is
 * raised, whether it has content, and how to clear it.
 */
#include "App/Sessions/EditorScreenModel.h"

#include <algorithm>
#include <stdexcept>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/RasterOperations.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Kit/Formatting.h"
#include "App/Kit/Observable.h"
#include "Engine/Editing/UndoStack.h"

namespace qm {

const std::array<EditorSheet, editorSheetCount>& allEditorSheets()
{
    // The array length is fixed by editorSheetCount. A list with too few entries would still
    // compile and pad the end with the zero-valued sheet, so a new sheet must be added here as
    // well as to the count.
    static const std::array<EditorSheet, editorSheetCount> sheets = {
        EditorSheet::exportMachineFile, EditorSheet::sewTime,
        EditorSheet::production,        EditorSheet::stitchOut,
        EditorSheet::palette,           EditorSheet::threadEstimation,
        EditorSheet::recovery,          EditorSheet::sequenceOptimization,
        EditorSheet::transform,         EditorSheet::resize,
        EditorSheet::hoopSplit,         EditorSheet::satinBlend,
        EditorSheet::curveJoin,         EditorSheet::polygonEditing,
        EditorSheet::pathConversion,    EditorSheet::svgImport,
        EditorSheet::decisionTrail,     EditorSheet::assistedTrace,
        EditorSheet::rasterPreparation, EditorSheet::lettering,
        EditorSheet::monogram,          EditorSheet::footprint,
        EditorSheet::objectProperties,  EditorSheet::fabricSettings,
        EditorSheet::machineProfile,
    };
    return sheets;
}

std::string_view sheetFlagName(EditorSheet sheet)
{
    // Without a default case, compilers can warn when an enumerator has no name here. The empty
    // string after the switch is reached just for a value that matches no case.
    switch (sheet) {
    case EditorSheet::exportMachineFile: return "showExport";
    case EditorSheet::sewTime: return "showSewTime";
    case EditorSheet::production: return "showProduction";
    case EditorSheet::stitchOut: return "showStitchOut";
    case EditorSheet::palette: return "showPalette";
    case EditorSheet::threadEstimation: return "showThreadEstimation";
    case EditorSheet::recovery: return "showRecovery";
    case EditorSheet::sequenceOptimization: return "showSequenceOptimization";
    case EditorSheet::transform: return "showTransform";
    case EditorSheet::resize: return "showResize";
    case EditorSheet::hoopSplit: return "showHoopSplit";
    case EditorSheet::satinBlend: return "showSatinBlend";
    case EditorSheet::curveJoin: return "showCurveJoin";
    case EditorSheet::polygonEditing: return "showPolygonEditing";
    case EditorSheet::pathConversion: return "showPathConversion";
    case EditorSheet::svgImport: return "showSVGImport";
    case EditorSheet::decisionTrail: return "showDecisionTrail";
    case EditorSheet::assistedTrace: return "showAssistedTrace";
    case EditorSheet::rasterPreparation: return "showRasterPreparation";
    case EditorSheet::lettering: return "showLettering";
    case EditorSheet::monogram: return "showMonogram";
    case EditorSheet::footprint: return "showFootprint";
    case EditorSheet::objectProperties: return "showObjectProperties";
    case EditorSheet::fabricSettings: return "showFabricSettings";
    case EditorSheet::machineProfile: return "showMachineProfile";
    }
    return "";
}

// Passing the editor as QObject parent makes it the owner: the state is deleted along with the
// editor.
EditorScreenModel::EditorScreenModel(DesignEditorModel& editor) : QObject(&editor) {}

EditorScreenModel& EditorScreenModel::of(DesignEditorModel& editor)
{
    // Only direct children are searched, so a state object deeper in the tree, belonging to
    // another editor, can't be picked up by mistake.
    if (auto* made = editor.findChild<EditorScreenModel*>(QString(), Qt::FindDirectChildrenOnly))
        return *made;
    // No pointer needs to be kept or deleted here; the parent owns the object and the next call
    // finds it as a child.
    return *new EditorScreenModel(editor);
}

void EditorScreenModel::setShowing(EditorSheet sheet, bool showing)
{
    // The enumerator's value is the index, so values must stay within the array. Both signals are
    // sent only when assignIfChanged reports a change, the general one before the one naming the
    // sheet; listeners already see the new flag.
    if (assignIfChanged(sheets_[static_cast<std::size_t>(sheet)], showing)) {
        emit changed(EditorScreenField::sheets);
        emit sheetChanged(sheet);
    }
}

void EditorScreenModel::setScriptedExport(std::optional<ScriptedExport> request)
{
    if (assignIfChanged(scriptedExport_, std::move(request)))
        emit changed(EditorScreenField::scriptedExport);
}

void EditorScreenModel::setPendingRaster(std::optional<PendingRaster> raster)
{
    if (assignIfChanged(pendingRaster_, std::move(raster)))
        emit changed(EditorScreenField::pendingRaster);
}

void EditorScreenModel::setPendingSVG(std::optional<VectorDocument> document)
{
    // No comparison takes place, unlike in most setters here: storing an equal document, or
    // clearing an empty slot, still emits the signal.
    pendingSVG_ = std::move(document);
    emit changed(EditorScreenField::pendingSVG);
}

void EditorScreenModel::setThreadEstimationOfferDismissed(bool value)
{
    if (assignIfChanged(threadEstimationOfferDismissed_, value))
        emit changed(EditorScreenField::threadEstimationOfferDismissed);
}

void EditorScreenModel::setHoopSplitPreview(std::optional<HoopSplitPlan> plan)
{
    // Clearing an already empty preview stays silent. Any other call emits, even if the new plan
    // equals the old one, because plans aren't compared.
    if (!plan && !hoopSplitPreview_)
        return;
    hoopSplitPreview_ = std::move(plan);
    emit changed(EditorScreenField::hoopSplitPreview);
}

void EditorScreenModel::setScriptedExportOutcome(std::optional<ScriptedExportOutcome> outcome)
{
    if (assignIfChanged(scriptedExportOutcome_, std::move(outcome)))
        emit changed(EditorScreenField::scriptedExportOutcome);
}

} // namespace qm

namespace qm::EditorScreen {

// Tells listeners which editor fields call for a fresh look at the unsaved state, and so at the
// edited suffix of the window title. A field added to the editor counts as irrelevant until it is
// listed.
bool affectsUnsavedChanges(EditorField field)
{
    switch (field) {
    case EditorField::design:
    case EditorField::undo:
    case EditorField::savedDesign:
    case EditorField::savedUndo:
    case EditorField::isRecovered:
    case EditorField::requiresInitialSave:
        return true;
    default:
        return false;
    }
}

std::string windowTitle(const DesignEditorModel& editor)
{
    std::string title = editor.displayName();
    if (editor.hasUnsavedChanges())
        title += editedSuffix;
    return title;
}

std::string windowSubtitle(const DesignEditorModel& editor)
{
    // A read-only design gets this notice in place of the counts, which are then not computed.
    if (editor.isReadOnly())
        return "Read-only — contains features from a newer version";
    const auto blocks = static_cast<std::int64_t>(editor.design().objects.size());
    const auto changes = static_cast<std::int64_t>(editor.design().colorChangeCount());
    return (formatCount(blocks, "block", "blocks") + " · " + formatCount(changes, "color change", "color changes"))
        .toStdString();
}

HistoryButtons historyButtons(const DesignEditorModel& editor)
{
    const auto& undo = editor.undoStack();
    HistoryButtons buttons;
    // Undo is enabled from the cursor directly: at 0 no step lies behind it. The label is asked
    // for under the same condition, so at 0 the help text is the bare "Undo".
    buttons.undoEnabled = !editor.isReadOnly() && undo.cursor >= 1;
    const auto label = undo.cursor >= 1 ? undo.undoLabel() : std::nullopt;
    buttons.undoHelp = label ? "Undo " + *label : "Undo";
    buttons.redoEnabled = !editor.isReadOnly() && undo.canRedo();
    buttons.redoHelp = "Redo";
    return buttons;
}

// Turns the last error into a sentence for display. For example, "  file not found\n" has its
// first visible character at 2 and its last at 15, so 14 characters are kept; the result is "File
// not found."
std::string errorLine(const DesignEditorModel& editor)
{
    const auto& error = editor.lastError();
    if (!error)
        return {};
    std::string line = *error;
    const auto first = line.find_first_not_of(" \t\n");
    const auto last = line.find_last_not_of(" \t\n");
    // Text made up only of blanks has no first position. Returning here keeps that value out of
    // the substring arithmetic and guarantees that line[0] exists below.
    if (first == std::string::npos)
        return {};
    line = line.substr(first, last - first + 1);
    // Only the ASCII letters a to z are raised; other first characters, including the bytes of
    // accented letters, stay as they are.
    if (line[0] >= 'a' && line[0] <= 'z')
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    const auto endsWith = [&](std::string_view tail) {
        // The length test must come first, since the unsigned subtraction would wrap for a line
        // shorter than the tail. Tails are strings rather than characters because the ellipsis
        // takes several bytes in UTF-8.
        return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (!endsWith(".") && !endsWith("!") && !endsWith("?") && !endsWith("…"))
        line += '.';
    return line;
}

// Ties each flag to its sheet's name and to what the sheet needs before it can show. The order is
// its own, not that of allEditorSheets, so rows must be looked up by flag and not by index;
// sheetRoutes hands out its routes in this order.
const std::array<SheetRow, editorSheetCount>& sheetTable()
{
    using N = SheetRow::Needs;
    using S = EditorSheet;
    static const std::array<SheetRow, editorSheetCount> table{{
        {S::exportMachineFile, "MachineExportSheet", false, N::nothing},
        {S::transform, "ObjectTransformSheet", false, N::nothing},
        {S::resize, "ResizeSheet", false, N::nothing},
        {S::hoopSplit, "HoopSplitSheet", true, N::nothing},
        {S::machineProfile, "MachineProfileSheet", false, N::nothing},
        {S::footprint, "FootprintPropertiesSheet", false, N::nothing},
        {S::lettering, "LetteringPropertiesSheet", false, N::nothing},
        {S::rasterPreparation, "RasterPreparationSheet", false, N::nothing},
        {S::assistedTrace, "AssistedTraceSheet", false, N::nothing},
        {S::decisionTrail, "DecisionTrailSheet", false, N::nothing},
        {S::svgImport, "SVGImportSheet", false, N::pendingSVG},
        {S::pathConversion, "PathConversionSheet", false, N::nothing},
        {S::polygonEditing, "FillGeometrySheet", false, N::nothing},
        {S::satinBlend, "SatinBlendSheet", false, N::nothing},
        {S::curveJoin, "CurveJoinSheet", false, N::nothing},
        {S::objectProperties, "ObjectPropertiesSheet", false, N::selectedObject},
        {S::fabricSettings, "FabricSettingsSheet", false, N::nothing},
        {S::sewTime, "SewTimeSheet", false, N::nothing},
        {S::production, "ProductionOrderSheet", true, N::nothing},
        {S::stitchOut, "StitchOutSheet", false, N::nothing},
        {S::sequenceOptimization, "SequenceOptimizationSheet", false, N::nothing},
        {S::recovery, "StitchRecoverySheet", false, N::nothing},
        {S::palette, "ThreadPaletteSheet", false, N::nothing},
        {S::monogram, "MonogramSheet", false, N::nothing},
        {S::threadEstimation, "ThreadEstimationSheet", false, N::nothing},
    }};
    return table;
}

const SheetRow& sheetRow(EditorSheet flag)
{
    for (const auto& row : sheetTable())
        if (row.flag == flag)
            return row;
    // Reached only when a flag has no row, which is a mistake in the table and not a condition
    // callers should handle.
    throw std::logic_error("Every editor sheet has a row.");
}

bool sheetHasContent(DesignEditorModel& editor, const SheetRow& row)
{
    // A raised flag alone isn't enough for two sheets: vector import needs a pending document, and
    // object properties needs a selection, which can vanish after the flag was raised.
    switch (row.needs) {
    case SheetRow::Needs::nothing:
        return true;
    case SheetRow::Needs::pendingSVG:
        return EditorScreenModel::of(editor).pendingSVG().has_value();
    case SheetRow::Needs::selectedObject:
        return editor.selectedObject().has_value();
    }
    return false;
}

// Makes one route per table row. The callbacks own copies of the guarded editor pointer, the row
// or flag, and the availability test, so the caller's arguments needn't outlive this call.
std::vector<SheetRoute> sheetRoutes(DesignEditorModel& editor, const std::function<bool(EditorSheet)>& available)
{
    std::vector<SheetRoute> routes;
    QPointer<DesignEditorModel> target(&editor);
    for (const auto& row : sheetTable()) {
        const EditorSheet flag = row.flag;
        routes.push_back({.id = std::string(row.sheet),
                          .isRaised = [target, flag] { return target && EditorScreenModel::of(*target).isShowing(flag); },
                          .hasContent =
                              [target, row, available] {
                                  // The editor is tested first, since it may be gone. Availability
                                  // is asked on each call, so the answer can change after the
                                  // routes are built; an empty test lets every sheet through.
                                  return target && (!available || available(row.flag)) &&
                                         sheetHasContent(*target, row);
                              },
                          .clear =
                              [target, flag] {
                                  if (target)
                                      EditorScreenModel::of(*target).setShowing(flag, false);
                              }});
    }
    return routes;
}

bool prepareRasterArtwork(DesignEditorModel& editor, const std::filesystem::path& file)
{
    auto raster = rasterOperations::readRasterArtwork(editor, file);
    // A failed read leaves the screen state as it was: an earlier pending image stays and no sheet
    // is raised.
    if (!raster)
        return false;
    auto& screen = EditorScreenModel::of(editor);
    // Stored before the flag is raised, because setShowing emits at once and whoever reacts must
    // find the new image in place.
    screen.setPendingRaster(EditorScreenModel::PendingRaster{std::move(raster->name), std::move(raster->data)});
    screen.setShowing(EditorSheet::rasterPreparation, true);
    return true;
}

bool importVectorArtwork(DesignEditorModel& editor, const std::filesystem::path& file)
{
    auto document = vectorImportOperations::readVectorArtwork(editor, file);
    if (!document)
        return false;
    auto& screen = EditorScreenModel::of(editor);
    // This must precede the flag: the import sheet's row requires a pending document, so in the
    // reverse order a listener asking for content could be told there is none.
    screen.setPendingSVG(std::move(document));
    screen.setShowing(EditorSheet::svgImport, true);
    vectorImportOperations::beginArtworkLesson(editor, file);
    return true;
}

void chooseVectorArtwork(DesignEditorModel& editor)
{
    // When no file comes back, nothing is read or raised. The result of the import is not passed
    // on, as this function returns nothing.
    if (const auto file = vectorImportOperations::chooseVectorArtworkFile(editor))
        importVectorArtwork(editor, *file);
}

} // namespace qm::EditorScreen

#include "moc_EditorScreenModel.cpp"
