/*
 * Holds the editor's state around one document: design and history in EditorDocument, plus
 * selection, previews, the rendered scene and the last error. Setters store a value and notify
 * observers by field. Edits go through commit, undo and redo, which change the document and then
 * call didChange; that announces the change and, when stitches may differ, drops running previews
 * and requests a new scene from ScenePipeline. Loading, saving and recovery snapshots work on the
 * same document, and a read-only model refuses to edit or save.
 */
#include "App/Editor/DesignEditorModel.h"

#include <algorithm>
#include <limits>

#include "App/Editor/EditorDocument.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectPreviewSession.h"
#include "App/Editor/ScenePipeline.h"
#include "App/Kit/LatestJobs.h"
#include "App/Kit/Observable.h"
#include "Engine/Document/DesignImporter.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/ArtworkRetention.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/SelectionDragSession.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/ReadResult.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Model/PaletteEditing.h"
#include "Platform/Files/BoundedFileRead.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

constexpr const char* dragReportJobKey = "dragReport";

} // namespace

// ---- Creation ------------------------------------------------------------------------------

DesignEditorModel::DesignEditorModel(Design design, std::string sourceName, EditorEnvironment environment,
                                     QObject* parent)
    : QObject(parent), environment_(std::move(environment)),
      document_(std::make_unique<EditorDocument>(std::move(design))),
      sourceName_(std::move(sourceName))
{
    // The defaults must be filled in before the job queue and the scene pipeline are built, since
    // both are given the environment's executor.
    if (!environment_.executor)
        environment_.executor = poolExecutor();
    if (!environment_.clock)
        environment_.clock = systemClock();
    jobs_ = std::make_unique<LatestJobs>(this, environment_.executor);
    scenes_ = std::make_unique<ScenePipeline>(
        this, environment_,
        [this](ScenePointer scene, std::uint64_t request) { sceneDelivered(std::move(scene), request); },
        [this](const std::string& sentence, std::uint64_t request) { scenePreviewFailed(sentence, request); });

    const Design& opened = document_->design();
    try {
        // The first scene is made synchronously, so scene_ is set before construction ends. If
        // generation throws, a scene made from the palette stands in, and the flag later makes an
        // opened document read-only.
        scene_ = scenes_->generateNow(opened);
    } catch (...) {
        initialGenerationFailed_ = true;
        scene_ = editor::paletteScene(opened);
    }
    // Goes through the setter so that the primary selection and the selected set agree from the
    // start.
    if (!opened.objects.empty())
        setSelectedObjectID(opened.objects.front().id());
}

// Delegates with a copy of the design, because the document itself is still needed below for its
// history and is then moved into the package.
DesignEditorModel::DesignEditorModel(QMDesignDocument document, const std::filesystem::path& url,
                                     std::optional<std::string> sourceName, EditorEnvironment environment,
                                     QObject* parent)
    : DesignEditorModel(document.design, sourceName.value_or(url.filename().string()), std::move(environment), parent)
{
    // Only a .qmdesign file becomes the save path. For a machine file the path stays empty and
    // displayName falls back to the source name.
    filePath_ = editor::lowerExtension(url) == "qmdesign" ? std::optional(url) : std::nullopt;
    // A stored history with an unsafe artwork layer is left out (with the document's warning);
    // anything else that cannot be decoded fails the construction. A history stored without a
    // budget gets the default one.
    UndoStack history = openedUndoStack(document);
    document_->setPackage(std::move(document));
    document_->setLoadedHistory(history);
    notify(EditorField::undo);
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
    // Then bounded by its budget, the default one when it was stored without.
    if (!history.maxEstimatedBytes) {
        history.maxEstimatedBytes = UndoStack::defaultMaxEstimatedBytes;
        history.trimToBudget();
        document_->setLoadedHistory(std::move(history));
    }
    notify(EditorField::undo);
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
    const QMDesignDocument& package = document_->package();
    // Foreign objects or a failed first generation also make the document read-only, even if the
    // file itself permits editing. This runs after the delegated constructor, so the generation
    // flag is already settled.
    isReadOnly_ = package.isReadOnly || !package.foreignObjects.empty() || initialGenerationFailed_;
    // Cached stitches replace the generated scene only when the document cannot be edited; an
    // editable one keeps the scene generated from its objects.
    if (isReadOnly_ && package.cachedStitches)
        scene_ = std::make_shared<const StitchScene>(*package.cachedStitches);
}

