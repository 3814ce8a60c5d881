/*
 * Turns the transform form's numbers into one affine map about the centre of the checked objects
 * and commits it as a single batch. The set of ids starts as the editor's selection and then
 * belongs to this model, so checking rows does not touch the editor. Setters emit changed() only
 * for a real change, and the rows, size and checks are worked out from the live design when asked.
 * apply() repeats the canApply() test itself and leaves the outcome in error_.
 */
#include "App/Sheets/Objects/ObjectTransformModel.h"

#include <cmath>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/ResizeOperations.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Foundation/Text.h"

namespace qm {

ObjectTransformModel::ObjectTransformModel(DesignEditorModel* editor, QObject* parent)
    : QObject(parent), editor_(editor), ids_(editor ? editor->selectedObjectIDs() : std::set<Uuid>{})
{
}

AffineTransformMM ObjectTransformModel::transformOf(const Values& v, const FBounds& b)
{
    const FPoint centre{(b.minX + b.maxX) * 0.5, (b.minY + b.maxY) * 0.5};
    // Percent becomes a factor and mirroring its sign: 50 with mirrorX gives -0.5. The centre is
    // the middle of the bounds, so minX 10 and maxX 30 give 20.
    const double sx = v.scaleX / 100 * (v.mirrorX ? -1 : 1);
    const double sy = v.scaleY / 100 * (v.mirrorY ? -1 : 1);
    return transformAround(centre, FPoint{v.moveX, v.moveY}, v.rotation, sx, sy, v.skewX, v.skewY);
}

void ObjectTransformModel::setValues(const Values& values)
{
    if (values == values_)
        return;
    values_ = values;
    emit changed();
}

void ObjectTransformModel::setChecked(const Uuid& id, bool checked)
{
    // insert and erase report whether the set really changed, so checking a checked row sends no
    // signal.
    const bool changedSet = checked ? ids_.insert(id).second : ids_.erase(id) > 0;
    if (changedSet)
        emit changed();
}

void ObjectTransformModel::selectAllUnlocked()
{
    if (!editor_)
        return;
    auto ids = visibleUnlockedIDs(editor_->design());
    if (ids == ids_)
        return;
    // Replaces the set rather than adding to it, so ids outside the new set lose their check.
    ids_ = std::move(ids);
    emit changed();
}

void ObjectTransformModel::setDensityAcknowledged(bool on)
{
    if (on == densityAcknowledged_)
        return;
    densityAcknowledged_ = on;
    emit changed();
}

std::vector<ObjectTransformModel::Row> ObjectTransformModel::rows() const
{
    return editor_ ? objectChecklistRows(editor_->design(), ids_) : std::vector<Row>{};
}

std::string ObjectTransformModel::countText() const
{
    return formatInteger(static_cast<std::int64_t>(ids_.size())) + " selected";
}

std::optional<FBounds> ObjectTransformModel::bounds() const
{
    if (!editor_ || ids_.empty())
        return std::nullopt;
    return selectionBounds(editor_->design(), ids_);
}

std::optional<std::string> ObjectTransformModel::sizeLine() const
{
    // The selection's size as it sews, as the resize sheet and the design-size readout give it.
    const auto b = editor_ && !ids_.empty()
                       ? resizeOperations::sewnBounds(editor_->design(), editor_->scene().get(), ids_)
                       : std::nullopt;
    if (!b)
        return std::nullopt;
    // Measures the sewn bounds, which are computed separately from the bounds() that apply()
    // centres on. Edges at 10 and 52.5 give 42.5.
    return "Selection: " + formatFixed(b->maxX - b->minX, 1) + " × " + formatFixed(b->maxY - b->minY, 1) + " mm";
}

bool ObjectTransformModel::canApply() const
{
    const auto& v = values_;
    // Checked first because the comparisons below would let a NaN or infinite scale through.
    for (const double value : {v.moveX, v.moveY, v.rotation, v.scaleX, v.scaleY, v.skewX, v.skewY})
        if (!std::isfinite(value))
            return false;
    // A zero scale would flatten the objects to a line, and a skew nearing 90 degrees stretches
    // without limit, so it must stay under 85 either way.
    return !ids_.empty() && bounds() && v.scaleX != 0 && v.scaleY != 0 && std::fabs(v.skewX) < 85 &&
           std::fabs(v.skewY) < 85;
}

bool ObjectTransformModel::needsDensityAcknowledgement() const
{
    const auto& v = values_;
    // Moving, rotating and mirroring keep stitch distances, so they ask for nothing; fabs lets a
    // scale of -100 count as unchanged too.
    if (std::fabs(v.scaleX) == 100 && std::fabs(v.scaleY) == 100 && v.skewX == 0 && v.skewY == 0)
        return false;
    if (!editor_)
        return false;
    for (const auto& object : editor_->design().objects)
        if (ids_.count(object.id()) && object.kind() == DesignObject::Kind::importedStitches)
            return true;
    return false;
}

bool ObjectTransformModel::apply()
{
    if (!editor_ || !canApply())
        return false;
    const auto b = bounds();
    if (!b)
        return false;
    const auto transform = transformOf(values_, *b);
    EditOutcome outcome;
    try {
        auto commands = transformCommands(editor_->design(), ids_, transform);
        // Nothing to change counts as success: the old error is cleared and commit is not called.
        if (commands.empty()) {
            error_.reset();
            emit changed();
            return true;
        }
        outcome = EditOutcome::perform(DesignCommand::Batch{std::move(commands)});
    } catch (const std::exception& failure) {
        // An exception becomes a refused outcome, so it takes the same way through commit as other
        // refusals.
        outcome = EditOutcome::refused(editor::describe(failure));
    }
    // A refusal names its own reason (a read-only document gets the read-only sentence, a
    // locked object its transform error) rather than an error an earlier operation left in the
    // editor; the generic sentence is only for a refusal that gives none.
    auto refusal = objectOperations::commit(*editor_, editor_->revision(), undoLabel, std::move(outcome),
                                            fallbackRefusal);
    if (refusal && refusal->empty())
        refusal = fallbackRefusal;
    // Empty after a success, which clears an earlier error.
    error_ = refusal;
    emit changed();
    return !refusal;
}

void ObjectTransformModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::transform, false);
}

} // namespace qm

#include "moc_ObjectTransformModel.cpp"
