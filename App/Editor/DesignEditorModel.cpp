#include "App/Editor/DesignEditorModel.h"

#include <algorithm>

#include "App/Editor/EditorSupport.h"
#include "App/Kit/Observable.h"
#include "Engine/Document/DesignImporter.h"
#include "Engine/Editing/ArtworkRetention.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Model/PaletteEditing.h"
#include "Platform/Files/BoundedFileRead.h"
#include "Render/Loader/DesignFileLoader.h"

namespace qm {

namespace {

constexpr const char* sceneJobKey = "scene";
constexpr const char* dragReportJobKey = "dragReport";

// What a background regeneration hands back: the scene, or the sentence of a preview that
// could not be generated.
struct SceneResult {
    std::shared_ptr<const StitchScene> scene;
    std::optional<std::string> error;
    std::shared_ptr<const GeneratedScene> generated;
};

bool selectable(const Design& design, const Uuid& id)
{
    const auto index = design.indexOf(id);
    if (!index)
        return false;
    const ObjectBase& base = design.objects[*index].base();
    return base.visible && !base.locked;
}

} // namespace

const std::array<EditorSheet, editorSheetCount>& allEditorSheets()
{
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

// ---- Creation ------------------------------------------------------------------------------

DesignEditorModel::DesignEditorModel(Design design, std::string sourceName, EditorEnvironment environment,
                                     QObject* parent)
    : QObject(parent), environment_(std::move(environment)), design_(std::move(design)),
      sourceName_(std::move(sourceName))
{
    if (!environment_.executor)
        environment_.executor = poolExecutor();
    if (!environment_.clock)
        environment_.clock = systemClock();
    jobs_ = std::make_unique<LatestJobs>(this, environment_.executor);

    savedDesign_ = design_;
    document_ = QMDesignDocument(design_);
    try {
        generated_ = editor::generateScene(Design(design_), nullptr);
        scene_ = generated_->scene;
    } catch (...) {
        initialGenerationFailed_ = true;
        scene_ = editor::paletteScene(design_);
    }
    if (!design_.objects.empty())
        setSelectedObjectID(design_.objects.front().id());
}

DesignEditorModel::DesignEditorModel(QMDesignDocument document, const std::filesystem::path& url,
                                     std::optional<std::string> sourceName, EditorEnvironment environment,
                                     QObject* parent)
    : DesignEditorModel(document.design, sourceName.value_or(url.filename().string()), std::move(environment), parent)
{
    document_ = std::move(document);
    fileURL_ = editor::lowerExtension(url) == "qmdesign" ? std::optional(url) : std::nullopt;
    // A stored history with an unsafe artwork layer is left out (with the document's warning);
    // anything else that cannot be decoded fails the construction.
    assignUndo(openedUndoStack(document_));
    UndoStack unbounded = undo_;
    unbounded.maxEstimatedBytes.reset();
    assignUndo(std::move(unbounded));
    savedUndo_ = undo_;
    isReadOnly_ = document_.isReadOnly || !document_.foreignObjects.empty() || initialGenerationFailed_;
    if (isReadOnly_ && document_.cachedStitches)
        scene_ = std::make_shared<const StitchScene>(*document_.cachedStitches);
}

DesignEditorModel::~DesignEditorModel()
{
    previewTimer_.reset();
    jobs_.reset();
}

QMDesignDocument DesignEditorModel::loadDocument(const std::filesystem::path& file, std::vector<ReadWarning>* warnings)
{
    const std::string extension = editor::lowerExtension(file);
    if (extension == "qmdesign")
        return QMDesignDocument::read(file);
    const CodecRegistry registry = CodecRegistry::standard();
    const Bytes data = readFileBounded(file, designFileByteLimit(extension));
    const std::string name = file.filename().string();
    auto decoded = DesignFileLoader::decodeMachineFile(data, name, registry, true, warnings);
    return QMDesignDocument(DesignImporter::design(decoded.first, name));
}

const std::set<std::string>& DesignEditorModel::rasterArtworkExtensions()
{
    static const std::set<std::string> extensions = {"png", "jpg",  "jpeg", "tif",  "tiff",
                                                     "bmp", "webp", "heic", "heif", "gif"};
    return extensions;
}

const std::set<std::string>& DesignEditorModel::vectorArtworkExtensions()
{
    static const std::set<std::string> extensions = {"svg", "pdf", "ai", "dxf"};
    return extensions;
}

// ---- Setters -------------------------------------------------------------------------------

void DesignEditorModel::assignDesign(Design design)
{
    const bool differs = !(design == design_);
    design_ = std::move(design);
    if (differs) {
        dragSession_.reset();
        notify(EditorField::design);
    }
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
}

void DesignEditorModel::assignUndo(UndoStack undo)
{
    if (assignIfChanged(undo_, std::move(undo)))
        notify(EditorField::undo);
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
}

void DesignEditorModel::assignScene(ScenePointer scene)
{
    scene_ = std::move(scene);
    notify(EditorField::scene);
}

void DesignEditorModel::setRecovered(bool value)
{
    if (assignIfChanged(isRecovered_, value))
        notify(EditorField::isRecovered);
}

void DesignEditorModel::setRequiresInitialSave(bool value)
{
    if (assignIfChanged(requiresInitialSave_, value))
        notify(EditorField::requiresInitialSave);
}

void DesignEditorModel::setError(std::optional<std::string> message)
{
    if (assignIfChanged(lastError_, std::move(message)))
        notify(EditorField::lastError);
}

void DesignEditorModel::setPreviewPair(std::optional<DesignObject> preview, std::optional<DesignObject> original)
{
    if (assignIfChanged(previewObject_, std::move(preview)))
        notify(EditorField::previewObject);
    if (assignIfChanged(previewOriginal_, std::move(original)))
        notify(EditorField::previewOriginal);
}

void DesignEditorModel::setSelectionDragPreview(std::optional<Design> preview, std::optional<ResizeReport> report)
{
    if (assignIfChanged(selectionDragPreview_, std::move(preview)))
        notify(EditorField::selectionDragPreview);
    if (assignIfChanged(selectionDragReport_, std::move(report)))
        notify(EditorField::selectionDragReport);
}

void DesignEditorModel::setPendingUnderlaySuggestions(std::vector<UnderlaySuggestion> suggestions)
{
    if (assignIfChanged(pendingUnderlaySuggestions_, std::move(suggestions)))
        notify(EditorField::pendingUnderlaySuggestions);
}

void DesignEditorModel::setGuidedProject(std::shared_ptr<GuidedProjectLink> project)
{
    guidedProject_ = std::move(project);
    notify(EditorField::guidedProject);
}

void DesignEditorModel::setShowing(EditorSheet sheet, bool showing)
{
    if (assignIfChanged(sheets_[static_cast<std::size_t>(sheet)], showing)) {
        notify(EditorField::sheets);
        emit sheetChanged(sheet);
    }
}

void DesignEditorModel::setThreadEstimationOfferDismissed(bool value)
{
    if (assignIfChanged(threadEstimationOfferDismissed_, value))
        notify(EditorField::threadEstimationOfferDismissed);
}

void DesignEditorModel::setHoopSplitPreview(std::optional<HoopSplitPlan> plan)
{
    hoopSplitPreview_ = std::move(plan);
    notify(EditorField::hoopSplitPreview);
}

void DesignEditorModel::setShowcase(bool value)
{
    if (assignIfChanged(isShowcase_, value))
        notify(EditorField::isShowcase);
}

void DesignEditorModel::setPendingRaster(std::optional<PendingRaster> raster)
{
    if (assignIfChanged(pendingRaster_, std::move(raster)))
        notify(EditorField::pendingRaster);
}

void DesignEditorModel::setPendingSVG(std::optional<VectorDocument> document)
{
    pendingSVG_ = std::move(document);
    notify(EditorField::pendingSVG);
}

void DesignEditorModel::setLessonSession(std::optional<LessonSession> session)
{
    if (assignIfChanged(lessonSession_, std::move(session)))
        notify(EditorField::lessonSession);
}

void DesignEditorModel::setScriptedExport(std::optional<ScriptedExport> request)
{
    if (assignIfChanged(scriptedExport_, std::move(request)))
        notify(EditorField::scriptedExport);
}

void DesignEditorModel::setScriptedExportOutcome(std::optional<ScriptedExportOutcome> outcome)
{
    if (assignIfChanged(scriptedExportOutcome_, std::move(outcome)))
        notify(EditorField::scriptedExportOutcome);
}

void DesignEditorModel::setSelectedObjectID(std::optional<Uuid> id)
{
    if (assignIfChanged(selectedObjectID_, id))
        notify(EditorField::selectedObjectID);
    if (!isSettingMarqueeSelection_)
        setSelectedObjectIDs(id ? std::set<Uuid>{*id} : std::set<Uuid>{});
}

void DesignEditorModel::setSelectedObjectIDs(std::set<Uuid> ids)
{
    if (assignIfChanged(selectedObjectIDs_, std::move(ids))) {
        dragSession_.reset();
        notify(EditorField::selectedObjectIDs);
    }
    if (!selectedObjectIDs_.empty())
        setSelectedArtworkID(std::nullopt);
}

void DesignEditorModel::setSettingMarqueeSelection(bool value)
{
    if (assignIfChanged(isSettingMarqueeSelection_, value))
        notify(EditorField::isSettingMarqueeSelection);
}

void DesignEditorModel::setSelectedArtworkID(std::optional<Uuid> id)
{
    if (assignIfChanged(selectedArtworkID_, id)) {
        notify(EditorField::selectedArtworkID);
        setArtworkPreview(std::nullopt);
    }
}

void DesignEditorModel::setArtworkPreview(std::optional<ArtworkLayer> layer)
{
    if (assignIfChanged(artworkPreview_, std::move(layer)))
        notify(EditorField::artworkPreview);
}

void DesignEditorModel::setSelectedStitchIndex(std::optional<std::int64_t> index)
{
    if (assignIfChanged(selectedStitchIndex_, index))
        notify(EditorField::selectedStitchIndex);
}

void DesignEditorModel::setDocument(QMDesignDocument document)
{
    document_ = std::move(document);
    notify(EditorField::document);
}

void DesignEditorModel::setSavedDesign(Design design)
{
    if (assignIfChanged(savedDesign_, std::move(design)))
        notify(EditorField::savedDesign);
}

void DesignEditorModel::setSavedUndo(UndoStack undo)
{
    if (assignIfChanged(savedUndo_, std::move(undo)))
        notify(EditorField::savedUndo);
}

void DesignEditorModel::setFileURL(std::optional<std::filesystem::path> url)
{
    if (assignIfChanged(fileURL_, std::move(url)))
        notify(EditorField::fileURL);
}

void DesignEditorModel::setReadOnly(bool value)
{
    if (assignIfChanged(isReadOnly_, value))
        notify(EditorField::isReadOnly);
}

// ---- Lifecycle -----------------------------------------------------------------------------

void DesignEditorModel::save(const std::filesystem::path& target)
{
    if (isReadOnly_)
        throw QMDesignDocument::Error::readOnly();
    if (editor::lowerExtension(target) != "qmdesign")
        throw QMDesignDocument::Error::writeFailed("Choose a .qmdesign file to preserve editable objects and history.");
    QMDesignDocument copy = document_.withDesign(design_);
    dropUnreferencedArtwork(copy, undo_);
    writeDocument(copy, undo_, target);

    setDocument(std::move(copy));
    setFileURL(target);
    setSavedDesign(design_);
    setSavedUndo(undo_);
    setRecovered(false);
    setRequiresInitialSave(false);
    setError(std::nullopt);
}

bool DesignEditorModel::hasUnsavedChanges() const
{
    return requiresInitialSave_ || isRecovered_ || !(design_ == savedDesign_) || !(undo_ == savedUndo_);
}

std::pair<QMDesignDocument, UndoStack> DesignEditorModel::recoverySnapshot() const
{
    QMDesignDocument copy = document_.withDesign(design_);
    dropUnreferencedArtwork(copy, undo_);
    return {std::move(copy), undo_};
}

// ---- Queries -------------------------------------------------------------------------------

std::optional<ArtworkLayer> DesignEditorModel::selectedArtwork() const
{
    if (!selectedArtworkID_)
        return std::nullopt;
    for (const auto& layer : design_.artwork)
        if (layer.id == *selectedArtworkID_ && layer.visible && !layer.locked)
            return layer;
    return std::nullopt;
}

std::string DesignEditorModel::canvasAccessibilityValue() const
{
    const auto objectCount = static_cast<std::int64_t>(design_.objects.size());
    std::set<std::int64_t> colors;
    std::set<Uuid> visible;
    for (const auto& object : design_.objects) {
        colors.insert(object.base().colorIndex);
        if (object.base().visible)
            visible.insert(object.id());
    }
    const auto colorCount = static_cast<std::int64_t>(colors.size());
    std::string text = formatInteger(objectCount) + (objectCount == 1 ? " object" : " objects") + ", " +
                       formatInteger(colorCount) + (colorCount == 1 ? " color" : " colors");
    if (const auto bounds = selectionBounds(design_, visible))
        text += ", source extent " + formatFixed(bounds->width(), 1) + " by " + formatFixed(bounds->height(), 1) +
                " millimetres";
    if (selectedObjectIDs_.size() == 1) {
        if (const auto object = selectedObject())
            text += ". Selected: " + object->base().name + ".";
    } else if (selectedObjectIDs_.size() > 1) {
        text += ". " + formatInteger(static_cast<std::int64_t>(selectedObjectIDs_.size())) + " objects selected.";
    } else {
        text += ". Nothing selected.";
    }
    return text;
}

std::int64_t DesignEditorModel::unthreadedColorCount() const
{
    if (isReadOnly_)
        return 0;
    const bool imported = std::any_of(design_.objects.begin(), design_.objects.end(), [](const DesignObject& object) {
        return object.kind() == DesignObject::Kind::importedStitches;
    });
    if (!imported)
        return 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < design_.colors.size(); ++i)
        if (colorNeedsThread(static_cast<std::int64_t>(i)))
            ++count;
    return count;
}

bool DesignEditorModel::colorNeedsThread(std::int64_t index) const
{
    if (index < 0 || index >= static_cast<std::int64_t>(design_.colors.size()))
        return false;
    if (design_.colors[static_cast<std::size_t>(index)].thread)
        return false;
    return std::any_of(design_.objects.begin(), design_.objects.end(),
                       [index](const DesignObject& object) { return PaletteEditing::uses(index, object); });
}

std::optional<StitchBlock> DesignEditorModel::selectedImportedBlock() const
{
    const auto object = selectedObject();
    if (!object)
        return std::nullopt;
    if (const auto* imported = object->as<ImportedStitchObject>())
        return imported->block;
    return std::nullopt;
}

std::int64_t DesignEditorModel::firstSceneSegment(const Uuid& objectID) const
{
    for (const auto& range : scene_->objectRanges())
        if (range.objectID == objectID)
            return range.segments.lowerBound;
    return static_cast<std::int64_t>(scene_->segments().size());
}

Design DesignEditorModel::displayedDesign() const
{
    if (selectionDragPreview_)
        return *selectionDragPreview_;
    Design shown = design_;
    if (previewObject_)
        if (const auto index = shown.indexOf(previewObject_->id()))
            shown.objects[*index] = *previewObject_;
    return shown;
}

// ---- Selection -----------------------------------------------------------------------------

void DesignEditorModel::selectObjects(const std::vector<Uuid>& ids)
{
    setSettingMarqueeSelection(true);
    setSelectedObjectIDs(std::set<Uuid>(ids.begin(), ids.end()));
    setSelectedObjectID(ids.size() == 1 ? std::optional<Uuid>(ids.front()) : std::nullopt);
    setSettingMarqueeSelection(false);
    setSelectedStitchIndex(std::nullopt);
}

void DesignEditorModel::selectObject(const std::optional<Uuid>& id, bool extending)
{
    if (!id && !extending)
        setSelectedArtworkID(std::nullopt);
    std::set<Uuid> selection = extending ? selectedObjectIDs_ : std::set<Uuid>{};
    if (id && selectable(design_, *id)) {
        if (extending && selection.contains(*id))
            selection.erase(*id);
        else
            selection.insert(*id);
    }
    selectObjects(std::vector<Uuid>(selection.begin(), selection.end()));
}

bool DesignEditorModel::canTransformSelection() const
{
    if (isReadOnly_ || selectedObjectIDs_.empty())
        return false;
    return std::all_of(selectedObjectIDs_.begin(), selectedObjectIDs_.end(),
                       [this](const Uuid& id) { return selectable(design_, id); });
}

std::optional<DesignObject> DesignEditorModel::selectedObject() const
{
    if (!selectedObjectID_)
        return std::nullopt;
    return design_.object(*selectedObjectID_);
}

std::string DesignEditorModel::displayName() const
{
    return fileURL_ ? fileURL_->filename().string() : sourceName_;
}

std::optional<std::string> DesignEditorModel::undoLabel() const
{
    return undo_.undoLabel();
}

std::optional<std::string> DesignEditorModel::redoLabel() const
{
    return undo_.redoLabel();
}

// ---- The single edit path ------------------------------------------------------------------

void DesignEditorModel::perform(const DesignCommand& command, const std::string& label)
{
    setPendingUnderlaySuggestions({});
    if (isReadOnly_) {
        setError(std::string(readOnlyMessage));
        return;
    }
    Design working = design_;
    UndoStack history = undo_;
    try {
        history.perform(command, label, working, std::nullopt);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    if (working == design_)
        return;
    Design before = design_;
    assignUndo(std::move(history));
    assignDesign(std::move(working));
    designDidChange(before);
}

void DesignEditorModel::undo(bool redo)
{
    if (isReadOnly_)
        return;
    Design working = design_;
    UndoStack history = undo_;
    try {
        if (redo)
            history.redo(working);
        else
            history.undo(working);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    Design before = design_;
    assignUndo(std::move(history));
    assignDesign(std::move(working));
    designDidChange(before);
}

void DesignEditorModel::designDidChange(const Design& before)
{
    Design comparable = before;
    comparable.artwork = design_.artwork;
    comparable.metadata.productionSettings = design_.metadata.productionSettings;
    if (comparable == design_) {
        setError(std::nullopt);
        return;
    }
    refreshAfterEdit();
}

void DesignEditorModel::refreshAfterEdit()
{
    setPreviewPair(std::nullopt, std::nullopt);
    dragSession_.reset();
    jobs_->cancel(dragReportJobKey);
    setSelectionDragPreview(std::nullopt, std::nullopt);
    requestScene(design_, false);
    setError(std::nullopt);
}

// ---- Scene regeneration --------------------------------------------------------------------

bool DesignEditorModel::isRegenerating() const
{
    return jobs_->isBusy(sceneJobKey) || pendingPreviewDesign_.has_value();
}

void DesignEditorModel::requestScene(Design design, bool preview)
{
    if (!preview) {
        pendingPreviewDesign_.reset();
        previewTimer_.reset();
        startSceneJob(std::move(design), false);
        return;
    }
    pendingPreviewDesign_ = std::move(design);
    flushPendingPreview();
}

void DesignEditorModel::flushPendingPreview()
{
    if (!pendingPreviewDesign_ || previewJobRunning_)
        return;
    const auto now = environment_.clock->monotonicNow();
    const auto interval = environment_.previewInterval;
    if (interval.count() > 0 && lastPreviewStart_ && now - *lastPreviewStart_ < interval) {
        if (!previewTimer_ || !previewTimer_->isActive()) {
            const auto wait = std::chrono::duration_cast<Clock::Duration>(*lastPreviewStart_ + interval - now);
            previewTimer_ = environment_.clock->schedule(wait, false, [this] { flushPendingPreview(); });
        }
        return;
    }
    previewTimer_.reset();
    lastPreviewStart_ = now;
    Design design = std::move(*pendingPreviewDesign_);
    pendingPreviewDesign_.reset();
    startSceneJob(std::move(design), true);
}

void DesignEditorModel::startSceneJob(Design design, bool preview)
{
    previewJobRunning_ = preview;
    auto work = [design = std::move(design), preview, earlier = generated_]() mutable -> SceneResult {
        try {
            auto generated = editor::generateScene(std::move(design), earlier.get());
            auto scene = generated->scene;
            return {std::move(scene), std::nullopt, std::move(generated)};
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            if (!preview)
                return {editor::paletteScene(design), std::nullopt, nullptr};
            return {nullptr, editor::describe(error), nullptr};
        } catch (...) {
            if (!preview)
                return {editor::paletteScene(design), std::nullopt, nullptr};
            throw;
        }
    };
    auto delivered = [this, preview](SceneResult result) {
        if (preview)
            previewJobRunning_ = false;
        if (result.generated)
            generated_ = std::move(result.generated);
        if (result.scene)
            assignScene(std::move(result.scene));
        else if (result.error && (previewObject_ || selectionDragPreview_))
            setError(result.error);
        if (preview)
            flushPendingPreview();
    };
    auto failed = [this, preview](const std::exception&) {
        if (preview) {
            previewJobRunning_ = false;
            flushPendingPreview();
        }
    };
    jobs_->start(sceneJobKey, std::move(work), std::move(delivered), std::move(failed));
}

} // namespace qm
