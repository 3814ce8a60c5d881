/*
 * Applies a knife cut, a boundary offset or a boolean to the fill that was selected when the model
 * was built. The design, its revision and the selected ID are captured once in the constructor.
 * Candidates and availability are judged on that snapshot, while apply() works on the live design
 * and therefore first checks that the two still match.
 */
#include "App/Sheets/Editing/FillGeometryModel.h"

#include <cmath>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "App/Sessions/EditorScreenModel.h"

namespace qm {

// The ID is fixed here, so selecting another object later does not redirect the sheet.
FillGeometryModel::FillGeometryModel(DesignEditorModel* editor, QObject* parent)
    : QObject(parent), editor_(editor), snapshot_(editor ? editor->design() : Design{}),
      openedRevision_(editor ? editor->revision() : 0), firstID_(editor ? editor->selectedObjectID() : std::nullopt)
{
}

DesignEditorModel* FillGeometryModel::editor() const
{
    return editor_;
}

const std::vector<std::pair<std::string, PolygonGeometry::Operation>>& FillGeometryModel::operations()
{
    using Op = PolygonGeometry::Operation;
    static const std::vector<std::pair<std::string, Op>> list = {{"Offset boundary", Op::offset},
                                                                 {"Union / weld", Op::union_},
                                                                 {"Subtract other fill", Op::difference},
                                                                 {"Intersection", Op::intersection},
                                                                 {"Exclude overlap", Op::xor_}};
    return list;
}

void FillGeometryModel::setValues(const Values& values)
{
    // Equal values send no signal, which keeps a view that writes back what it reads from looping.
    if (values == values_)
        return;
    values_ = values;
    emit changed();
}

std::vector<FillGeometryModel::Candidate> FillGeometryModel::adjacentFills() const
{
    std::vector<Candidate> list;
    const auto index = firstID_ ? snapshot_.indexOf(*firstID_) : std::nullopt;
    const auto* selected = index ? snapshot_.objects[*index].as<FillObject>() : nullptr;
    if (!selected)
        return list;
    // Signed arithmetic lets the position before index 0 be -1 and fail the range test instead of
    // wrapping round. With three objects and index 0 selected, -1 is skipped and only 1 is
    // examined.
    for (const std::int64_t neighbour : {std::int64_t(*index) - 1, std::int64_t(*index) + 1}) {
        if (neighbour < 0 || neighbour >= std::int64_t(snapshot_.objects.size()))
            continue;
        const auto* fill = snapshot_.objects[std::size_t(neighbour)].as<FillObject>();
        if (!fill || !fill->base.visible || fill->base.locked || fill->base.colorIndex != selected->base.colorIndex ||
            !(fill->parameters == selected->parameters))
            continue;
        list.push_back({fill->base.id, fill->base.name});
    }
    return list;
}

bool FillGeometryModel::designChanged() const
{
    // The revision is compared first to avoid a full design comparison in the usual case. A new
    // revision whose design equals the snapshot, as after a change that was reversed, does not
    // count as changed.
    return editor_ && editor_->revision() != openedRevision_ && !(editor_->design() == snapshot_);
}

std::optional<std::string> FillGeometryModel::unavailableReason() const
{
    const auto object = firstID_ ? snapshot_.object(*firstID_) : std::nullopt;
    if (!object || object->kind() != DesignObjectKind::fill)
        return std::string(notAFillText);
    return std::nullopt;
}

bool FillGeometryModel::canApply() const
{
    const auto& v = values_;
    if (!editor_ || !firstID_ || unavailableReason() || editor_->isReadOnly() || designChanged())
        return false;
    // Only booleans need a second fill; a knife cut or an offset works on the first alone.
    if (!v.knife && v.operation != PolygonGeometry::Operation::offset && !v.secondID)
        return false;
    // Both ends are allowed, so -1000 and 1000 pass, while NaN and infinities are refused.
    return std::isfinite(v.offsetMM) && std::fabs(v.offsetMM) <= maxOffsetMM;
}

bool FillGeometryModel::apply()
{
    if (!editor_ || !firstID_)
        return false;
    using namespace editingOperations;
    const auto& v = values_;
    bool done = false;
    if (designChanged()) {
        // Stored in the editor so that this refusal is read back through lastError() below, like a
        // failed operation.
        editor_->setError(std::string(fillGeometryStale));
    } else if (v.knife) {
        done = perform(*editor_, editor_->revision(), knifeFillLabel,
                       cutFill(editor_->design(), *firstID_, FPoint{v.startX, v.startY}, FPoint{v.endX, v.endY}),
                       fillGeometryStale, firstID_);
    } else {
        // A second fill left over from an earlier boolean choice is dropped for an offset.
        const auto other = v.operation == PolygonGeometry::Operation::offset ? std::nullopt : v.secondID;
        done = perform(*editor_, editor_->revision(), fillGeometryLabel,
                       applyFillGeometry(editor_->design(), v.operation, *firstID_, other, v.offsetMM, v.join),
                       fillGeometryStale, firstID_);
    }
    if (!done)
        error_ = editor_->lastError();
    emit changed();
    return done;
}

void FillGeometryModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::polygonEditing, false);
}

} // namespace qm

#include "moc_FillGeometryModel.cpp"
