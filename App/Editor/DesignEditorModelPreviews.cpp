// Live previews of drags, overlay handles and inspector values, and the direct edits of the
// selection (transforms, nudges, node edits).

#include "App/Editor/DesignEditorModel.h"

#include <cmath>

#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectPreviewSession.h"
#include "App/Editor/ScenePipeline.h"
#include "App/Kit/LatestJobs.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/DesignResize.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/SelectionDragSession.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Geometry/AffineTransformMM.h"

namespace qm {

namespace {

// Shared by the start and the cancel calls, so ending a drag, or changing from scaling to moving,
// stops the report that belongs to it.
constexpr const char* dragReportJobKey = "dragReport";

// The node of the object with this id; invalidNode when the object has none.
GeometryNode findNode(const DesignObject& object, const GeometryNode::ID& id)
{
    // The nodes are worked out from the object on each call. The exception for an unknown id is
    // caught by the callers, which turn it into the editor's error.
    for (const auto& node : geometryNodes(object))
        if (node.id == id)
            return node;
    throw GeometryNodeError(GeometryNodeError::Case::invalidNode);
}

} // namespace

const std::optional<DesignObject>& DesignEditorModel::previewObject() const
{
    // The getter returns a reference, so it needs an empty value that outlives the call when no
    // session exists.
    static const std::optional<DesignObject> none;
    return objectPreview_ ? objectPreview_->preview() : none;
}

const std::optional<DesignObject>& DesignEditorModel::previewOriginal() const
{
    static const std::optional<DesignObject> none;
    return objectPreview_ ? objectPreview_->original() : none;
}

void DesignEditorModel::endObjectPreview()
{
    if (!objectPreview_)
        return;
    // The session goes before the notifications, so a listener that reads previewObject() or
    // previewOriginal() already gets an empty value.
    objectPreview_.reset();
    notify(EditorField::previewObject);
    notify(EditorField::previewOriginal);
}

// Common path of object previews: it starts or continues the session, stores the edit, then
// requests a scene. That request's outcome comes back through sceneDelivered or
// scenePreviewFailed. An unknown base throws, as can the session's update.
bool DesignEditorModel::showObjectPreview(const DesignObject& base, const DesignObject& edited, bool endsOnFailure)
{
    if (!design().indexOf(base.id()))
        throw Design::Error::unknownObject(base.id());
    // A session begins at the committed object; one of another object (or of an object that
    // changed since) ends first.
    const bool begins = !objectPreview_ || !(*objectPreview_->original() == base);
    // Both flags are read before the session is replaced or updated, because afterwards the old
    // values to compare with are gone. Without a session both are true.
    const bool previewChanges = !objectPreview_ || !(*objectPreview_->preview() == edited);
    if (begins)
        objectPreview_ = std::make_unique<ObjectPreviewSession>(base);
    objectPreview_->update(edited, endsOnFailure);
    if (previewChanges)
        notify(EditorField::previewObject);
    if (begins)
        notify(EditorField::previewOriginal);
    setError(std::nullopt);
    // The background generation of the design with the edit is the check that the edit can be
    // sewn; its answer may arrive within the call (an inline executor), so the session learns
    // its request first.
    objectPreview_->shownBy(scenes_->nextRequest());
    // The committed design is passed unchanged and the edit travels beside it, so previewing does
    // not touch the history.
    requestScene(design(), true, &edited);
    // Tested again because a failure delivered inside requestScene may have put back an earlier
    // preview or ended the session. True means this edit is still the one shown.
    return objectPreview_ && *objectPreview_->preview() == edited;
}

void DesignEditorModel::sceneDelivered(ScenePointer scene, std::uint64_t request)
{
    // The scene is assigned in any case. The request number then tells the session which edit has
    // been proved.
    assignScene(std::move(scene));
    if (objectPreview_)
        objectPreview_->proved(request);
}

void DesignEditorModel::scenePreviewFailed(const std::string& sentence, std::uint64_t request)
{
    // A failure of an older request is ignored while a newer edit is on show, so a late answer
    // cannot undo it.
    if (objectPreview_ && objectPreview_->isShownBy(request)) {
        // Copied out of the session, since both branches below can destroy the session that owns
        // it.
        const DesignObject original = *objectPreview_->original();
        // When the session has an edit to return to, that one is shown again. When it has none,
        // the preview ends and the committed design comes back.
        if (const auto back = objectPreview_->failed()) {
            showObjectPreview(original, *back, false);
        } else {
            rebuildScene();
        }
        // Set last because showObjectPreview clears the error, which would wipe the sentence.
        setError(sentence);
    } else if (selectionDragPreview_) {
        setError(sentence);
    }
}

bool DesignEditorModel::previewObjectChange(const DesignObject& edited)
{
    if (isReadOnly_) {
        rebuildScene();
        return false;
    }
    // A running session supplies its own starting object, so showObjectPreview sees the same base
    // and continues instead of beginning again. Without one the selected object becomes the base.
    const std::optional<DesignObject> base = objectPreview_ ? objectPreview_->original() : selectedObject();
    if (!base || base->id() != edited.id() || base->base().locked) {
        rebuildScene();
        return false;
    }
    try {
        return showObjectPreview(*base, edited, false);
    } catch (const std::exception& error) {
        // Unlike previewNodeMove, a failure here does not end the session, so an inspector value
        // that cannot be applied leaves the preview open.
        setError(editor::describe(error));
        return false;
    }
}

bool DesignEditorModel::previewNodeMove(const GeometryNode::ID& node, FPoint to)
{
    if (isReadOnly_ || !selection_.primaryID || node.objectID != *selection_.primaryID) {
        rebuildScene();
        return false;
    }
    const auto base = selectedObject();
    if (!base) {
        rebuildScene();
        return false;
    }
    try {
        // The node is moved on the selected object and not on the last preview, so the steps of a
        // drag do not build on each other. The last position alone decides the result.
        return showObjectPreview(*base, movingNode(*base, findNode(*base, node), to), true);
    } catch (const std::exception& error) {
        rebuildScene();
        setError(editor::describe(error));
        return false;
    }
}

void DesignEditorModel::commitObjectPreview(const std::string& label)
{
    if (!objectPreview_)
        return;
    // Moving the session out empties objectPreview_ before listeners and the scene request run.
    // Answers that arrive late then find no session to change, while the local copy can still
    // build the command.
    const std::unique_ptr<ObjectPreviewSession> session = std::move(objectPreview_);
    notify(EditorField::previewObject);
    notify(EditorField::previewOriginal);
    requestScene(design(), false);
    std::optional<DesignCommand> command;
    try {
        // The session gets the current design and selection to decide whether its edit still
        // applies. An empty command means there is nothing to store, and no step is added.
        command = session->commit(design(), selection_.primaryID);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    if (command)
        perform(std::move(*command), label);
}

// Does nothing without a session, which is why methods here call it freely before an edit or on an
// early exit.
void DesignEditorModel::rebuildScene()
{
    if (!objectPreview_)
        return;
    endObjectPreview();
    requestScene(design(), false);
}

bool DesignEditorModel::previewSelectionTransform(const SelectionDrag& drag)
{
    if (isReadOnly_ || selection_.objectIDs.empty()) {
        cancelSelectionTransform();
        return false;
    }
    // The session is built once, at the first step of a drag, from the design and selection of
    // that moment. Later steps reuse it until commit or cancel drops it.
    if (!dragSession_)
        dragSession_ = std::make_unique<SelectionDragSession>(design(), selection_.objectIDs);
    Design shown;
    try {
        // If this throws, the previous step's preview stays visible and only the error changes.
        shown = dragSession_->update(drag);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    // A move or rotation has no report. A scale's report (resampling, advisories) is worked
    // out in the background on the committed design and arrives while the drag is current.
    std::optional<ResizeReport> report;
    const bool scaling = std::holds_alternative<SelectionDrag::Scale>(drag.value);
    // Switching from a scale to a move or rotation during the drag drops the pending report. While
    // scaling goes on, the last report stays visible until a newer one arrives, so it does not
    // flicker.
    if (!scaling) {
        jobs_->cancel(dragReportJobKey);
    } else if (selectionDragReport_) {
        report = selectionDragReport_;
    }
    // The order matters: the preview takes its copy of `shown` before the next line moves it away.
    setSelectionDragPreview(shown, report);
    requestScene(std::move(shown), true);
    setError(std::nullopt);
    if (scaling) {
        // The job works on its own copies of the design, the ids and the drag, so it does not read
        // the model from the background.
        jobs_->start(
            dragReportJobKey,
            [design = design(), ids = selection_.objectIDs, drag]() mutable -> std::optional<ResizeReport> {
                return applyDrag(design, drag, ids);
            },
            [this, drag](std::optional<ResizeReport> result) {
                // A result is accepted only while its drag is still the session's current one. A
                // report for a scale of 1.2 is dropped once the pointer has reached 1.3.
                if (selectionDragPreview_ && dragSession_ && dragSession_->drag() == drag)
                    setSelectionDragPreview(selectionDragPreview_, std::move(result));
            });
    }
    return true;
}

void DesignEditorModel::commitSelectionTransform(const std::string& label)
{
    if (!selectionDragPreview_)
        return;
    // Cancelled before the session is read and cleared, so no report arrives for a drag that is
    // already over.
    jobs_->cancel(dragReportJobKey);
    std::optional<SelectionDragSession::Outcome> outcome;
    // The drag's transform of the objects: a move or rotation exactly; a scale transforms the
    // authored objects but resamples imported blocks, which then stay replacements.
    std::optional<AffineTransformMM> transform;
    try {
        if (dragSession_) {
            // If this throws, `outcome` stays empty: nothing is performed, the preview is dropped
            // and the committed scene is requested below.
            outcome = dragSession_->outcome();
            if (const auto& drag = dragSession_->drag()) {
                transform = plainTransform(*drag);
                const auto* scale = std::get_if<SelectionDrag::Scale>(&drag->value);
                // plainTransform covers moves and rotations. A scale has its transform computed
                // from the bounds of the selection in the committed design, and without bounds the
                // value from plainTransform stands.
                if (const auto bounds = scale ? selectionBounds(design(), selection_.objectIDs) : std::nullopt)
                    transform = resizeTransform(scale->x, scale->y, scale->pivot, *bounds);
            }
        }
    } catch (const std::exception& error) {
        setError(editor::describe(error));
    }
    dragSession_.reset();
    setSelectionDragPreview(std::nullopt, std::nullopt);
    // Read before perform so that the comparison below can tell whether the edit went through. An
    // unchanged revision covers a refused edit, an empty command list and a failed outcome alike.
    const auto revision = recoveryRevision_;
    std::vector<UnderlaySuggestion> suggestions;
    if (outcome) {
        if (outcome->report)
            suggestions = outcome->report->underlaySuggestions;
        // The outcome is a whole design, so it is narrowed to the selected objects before being
        // compared with the committed ones.
        std::vector<DesignObject> changed;
        for (const auto& object : outcome->design.objects)
            if (selection_.objectIDs.contains(object.id()))
                changed.push_back(object);
        // An object that is exactly the transform of its committed version is stored as that
        // transform, so a dragged imported block keeps no copies of its records in the history.
        auto commands = transformReplacements(design(), changed, transform);
        if (!commands.empty())
            perform(DesignCommand::Batch{std::move(commands)}, label);
    }
    // With no edit made, the screen still shows the drag, so the committed scene is asked for
    // here. Underlay suggestions are offered only when the resize was really stored.
    if (recoveryRevision_ == revision)
        requestScene(design(), false);
    else
        setPendingUnderlaySuggestions(std::move(suggestions));
}

// Undoes what previewSelectionTransform set up without performing anything. The design itself was
// not changed by the drag, so requesting its scene is enough.
void DesignEditorModel::cancelSelectionTransform()
{
    if (!selectionDragPreview_)
        return;
    jobs_->cancel(dragReportJobKey);
    dragSession_.reset();
    setSelectionDragPreview(std::nullopt, std::nullopt);
    requestScene(design(), false);
}

bool DesignEditorModel::transformObjects(const std::set<Uuid>& ids, const AffineTransformMM& transform,
                                         const std::string& label)
{
    if (isReadOnly_ || ids.empty())
        return false;
    // Each object's step is the transform itself, so a moved imported block keeps no copies of
    // its records in the history.
    std::vector<DesignCommand> commands;
    try {
        commands = transformCommands(design(), ids, transform);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    // No commands means there is nothing to change, which counts as success and leaves the history
    // alone.
    if (commands.empty())
        return true;
    perform(DesignCommand::Batch{std::move(commands)}, label);
    return !lastError_;
}

bool DesignEditorModel::nudgeSelection(double dx, double dy)
{
    // NaN, infinite and zero moves are refused before a step is made. A move along one axis, such
    // as 0 and 0.5, passes.
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return false;
    AffineTransformMM translation;
    translation.tx = dx;
    translation.ty = dy;
    return transformObjects(selection_.objectIDs, translation, "Nudge");
}

void DesignEditorModel::insertOrDeleteNode(const GeometryNode::ID& node, bool insert)
{
    // Insert and delete differ only in the function passed on. The guards, the trial generation
    // and the history step are shared with shapeNode through editSelectedNode.
    editSelectedNode(
        node,
        [insert](const DesignObject& object, const GeometryNode& found) {
            return insert ? insertingNode(object, found) : deletingNode(object, found);
        },
        insert ? "Insert Node" : "Delete Node");
}

void DesignEditorModel::shapeNode(const GeometryNode::ID& node, bool smooth)
{
    editSelectedNode(
        node,
        [smooth](const DesignObject& object, const GeometryNode& found) { return shapingNode(object, found, smooth); },
        smooth ? "Smooth Anchor" : "Corner Anchor");
}

void DesignEditorModel::editSelectedNode(
    const GeometryNode::ID& node, const std::function<DesignObject(const DesignObject&, const GeometryNode&)>& edit,
    const std::string& label)
{
    // Ends a running preview first, so the node is looked up and edited on the committed object.
    rebuildScene();
    if (isReadOnly_ || !selection_.primaryID || node.objectID != *selection_.primaryID)
        return;
    const auto object = selectedObject();
    if (!object)
        return;
    std::optional<DesignObject> edited;
    try {
        edited = edit(*object, findNode(*object, node));
        // An edit without effect, such as smoothing an anchor that is already smooth, returns
        // before generation and adds no history step.
        if (*edited == *object)
            return;
        // The edited object must generate before it is stored. A throw here, from the edit or from
        // findNode leaves the design unchanged.
        editor::generateObject(*edited);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    perform(DesignCommand::ReplaceObject{edited->id(), *edited}, label);
}

} // namespace qm
