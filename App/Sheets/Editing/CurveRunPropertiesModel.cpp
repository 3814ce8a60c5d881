/*
 * Edits a private copy of one run object and hands it to the editor only on request. The
 * constructor keeps two copies: the draft takes each edit, while the original stays untouched as
 * the baseline that apply() and breakHere() pass along. Curve edits look their node up in the
 * current draft and replace the draft whole, and parameter edits change its run in place. Views
 * are expected to reread rows() and the getters after changed().
 */
#include "App/Sheets/Editing/CurveRunPropertiesModel.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectOperations.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Editing/CurveEditing.h"

namespace qm {

namespace {

// Searches the object's current node list, because an edit may have removed the node an ID was
// taken from; the result is then empty. Nodes come back by value, so they survive the draft being
// replaced.
std::optional<GeometryNode> curveDraftNode(const DesignObject& object, const GeometryNode::ID& id)
{
    for (const auto& node : geometryNodes(object))
        if (node.id == id)
            return node;
    return std::nullopt;
}

// Dry run: only whether the edit throws matters, and its result is dropped. Exceptions not derived
// from std::exception pass through to the caller.
template <class Edit>
bool curveEditSucceeds(Edit&& edit)
{
    try {
        edit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// The argument is copied into original_ and only then moved into draft_. Members initialise in
// declaration order, so original_ must stay declared before draft_ or it would copy a moved-from
// object.
CurveRunPropertiesModel::CurveRunPropertiesModel(DesignEditorModel* editor, DesignObject original, QObject* parent)
    : QObject(parent), editor_(editor), original_(original), draft_(std::move(original)),
      openedRevision_(editor ? editor->revision() : 0)
{
}

DesignEditorModel* CurveRunPropertiesModel::editor() const
{
    return editor_;
}

std::vector<CurveRunPropertiesModel::NodeRow> CurveRunPropertiesModel::rows() const
{
    std::vector<NodeRow> rows;
    for (const auto& node : geometryNodes(draft_)) {
        NodeRow row{node, nodeDisplayName(node.id)};
        const bool onCurve = node.id.path.kind == GeometryNode::Path::Kind::curve;
        // The path kind is tested too, since index 0 or 3 on another kind of path is no anchor
        // here. On the curve, index 0 gives anchor and split, index 3 anchor only, and 1 or 2
        // neither, so their menu flags stay false.
        row.anchor = onCurve && (node.index() == 0 || node.index() == 3);
        row.split = onCurve && node.index() == 0;
        if (row.anchor) {
            // The real edits run on the draft as trials, so these flags agree with what
            // shapeAnchor(id, true) and deleteAnchor(id) would do. The cost is two trial edits per
            // anchor on each call.
            row.canSmooth = curveEditSucceeds([&] { shapingNode(draft_, node, true); });
            row.canDelete = curveEditSucceeds([&] { deletingNode(draft_, node); });
            row.canBreak = canBreakCurve(draft_, node);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool CurveRunPropertiesModel::closed() const
{
    const auto* run = draft_.as<RunObject>();
    return run && run->curve && run->curve->closed();
}

bool CurveRunPropertiesModel::tieLengthShown() const
{
    const auto* run = draft_.as<RunObject>();
    return run && (run->parameters.tieIn || run->parameters.tieOff);
}

// Looks at the draft's lock flag only; apply() also checks the object as it stands in the design.
bool CurveRunPropertiesModel::canApply() const
{
    return editor_ && !editor_->isReadOnly() && !draft_.base().locked;
}

void CurveRunPropertiesModel::reshape(
    const std::function<DesignObject(const DesignObject&, const GeometryNode&)>& edit, const GeometryNode::ID& id)
{
    try {
        const auto node = curveDraftNode(draft_, id);
        // Thrown into the handler below, so an outdated ID is reported through failure_ like a
        // refused edit.
        if (!node)
            throw GeometryNodeError(GeometryNodeError::Case::invalidNode);
        // Assignment happens only once edit has returned, so a throw leaves the previous draft
        // whole.
        draft_ = edit(draft_, *node);
        failure_.reset();
    } catch (const std::exception& error) {
        failure_ = editor::describe(error);
    }
    emit changed();
}

void CurveRunPropertiesModel::moveNode(const GeometryNode::ID& node, FPoint to)
{
    reshape([to](const DesignObject& o, const GeometryNode& n) { return movingNode(o, n, to); }, node);
}

void CurveRunPropertiesModel::splitSegment(const GeometryNode::ID& node)
{
    reshape([](const DesignObject& o, const GeometryNode& n) { return insertingNode(o, n); }, node);
}

void CurveRunPropertiesModel::shapeAnchor(const GeometryNode::ID& node, bool smooth)
{
    reshape([smooth](const DesignObject& o, const GeometryNode& n) { return shapingNode(o, n, smooth); }, node);
}

void CurveRunPropertiesModel::deleteAnchor(const GeometryNode::ID& node)
{
    reshape([](const DesignObject& o, const GeometryNode& n) { return deletingNode(o, n); }, node);
}

void CurveRunPropertiesModel::setClosed(bool closed)
{
    const auto* run = draft_.as<RunObject>();
    if (!run || !run->curve)
        return;
    try {
        // Same ID and segments, only the closed flag differs. Building a separate path first means
        // a throw cannot disturb the draft's curve.
        BezierPath curve(run->curve->id(), run->curve->segments(), closed);
        draft_.as<RunObject>()->curve = std::move(curve);
        failure_.reset();
    } catch (const std::exception& error) {
        failure_ = editor::describe(error);
    }
    emit changed();
}

void CurveRunPropertiesModel::editRun(const std::function<void(RunObject&)>& change)
{
    // If the draft is not a run, the change is never called and no signal goes out.
    if (auto* run = draft_.as<RunObject>()) {
        change(*run);
        emit changed();
    }
}

void CurveRunPropertiesModel::setName(std::string name)
{
    draft_.modifyBase([&](ObjectBase& base) { base.name = std::move(name); });
    emit changed();
}

void CurveRunPropertiesModel::setStitchLength(double mm)
{
    editRun([mm](RunObject& run) { run.parameters.stitchLength = mm; });
}

void CurveRunPropertiesModel::setPasses(std::int64_t passes)
{
    editRun([passes](RunObject& run) { run.parameters.passes = passes; });
}

void CurveRunPropertiesModel::setTieIn(bool on)
{
    editRun([on](RunObject& run) { run.parameters.tieIn = on; });
}

void CurveRunPropertiesModel::setTieOff(bool on)
{
    editRun([on](RunObject& run) { run.parameters.tieOff = on; });
}

void CurveRunPropertiesModel::setTieLength(double mm)
{
    editRun([mm](RunObject& run) { run.parameters.tieLength = mm; });
}

bool CurveRunPropertiesModel::apply()
{
    if (!editor_)
        return false;
    std::optional<std::string> refusal;
    // Fetched afresh because the object may have been locked since the sheet opened. If it no
    // longer exists, the lock test is skipped and the commit decides. That commit gets the
    // editor's current revision, not openedRevision_, so an unrelated edit does not by itself make
    // it stale.
    const auto current = editor_->design().object(original_.id());
    if (editor_->isReadOnly() || (current && current->base().locked) || draft_.base().locked) {
        // A refusal without a sentence of its own: an error the editor still holds is shown
        // rather than the general line.
        refusal = editor_->lastError().value_or(lockedOrReadOnly);
    } else {
        // The run as the sheet opened it is what the edit replaces; a change made elsewhere in
        // the meantime is refused, never overwritten.
        refusal = objectOperations::commit(*editor_, editor_->revision(), undoLabel,
                                           objectOperations::changeObject(editor_->design(), draft_, original_),
                                           objectOperations::objectChangedRefusal);
    }
    failure_ = refusal;
    emit changed();
    return !refusal;
}

bool CurveRunPropertiesModel::breakHere(const GeometryNode::ID& node)
{
    if (!editor_)
        return false;
    using namespace editingOperations;
    // Passes the draft rather than the design's object, so pending edits go into the same step as
    // the break; original_ goes along as the baseline.
    const bool done =
        perform(*editor_, editor_->revision(), breakCurveLabel,
                breakCurve(editor_->design(), draft_, node, original_, editor_->selectedObjectID()), breakCurveStale,
                original_.id());
    failure_ = done ? std::nullopt : editor_->lastError();
    emit changed();
    return done;
}

// Only hides the sheet: nothing is committed, and a successful apply() does not call it.
void CurveRunPropertiesModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::objectProperties, false);
}

} // namespace qm

#include "moc_CurveRunPropertiesModel.cpp"