DesignEditorModel::~DesignEditorModel()
{
    // The pipeline's callbacks capture this model, so it is torn down first, while the members
    // they reach still exist.
    scenes_.reset();
    jobs_.reset();
}

QMDesignDocument DesignEditorModel::loadDocument(const std::filesystem::path& file, std::vector<ReadWarning>* warnings)
{
    const std::string extension = editor::lowerExtension(file);
    // A native document is read whole, and `warnings` is not touched on this path. Other
    // extensions are read up to a byte limit that depends on the extension, decoded by the
    // standard codecs and wrapped in a new document.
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
    // Extensions are lower case and without the dot, the form editor::lowerExtension returns.
    static const std::set<std::string> extensions = {"png", "jpg",  "jpeg", "tif",  "tiff",
                                                     "bmp", "webp", "heic", "heif", "gif"};
    return extensions;
}

const std::set<std::string>& DesignEditorModel::vectorArtworkExtensions()
{
    static const std::set<std::string> extensions = {"svg", "pdf", "ai", "dxf"};
    return extensions;
}

// ---- State ---------------------------------------------------------------------------------

const Design& DesignEditorModel::design() const
{
    return document_->design();
}

const UndoStack& DesignEditorModel::undoStack() const
{
    return document_->history();
}

std::uint64_t DesignEditorModel::revision() const
{
    return document_->revision();
}

const QMDesignDocument& DesignEditorModel::document() const
{
    return document_->package();
}

const Design& DesignEditorModel::savedDesign() const
{
    return document_->savedDesign();
}

const UndoStack& DesignEditorModel::savedUndo() const
{
    return document_->savedHistory();
}

// ---- Setters -------------------------------------------------------------------------------

void DesignEditorModel::assignDesign(Design design)
{
    // The drag session was started on the former design, so it is dropped before observers hear of
    // the new one. The recovery revision advances even if the design turns out equal.
    if (document_->replaceDesign(std::move(design))) {
        dragSession_.reset();
        notify(EditorField::design);
    }
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
}

// The recovery revision rises by two on each call, for example from 7 to 9, whether or not the
// design changed. Compare it for difference; do not use it to count edits.
void DesignEditorModel::documentDidChange(bool designChanged)
{
    // The history's change, then the design's: each advances the recovery revision.
    notify(EditorField::undo);
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
    if (designChanged) {
        dragSession_.reset();
        notify(EditorField::design);
    }
    ++recoveryRevision_;
    notify(EditorField::recoveryRevision);
}

void DesignEditorModel::assignScene(ScenePointer scene)
{
    // Notifies without comparing, unlike most setters here, so observers also hear about a scene
    // equal to the last.
    scene_ = std::move(scene);
    notify(EditorField::scene);
}

