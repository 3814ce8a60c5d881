#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>
#include <QObject>
#include <QPointer>

#include "App/Editor/EditorEnvironment.h"
#include "App/Editor/EditorSelection.h"
#include "Engine/Editing/DesignResize.h"
#include "Engine/Editing/GeometryNodes.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Generation/ResumableGeneration.h"
#include "Engine/Model/Design.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

class ClockTimer;
class EditorDocument;
class LatestJobs;
class ObjectPreviewSession;
class ScenePipeline;
class SelectionDragSession;
class StitchScene;
struct AffineTransformMM;
struct DesignCommand;
struct MachineProfile;
struct MonogramPreparation;
struct QMDesignDocument;
struct RasterRenderLayer;
struct SelectionDrag;
struct UnderlaySuggestion;
struct UndoStack;
enum class ReadWarning;

// The observable fields of the editor, one per change notification.
enum class EditorField {
    design,
    undo,
    recoveryRevision,
    isRecovered,
    requiresInitialSave,
    scene,
    lastError,
    previewObject,
    previewOriginal,
    selectionDragPreview,
    selectionDragReport,
    pendingUnderlaySuggestions,
    guidedProject,
    lessonSession,
    selectedObjectID,
    selectedObjectIDs,
    isSettingMarqueeSelection,
    selectedArtworkID,
    artworkPreview,
    selectedStitchIndex,
    document,
    savedDesign,
    savedUndo,
    filePath,
    isReadOnly,
};

// The editor of one open design. Its parts: the EditorDocument (the design, the native
// document it was loaded from or will be saved into, the undo history, the revision and the
// saved state), the EditorSelection, the ScenePipeline (the render scene the canvas draws,
// generated in the background), and here the live previews and the last error. Which sheets
// the editor's screen shows, and what they were opened with, is the EditorScreenModel's
// (presentation state). Every change of
// the design goes through commit() (perform() at the current revision) as one labelled,
// undoable step.
//
// Main thread only. Every tracked field notifies through changed() when it is assigned a value
// that differs from the old one; the scene, the document and the guided project notify on every
// assignment. Stitches of committed edits and previews are
// generated in the background (latest only); the scene arrives on the main thread when they
// are done.
class DesignEditorModel final : public QObject {
    Q_OBJECT
public:
    using ScenePointer = std::shared_ptr<const StitchScene>;

    // The message of every edit refused on a read-only document.
    static constexpr std::string_view readOnlyMessage = "This document is read-only in this version of Quillmarsh.";

    // The editor of a design that has no file yet. Never fails.
    DesignEditorModel(Design design, std::string sourceName, EditorEnvironment environment = EditorEnvironment::standard(),
                      QObject* parent = nullptr);
    // The editor of a loaded document: its design and stored history, the file as save target
    // when it is a native document, read-only when the document is, holds objects of unknown
    // kinds or does not generate. `sourceName` defaults to the file's name. Fails, creating
    // nothing, when the stored history cannot be decoded or its cursor lies outside its steps.
    DesignEditorModel(QMDesignDocument document, const std::filesystem::path& url,
                      std::optional<std::string> sourceName = std::nullopt,
                      EditorEnvironment environment = EditorEnvironment::standard(), QObject* parent = nullptr);
    ~DesignEditorModel() override;

    // Reads any supported design file into a native document: a ".qmdesign" package as
    // stored, any machine file through the codec registry into a design of imported blocks
    // named after the file. Fails with the reader's error. What a machine file's reader
    // noticed without failing (a file cut short) goes to `warnings` when given.
    static QMDesignDocument loadDocument(const std::filesystem::path& file,
                                         std::vector<ReadWarning>* warnings = nullptr);

    // The lower-cased extensions routed to raster preparation and to vector import.
    static const std::set<std::string>& rasterArtworkExtensions();
    static const std::set<std::string>& vectorArtworkExtensions();

    // ---- State -------------------------------------------------------------------------