void DesignEditorModel::setRecovered(bool value)
{
    // assignIfChanged tells whether the stored value differed, so setting the same value again
    // stays silent.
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

void DesignEditorModel::setSelectionDragPreview(std::optional<Design> preview, std::optional<ResizeReport> report)
{
    if (assignIfChanged(selectionDragPreview_, std::move(preview)))
        notify(EditorField::selectionDragPreview);
    if (assignIfChanged(selectionDragReport_, std::move(report)))
        notify(EditorField::selectionDragReport);
}

void DesignEditorModel::dismissUnderlaySuggestions()
{
    setPendingUnderlaySuggestions({});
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

void DesignEditorModel::setLessonSession(std::optional<LessonSession> session)
{
    if (assignIfChanged(lessonSession_, std::move(session)))
        notify(EditorField::lessonSession);
}

// Choosing a primary object normally replaces the whole set: with A and B selected, setting A
// leaves only A, and setting nothing empties it. While the marquee flag is up the set is left
// alone, which selectObjects relies on.
void DesignEditorModel::setSelectedObjectID(std::optional<Uuid> id)
{
    if (assignIfChanged(selection_.primaryID, id))
        notify(EditorField::selectedObjectID);
    if (!selection_.isSettingMarquee)
        setSelectedObjectIDs(id ? std::set<Uuid>{*id} : std::set<Uuid>{});
}

void DesignEditorModel::setSelectedObjectIDs(std::set<Uuid> ids)
{
    if (assignIfChanged(selection_.objectIDs, std::move(ids))) {
        dragSession_.reset();
        notify(EditorField::selectedObjectIDs);
    }
    // Selected objects and selected artwork exclude each other from this side: a set that is not
    // empty clears the artwork, even if the set itself did not change. An empty set leaves the
    // artwork selected.
    if (!selection_.objectIDs.empty())
        setSelectedArtworkID(std::nullopt);
}

void DesignEditorModel::setSettingMarqueeSelection(bool value)
{
    if (assignIfChanged(selection_.isSettingMarquee, value))
        notify(EditorField::isSettingMarqueeSelection);
}

void DesignEditorModel::setSelectedArtworkID(std::optional<Uuid> id)
{
    if (assignIfChanged(selection_.artworkID, id)) {
        notify(EditorField::selectedArtworkID);
        // The preview belongs to the layer that was selected, so it goes when the selection moves.
        // Selecting the same layer again keeps it.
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
    if (assignIfChanged(selection_.stitchIndex, index))
        notify(EditorField::selectedStitchIndex);
}

void DesignEditorModel::setDocument(QMDesignDocument document)
{
    document_->setPackage(std::move(document));
    notify(EditorField::document);
}

void DesignEditorModel::setFilePath(std::optional<std::filesystem::path> url)
{
    if (assignIfChanged(filePath_, std::move(url)))
        notify(EditorField::filePath);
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
    // Works on a copy, so a failed write leaves the open package as it was. The undo stack is
    // passed to the pruning too, because undo or redo can bring back a layer that the current
    // design no longer has.
    QMDesignDocument copy = document_->package().withDesign(design());
    dropUnreferencedArtwork(copy, undoStack());
    // Without a configured room the largest 64-bit value is used, which amounts to no limit.
    writeDocument(copy, undoStack(), target,
                  environment().savedHistoryRoom.value_or(std::numeric_limits<std::uint64_t>::max()));

    // Reached only if the write did not throw; until here neither the path nor the saved state has
    // changed.
    setDocument(std::move(copy));
    setFilePath(target);
    // Both comparisons must come before markSaved, which makes the saved state the current one;
    // afterwards there would be no difference left to announce.
    const bool savedDesignChanged = !(document_->savedDesign() == design());
    const bool savedUndoChanged = !(document_->savedHistory() == undoStack());
    document_->markSaved();
    if (savedDesignChanged)
        notify(EditorField::savedDesign);
    if (savedUndoChanged)
        notify(EditorField::savedUndo);
    // These two flags count as unsaved changes on their own, so they are cleared along with the
    // saved mark.
    setRecovered(false);
    setRequiresInitialSave(false);
    setError(std::nullopt);
}

bool DesignEditorModel::hasUnsavedChanges() const
{
    // A recovered document, or one that needs a first save, counts as unsaved even without a
    // single edit.
    return requiresInitialSave_ || isRecovered_ || !document_->isAtSavedState();
}

std::pair<QMDesignDocument, UndoStack> DesignEditorModel::recoverySnapshot() const
{
    // Prepares the same pruned copy as save, paired with the full history, but writes nothing and
    // leaves the saved state alone.
    QMDesignDocument copy = document_->package().withDesign(design());
    dropUnreferencedArtwork(copy, undoStack());
    return {std::move(copy), undoStack()};
}

// ---- Queries -------------------------------------------------------------------------------

std::optional<ArtworkLayer> DesignEditorModel::selectedArtwork() const
{
    if (!selection_.artworkID)
        return std::nullopt;
    // The stored id may point to a layer that has since been hidden, locked or removed. The answer
    // is then empty, though the id stays in the selection.
    for (const auto& layer : design().artwork)
        if (layer.id == *selection_.artworkID && layer.visible && !layer.locked)
            return layer;
    return std::nullopt;
}

std::string DesignEditorModel::canvasAccessibilityValue() const
{
    const auto objectCount = static_cast<std::int64_t>(design().objects.size());
    std::set<std::int64_t> colors;
    std::set<Uuid> visible;
    // Objects and colours are counted with hidden objects included, while the extent uses visible
    // ones only. Three objects with colour indices 0, 0 and 2 read as "3 objects, 2 colors",
    // whatever the palette's size.
    for (const auto& object : design().objects) {
        colors.insert(object.base().colorIndex);
        if (object.base().visible)
            visible.insert(object.id());
    }
    const auto colorCount = static_cast<std::int64_t>(colors.size());
    std::string text = formatInteger(objectCount) + (objectCount == 1 ? " object" : " objects") + ", " +
                       formatInteger(colorCount) + (colorCount == 1 ? " color" : " colors");
    if (const auto bounds = selectionBounds(design(), visible))
        text += ", source extent " + formatFixed(bounds->width(), 1) + " by " + formatFixed(bounds->height(), 1) +
                " millimetres";
    if (selection_.objectIDs.size() == 1) {
        // Relies on the primary selection; if that does not resolve to an object, the selection
        // sentence is left out.
        if (const auto object = selectedObject())
            text += ". Selected: " + object->base().name + ".";
    } else if (selection_.objectIDs.size() > 1) {
        text += ". " + formatInteger(static_cast<std::int64_t>(selection_.objectIDs.size())) + " objects selected.";
    } else {
        text += ". Nothing selected.";
    }
    return text;
}

std::int64_t DesignEditorModel::unthreadedColorCount() const
{
    if (isReadOnly_)
        return 0;
    // Missing threads are counted only if the design holds imported stitches. With four colours,
    // of which the first has a thread, the next two are used without one and the last is unused,
    // the count is 2.
    const bool imported = std::any_of(design().objects.begin(), design().objects.end(), [](const DesignObject& object) {
        return object.kind() == DesignObject::Kind::importedStitches;
    });
    if (!imported)
        return 0;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < design().colors.size(); ++i)
        if (colorNeedsThread(static_cast<std::int64_t>(i)))
            ++count;
    return count;
}

bool DesignEditorModel::colorNeedsThread(std::int64_t index) const
{
    // The range is checked before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || index >= static_cast<std::int64_t>(design().colors.size()))
        return false;
    if (design().colors[static_cast<std::size_t>(index)].thread)
        return false;
    return std::any_of(design().objects.begin(), design().objects.end(),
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
    // An object without a range gives the position one past the last segment, so 500 in a scene of
    // 500 segments. Do not index the segments with the result unchecked.
    return static_cast<std::int64_t>(scene_->segments().size());
}

Design DesignEditorModel::displayedDesign() const
{
    // A drag preview wins outright, being a complete design. An object preview replaces only the
    // object with the same id in a copy; if that id is gone, the committed design is shown.
    if (selectionDragPreview_)
        return *selectionDragPreview_;
    Design shown = design();
    if (const auto& preview = previewObject())
        if (const auto index = shown.indexOf(preview->id()))
            shown.objects[*index] = *preview;
    return shown;
}

// ---- Selection -----------------------------------------------------------------------------

void DesignEditorModel::selectObjects(const std::vector<Uuid>& ids)
{
    // The flag keeps setSelectedObjectID from overwriting the set. For A and B the primary becomes
    // empty, and without the flag that call would clear the set just assigned. The order matters:
    // set first, then primary, then lower the flag.
    setSettingMarqueeSelection(true);
    setSelectedObjectIDs(std::set<Uuid>(ids.begin(), ids.end()));
    setSelectedObjectID(ids.size() == 1 ? std::optional<Uuid>(ids.front()) : std::nullopt);
    setSettingMarqueeSelection(false);
    setSelectedStitchIndex(std::nullopt);
}

void DesignEditorModel::selectObject(const std::optional<Uuid>& id, bool extending)
{
    // A plain click on empty canvas must clear the artwork explicitly, because an empty object set
    // does not. An extending click on nothing keeps it.
    if (!id && !extending)
        setSelectedArtworkID(std::nullopt);
    const std::set<Uuid> selection = selection_.clicked(design(), id, extending);
    selectObjects(std::vector<Uuid>(selection.begin(), selection.end()));
}

bool DesignEditorModel::canTransformSelection() const
{
    // The empty selection needs its own test, as all_of is true for an empty set.
    if (isReadOnly_ || selection_.objectIDs.empty())
        return false;
    return std::all_of(selection_.objectIDs.begin(), selection_.objectIDs.end(),
                       [this](const Uuid& id) { return EditorSelection::selectable(design(), id); });
}

std::optional<DesignObject> DesignEditorModel::selectedObject() const
{
    if (!selection_.primaryID)
        return std::nullopt;
    return design().object(*selection_.primaryID);
}

std::string DesignEditorModel::displayName() const
{
    return filePath_ ? filePath_->filename().string() : sourceName_;
}

std::optional<std::string> DesignEditorModel::undoLabel() const
{
    return undoStack().undoLabel();
}

std::optional<std::string> DesignEditorModel::redoLabel() const
{
    return undoStack().redoLabel();
}

// ---- The single edit path ------------------------------------------------------------------

void DesignEditorModel::perform(DesignCommand command, const std::string& label)
{
    // Uses the revision of this very moment and drops the result; a failure shows only in the last
    // error.
    commit(document_->revision(), label, std::move(command));
}

// Pending underlay suggestions are discarded first, even if the edit is then refused. A read-only
// document or an exception gives false with a message.
bool DesignEditorModel::commit(std::uint64_t expectedRevision, const std::string& label, DesignCommand command)
{
    setPendingUnderlaySuggestions({});
    if (isReadOnly_) {
        setError(std::string(readOnlyMessage));
        return false;
    }
    std::optional<EditorChange> change;
    try {
        change = document_->commit(expectedRevision, label, std::move(command));
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    // No change record means the document did not take the command. No message is set here and the
    // previous error stays, so a caller wanting an explanation must supply it.
    if (!change)
        return false;
    // A command that altered nothing still counts as success, but sends no notifications and
    // requests no scene.
    if (change->changed)
        didChange(change->changed, change->stitchesUnchanged);
    return true;
}

void DesignEditorModel::undo()
{
    stepHistory(false);
}

void DesignEditorModel::redo()
{
    stepHistory(true);
}

void DesignEditorModel::stepHistory(bool forward)
{
    // Unlike commit, a read-only document is passed over without an error message.
    if (isReadOnly_)
        return;
    EditorChange change;
    try {
        change = forward ? document_->redo() : document_->undo();
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    // Called even when the step left the design equal, so that observers of the history still
    // update.
    didChange(change.changed, change.stitchesUnchanged);
}

void DesignEditorModel::didChange(bool changed, bool stitchesUnchanged)
{
    documentDidChange(changed);
    // The history has been announced by now. When the design or its stitches stay the same, the
    // current scene remains valid, so only the error is cleared and no regeneration starts.
    if (!changed || stitchesUnchanged) {
        setError(std::nullopt);
        return;
    }
    refreshAfterEdit();
}

void DesignEditorModel::refreshAfterEdit()
{
    // Previews and the drag report belong to the design before the edit. They are ended before the
    // new scene is requested, so displayedDesign returns the committed design again.
    endObjectPreview();
    dragSession_.reset();
    jobs_->cancel(dragReportJobKey);
    setSelectionDragPreview(std::nullopt, std::nullopt);
    // The finished scene comes back through the callback given to the pipeline in the constructor,
    // not as a result of this call.
    requestScene(design(), false);
    setError(std::nullopt);
}

// ---- Scene regeneration --------------------------------------------------------------------

bool DesignEditorModel::isRegenerating() const
{
    return scenes_->isRegenerating();
}

std::uint64_t DesignEditorModel::requestScene(const Design& design, bool preview, const DesignObject* replacing)
{
    // Returns the pipeline's number for the request. The constructor's callbacks receive a request
    // number too, so an answer can be matched to what was asked.
    return scenes_->request(design, preview, replacing);
}

} // namespace qm

#include "moc_DesignEditorModel.cpp"