    const Design& design() const;
    const UndoStack& undoStack() const;
    // The document: design, package, history, revision and saved state.
    const EditorDocument& editorDocument() const { return *document_; }
    // Increases on every change of the design or the history.
    std::uint64_t revision() const;
    std::uint64_t recoveryRevision() const { return recoveryRevision_; }
    bool isRecovered() const { return isRecovered_; }
    void setRecovered(bool value);
    bool requiresInitialSave() const { return requiresInitialSave_; }
    void setRequiresInitialSave(bool value);
    // Never null.
    const ScenePointer& scene() const { return scene_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setError(std::optional<std::string> message);

    // The object preview in progress: the edit shown and the committed object it replaces.
    const std::optional<DesignObject>& previewObject() const;
    const std::optional<DesignObject>& previewOriginal() const;
    const std::optional<Design>& selectionDragPreview() const { return selectionDragPreview_; }
    const std::optional<ResizeReport>& selectionDragReport() const { return selectionDragReport_; }
    const std::vector<UnderlaySuggestion>& pendingUnderlaySuggestions() const { return pendingUnderlaySuggestions_; }

    const std::shared_ptr<GuidedProjectLink>& guidedProject() const { return guidedProject_; }
    void setGuidedProject(std::shared_ptr<GuidedProjectLink> project);

    const std::optional<LessonSession>& lessonSession() const { return lessonSession_; }
    // The services the editor was made with (untracked, fixed).
    const EditorEnvironment& environment() const { return environment_; }
    void setLessonSession(std::optional<LessonSession> session);

    // The canvas workspace that shows this editor, held weakly (untracked).
    QObject* workspace() const { return workspace_.data(); }
    void setWorkspace(QObject* workspace) { workspace_ = workspace; }

    const std::optional<Uuid>& selectedObjectID() const { return selection_.primaryID; }
    // Unless a marquee selection is being stored, also makes selectedObjectIDs that one id
    // (or empty).
    void setSelectedObjectID(std::optional<Uuid> id);
    const std::set<Uuid>& selectedObjectIDs() const { return selection_.objectIDs; }
    // A non-empty set clears the artwork selection.
    void setSelectedObjectIDs(std::set<Uuid> ids);
    bool isSettingMarqueeSelection() const { return selection_.isSettingMarquee; }
    void setSettingMarqueeSelection(bool value);
    const std::optional<Uuid>& selectedArtworkID() const { return selection_.artworkID; }
    // A different id clears the artwork preview.
    void setSelectedArtworkID(std::optional<Uuid> id);
    const std::optional<ArtworkLayer>& artworkPreview() const { return artworkPreview_; }
    void setArtworkPreview(std::optional<ArtworkLayer> layer);
    const std::optional<std::int64_t>& selectedStitchIndex() const { return selection_.stitchIndex; }
    void setSelectedStitchIndex(std::optional<std::int64_t> index);

    // "Untitled", a built-in item's name or the opened file's name (untracked, fixed).
    const std::string& sourceName() const { return sourceName_; }
    const QMDesignDocument& document() const;
    void setDocument(QMDesignDocument document);
    const Design& savedDesign() const;
    const UndoStack& savedUndo() const;
    const std::optional<std::filesystem::path>& filePath() const { return filePath_; }
    // Set by the session store when it binds or unbinds the editor's file.
    void setFilePath(std::optional<std::filesystem::path> url);
    bool isReadOnly() const { return isReadOnly_; }

    // ---- Lifecycle ---------------------------------------------------------------------

    // Writes the design and its history to a native file through a temporary file. Fails
    // with QMDesignDocument::Error (read-only, not a .qmdesign target) or the write's error;
    // on failure nothing in the editor changes.
    void save(const std::filesystem::path& target);
    bool hasUnsavedChanges() const;
    // The document with the current design, and the current history, for a recovery copy.
    std::pair<QMDesignDocument, UndoStack> recoverySnapshot() const;

    // ---- Queries -----------------------------------------------------------------------

    // The design's artwork layers with their decoded images, in order, the placement preview in
    // place of its layer; layers whose image is missing or cannot be decoded are left out (and
    // tried again on the next call). Decoded images are cached by document entry.
    std::vector<RasterRenderLayer> artworkRenderLayers() const;
    std::optional<RasterRenderLayer> renderLayer(const ArtworkLayer& layer) const;
    // The selected artwork layer while it is visible and unlocked.
    std::optional<ArtworkLayer> selectedArtwork() const;
    // The spoken description of the canvas.
    std::string canvasAccessibilityValue() const;
    // Palette entries without a brand thread that objects use; 0 on a read-only document or a
    // design without imported stitches.
    std::int64_t unthreadedColorCount() const;
    // The selected object's stitch block when it is imported stitches.
    std::optional<StitchBlock> selectedImportedBlock() const;
    // True when the palette entry has no brand thread and an object uses it.
    bool colorNeedsThread(std::int64_t index) const;
    // The first segment of the object in the scene, or the scene's segment count.
    std::int64_t firstSceneSegment(const Uuid& objectID) const;
    // The design as the canvas shows it, previews applied.
    Design displayedDesign() const;

    // ---- Selection ---------------------------------------------------------------------

    // Stores the selection in one step; a single id is also the primary selection.
    void selectObjects(const std::vector<Uuid>& ids);
    // A click: none is the empty canvas; extending toggles the object in the selection.
    void selectObject(const std::optional<Uuid>& id, bool extending);
    // True when the document is writable and every selected object exists, is visible and
    // is unlocked.
    bool canTransformSelection() const;
    std::optional<DesignObject> selectedObject() const;
    // The file's name, or the source name without a file.
    std::string displayName() const;
    std::optional<std::string> undoLabel() const;
    std::optional<std::string> redoLabel() const;

    // ---- The single edit path ----------------------------------------------------------

    // Commits the command as one undo step labelled `label`, or leaves the reason in
    // lastError. A command that changes nothing records nothing.
    void perform(DesignCommand command, const std::string& label);
    // The same when the document is still at `expectedRevision` (what a sheet saw when it
    // opened); false, changing nothing, when it is not, when read-only or when the command
    // fails (its sentence in lastError). True for a command that changes nothing.
    bool commit(std::uint64_t expectedRevision, const std::string& label, DesignCommand command);
    // Steps the history back, or forward, by one.
    void undo();
    void redo();

    // ---- Artwork layers --------------------------------------------------------------------

    // Reads an SVG off the main thread and adds it as a locked reference layer at its own size,
    // centred on the origin, half transparent, as one step "Import SVG Reference"; its source
    // and rendered preview are stored as new document entries. `done` (optional) gets null
    // when the layer was added or the failure: the read-only document, the loader's or the
    // layer check's error, or "The design or editing access changed during import. Import the
    // reference again." when the document moved on (its revision) meanwhile. A superseded
    // import reports nothing.
    void importVectorReference(const std::filesystem::path& file,
                               std::function<void(std::exception_ptr)> done = {});
    // Selects a visible, unlocked layer (clearing the object selection) on a writable document.
    void selectArtwork(const Uuid& id);

    // ---- Design settings -------------------------------------------------------------------

    // The machine format the design came from: the codec of the file's (or source name's)
    // extension; none for a native document.
    std::optional<std::string> sourceFormatID() const;
    // The machine profile that reads the source format with hoops nearest the design's hoop.
    std::optional<MachineProfile> suggestedMachineProfile() const;

    // ---- Sewing order and imported blocks ----------------------------------------------

    // The first thread segment of the object in the current scene, or the segment count.
    std::int64_t playbackStart(const Uuid& objectID) const { return firstSceneSegment(objectID); }
    // Keeps the current underlay: the pending suggestions go away, no step is made.
    void dismissUnderlaySuggestions();

    // ---- Live previews and direct edits --------------------------------------------------

    // Shows the edited selected object in place of the committed one (an inspector value, a
    // handle drag) at once and regenerates the scene with it in the background. False,
    // discarding any preview, on a read-only document or for an object that is not the
    // selected, unlocked one. An edit that cannot be sewn comes back from the background as
    // lastError, and the preview goes back to the last edit of the gesture that could be sewn
    // (none: the committed object); false when that happened before the call returned.
    bool previewObjectChange(const DesignObject& edited);
    // The selected object with one node moved, previewed the same way; a failure discards the
    // preview.
    bool previewNodeMove(const GeometryNode::ID& node, FPoint to);
    // Ends the preview in one undo step `label`, unless the object changed, is no longer
    // selected or the edit changes nothing. An edit no scene has shown sewn yet is generated
    // here first; one that cannot be sewn is refused with its sentence in lastError.
    void commitObjectPreview(const std::string& label);
    // Discards an object preview and shows the committed design again.
    void rebuildScene();

    bool previewSelectionTransform(const SelectionDrag& drag);
    void commitSelectionTransform(const std::string& label);
    void cancelSelectionTransform();

    bool transformObjects(const std::set<Uuid>& ids, const AffineTransformMM& transform, const std::string& label);
    bool nudgeSelection(double dx, double dy);
    void insertOrDeleteNode(const GeometryNode::ID& node, bool insert);
    void shapeNode(const GeometryNode::ID& node, bool smooth);

    // ---- Background work -----------------------------------------------------------------

    // True while a regeneration of the scene runs or waits.
    bool isRegenerating() const;

signals:
    void changed(qm::EditorField field);

private:
    friend struct DesignEditorModelAccess;

    // Replaces the design outside the history.
    void assignDesign(Design design);
    // Notifies a change of the document: the design when it changed, the history and the
    // recovery revision always.
    void documentDidChange(bool designChanged);
    // After a commit or an undo: the scene follows a change the stitches depend on.
    void didChange(bool changed, bool stitchesUnchanged);
    // undo() (false) or redo() (true).
    void stepHistory(bool forward);
    // One node edit of the selected object as one step: refused on read-only documents and for
    // nodes of other objects; an edit that changes nothing is no step; failures become the error.
    void editSelectedNode(const GeometryNode::ID& node,
                          const std::function<DesignObject(const DesignObject&, const GeometryNode&)>& edit,
                          const std::string& label);
    void assignScene(ScenePointer scene);
    // Ends the object preview session, notifying its fields.
    void endObjectPreview();
    void setSelectionDragPreview(std::optional<Design> preview, std::optional<ResizeReport> report);
    void setPendingUnderlaySuggestions(std::vector<UnderlaySuggestion> suggestions);
    void setReadOnly(bool value);
    void notify(EditorField field) { emit changed(field); }

    void refreshAfterEdit();
    // Shows the object preview of `edited` in place of the committed `base` at once; whether it
    // can be sewn comes back from the background. `endsOnFailure`: a failure ends the session
    // (node drags) instead of going back to the session's last edit that could be sewn.
    // True when the edit is still shown on return.
    bool showObjectPreview(const DesignObject& base, const DesignObject& edited, bool endsOnFailure);

    // Scene regeneration: committed designs start at once (superseding any preview work),
    // previews at most once per interval, one running and the newest waiting; `replacing` (when
    // given) is shown in place of the design's object of its id. Copies only the objects the
    // last scene was not generated from. Returns the request's number.
    std::uint64_t requestScene(const Design& design, bool preview, const DesignObject* replacing = nullptr);
    // The background answers of a request: its scene proves an object preview it shows; its
    // failure (an edit that cannot be sewn) becomes lastError and takes the edit back.
    void sceneDelivered(ScenePointer scene, std::uint64_t request);
    void scenePreviewFailed(const std::string& sentence, std::uint64_t request);

    EditorEnvironment environment_;

    // Never null.
    std::unique_ptr<EditorDocument> document_;
    std::uint64_t recoveryRevision_ = 0;
    bool isRecovered_ = false;
    bool requiresInitialSave_ = false;
    ScenePointer scene_;
    std::optional<std::string> lastError_;
    std::optional<Design> selectionDragPreview_;
    std::optional<ResizeReport> selectionDragReport_;
    std::vector<UnderlaySuggestion> pendingUnderlaySuggestions_;
    std::shared_ptr<GuidedProjectLink> guidedProject_;
    std::optional<LessonSession> lessonSession_;
    QPointer<QObject> workspace_;
    EditorSelection selection_;
    std::optional<ArtworkLayer> artworkPreview_;
    std::string sourceName_;
    std::optional<std::filesystem::path> filePath_;
    bool isReadOnly_ = false;
    mutable std::map<std::string, QImage> artworkImages_;
    bool initialGenerationFailed_ = false;

    // The selection drag in progress: cheap display transforms per move, the full drag once
    // at the commit.
    std::unique_ptr<SelectionDragSession> dragSession_;
    // The object preview in progress (inspector values, node and handle drags), or none.
    std::unique_ptr<ObjectPreviewSession> objectPreview_;

    std::unique_ptr<LatestJobs> jobs_;
    // The background scene; never null until destruction.
    std::unique_ptr<ScenePipeline> scenes_;
};

} // namespace qm
