/*
 * Builds each reshaping edit as a value: it finds the objects in the design, checks that they are
 * still what the caller saw, runs the geometry and generates the resulting objects as a test, then
 * returns a command or a refusal. The design is read but not changed along the way; the change
 * happens when perform commits the outcome. Booleans, offsets and both knife cuts share one route
 * from pieces to command, while the appliqué edits leave their final step to
 * objectOperations::changeObject.
 */
#include "App/Editor/EditingOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/CurveEditing.h"
#include "Engine/Editing/FillGeometryEditing.h"

namespace qm::editingOperations {

namespace {

// The pieces that replace the fill at `index`, each proven to sew, or the failure sentence.
EditOutcome fillPiecesOutcome(const Uuid& fillID, std::size_t index, const std::function<std::vector<DesignObject>()>& pieces,
                       const std::optional<Uuid>& removed, std::string_view prefix, std::string_view suffix)
{
    std::vector<DesignObject> results;
    try {
        results = pieces();
        // Generated for its exceptions alone, the result being dropped: one piece that cannot be
        // generated refuses the whole edit.
        for (const auto& piece : results)
            editor::generateObject(piece);
    } catch (const std::exception& error) {
        return EditOutcome::refused(std::string(prefix) + editor::describeTrimmed(error) + std::string(suffix));
    }
    // Without this check an empty result would go on to the batch with no piece to take the fill's
    // place.
    if (results.empty())
        return EditOutcome::refused(std::string(prefix) + "The result is empty" + std::string(suffix));
    // The pieces are placed by the fill's index in the unchanged design, so the other fill is
    // removed last and by id. Removing a neighbour at 2 first would shift the fill from 3 to 2 and
    // make the index wrong.
    DesignCommand::Batch batch = editor::replacedInPlace(fillID, index, results);
    if (removed)
        batch.commands.emplace_back(DesignCommand::Remove{*removed});
    return EditOutcome::perform(std::move(batch));
}

// Null stands for a missing object as well as for one that is not a fill, so callers need a single
// check. The pointer leads into the design's own list and lasts as long as that list is unchanged.
const FillObject* fillObjectAt(const Design& design, const std::optional<std::size_t>& index)
{
    return index ? design.objects[*index].as<FillObject>() : nullptr;
}

// The line cut and the stroke cut differ just in the knife call, the stale sentence and the hint
// put after a failure.
EditOutcome cutOutcome(const Design& design, const Uuid& fillID, std::string_view stale, std::string_view suffix,
                const std::function<std::vector<DesignObject>(const FillObject&)>& knife)
{
    const auto index = design.indexOf(fillID);
    const FillObject* fill = fillObjectAt(design, index);
    if (!fill)
        return EditOutcome::refused(stale);
    const FillObject source = *fill;
    return fillPiecesOutcome(fillID, *index, [&] { return knife(source); }, std::nullopt, "Could not cut fill: ", suffix);
}

} // namespace

EditOutcome breakCurve(const Design& design, const DesignObject& draft, const GeometryNode::ID& node,
                       const DesignObject& original, const std::optional<Uuid>& selectedID)
{
    const auto index = design.indexOf(original.id());
    if (draft.id() != original.id() || selectedID != original.id() || !index ||
        !(design.objects[*index] == original))
        return EditOutcome::refused(breakCurveStale);
    if (original.base().locked)
        return EditOutcome::refused(breakCurveLocked);
    DesignObject object = draft;
    // The draft's provenance is overwritten with the original's, so both halves are made from an
    // object with the recorded origin, whatever the draft carried.
    object.modifyBase([&](ObjectBase& base) { base.provenance = original.base().provenance; });
    try {
        // The node is looked up by id among the draft's own nodes, so the break uses its position
        // in the draft. An id no longer there throws and becomes a refusal below.
        std::optional<GeometryNode> found;
        for (const auto& candidate : geometryNodes(object))
            if (candidate.id == node)
                found = candidate;
        if (!found)
            throw GeometryNodeError(GeometryNodeError::Case::invalidNode);
        auto [left, right] = breakingCurve(object, *found, Uuid::random(), Uuid::random());
        editor::generateObject(left);
        editor::generateObject(right);
        // The left part replaces the original and the right part is inserted one place later: a
        // curve at 4 becomes curves at 4 and 5, in one undo step.
        return EditOutcome::perform(DesignCommand::Batch{
            {DesignCommand::ReplaceObject{original.id(), std::move(left)},
             DesignCommand::Insert{std::move(right), static_cast<std::int64_t>(*index) + 1}}});
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
}

EditOutcome joinCurves(const Design& design, const Uuid& firstID, const Uuid& secondID, BezierEndpoint endpoint,
                       BezierEndpoint otherEndpoint, const BezierJoinPolicy& policy)
{
    const auto first = design.indexOf(firstID);
    const auto second = design.indexOf(secondID);
    // Either curve may come first in the sewing order: 2 with 3 and 3 with 2 both pass. Adding 1
    // instead of subtracting keeps the unsigned index from wrapping at 0.
    if (!first || !second || !(*first + 1 == *second || *second + 1 == *first))
        return EditOutcome::refused(joinCurvesStale);
    try {
        DesignObject joined =
            joiningCurve(design.objects[*first], design.objects[*second], endpoint, otherEndpoint, policy);
        editor::generateObject(joined);
        return EditOutcome::perform(DesignCommand::Batch{
            {DesignCommand::ReplaceObject{firstID, std::move(joined)}, DesignCommand::Remove{secondID}}});
    } catch (const std::exception& error) {
        return EditOutcome::refused("Could not join these curves: " + editor::describe(error));
    }
}

EditOutcome applyFillGeometry(const Design& design, PolygonGeometry::Operation operation, const Uuid& fillID,
                              const std::optional<Uuid>& otherID, double offsetMM, PolygonGeometry::Join join)
{
    const auto index = design.indexOf(fillID);
    const FillObject* fill = fillObjectAt(design, index);
    if (!fill)
        return EditOutcome::refused(fillGeometryStale);
    // Stays empty when no other fill is named, as for an offset.
    std::optional<FillObject> second;
    if (otherID) {
        const auto otherIndex = design.indexOf(*otherID);
        const FillObject* otherFill = fillObjectAt(design, otherIndex);
        // Adjacent means directly before or after: for a fill at 3 the other must be at 2 or 4. A
        // fill paired with itself fails this test.
        const bool adjacent = otherIndex && (*otherIndex + 1 == *index || *index + 1 == *otherIndex);
        if (!otherFill || !adjacent)
            return EditOutcome::refused(adjacentFillRefusal);
        second = *otherFill;
    }
    const FillObject source = *fill;
    // The other fill's id goes along as the object to remove, so it disappears in the same step
    // that brings in the pieces, and stays if the operation is refused.
    return fillPiecesOutcome(
        fillID, *index, [&] { return FillGeometryEditing::apply(operation, source, second, offsetMM, join); },
        otherID, "Could not apply fill geometry: ", ". Empty results leave source objects unchanged.");
}

EditOutcome cutFill(const Design& design, const Uuid& fillID, FPoint from, FPoint to)
{
    return cutOutcome(design, fillID, fillGeometryStale, ". Choose a line crossing the filled area.",
               [&](const FillObject& fill) { return FillGeometryEditing::knife(fill, from, to); });
}

EditOutcome cutFill(const Design& design, const Uuid& fillID, const Polyline& stroke)
{
    return cutOutcome(design, fillID, strokeCutStale, ". Draw a stroke that crosses the filled area.",
               [&](const FillObject& fill) { return FillGeometryEditing::knife(fill, stroke); });
}

EditOutcome convertFillToApplique(const Design& design, const DesignObject& fillObject)
{
    const auto current = design.object(fillObject.id());
    const auto* fill = fillObject.as<FillObject>();
    if (!current || !(*current == fillObject) || !fill)
        return EditOutcome::refused(objectOperations::objectChangedRefusal);
    // The base is taken over whole, so the appliqué keeps the fill's id. The decision trail may be
    // absent; entries it already has are kept and the new one goes after them.
    ObjectBase base = fill->base;
    auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
    trail.emplace_back("Appliqué source", "Converted from an editable fill outline and holes. Source provenance is "
                                          "unchanged; machine-derived geometry remains blocked from cutter export.");
    base.decisionTrail = std::move(trail);
    AppliqueObject applique(std::move(base), fill->outline, fill->holes, AppliqueParameters{});
    return objectOperations::changeObject(design, DesignObject(std::move(applique)), fillObject);
}

EditOutcome applyAppliqueChange(const Design& design, const AppliqueObject& edited, const AppliqueObject& original)
{
    const auto current = design.object(original.base.id);
    const auto* applique = current ? current->as<AppliqueObject>() : nullptr;
    // The ids must match, the design must still hold an appliqué under that id, and it must equal
    // the original, or the edit would overwrite a change made in between.
    if (edited.base.id != original.base.id || !applique || !(*applique == original))
        return EditOutcome::refused(appliqueChanged);
    return objectOperations::changeObject(design, DesignObject(edited), *current);
}

bool perform(DesignEditorModel& editor, std::uint64_t revision, std::string_view label, EditOutcome outcome,
             std::string_view staleRefusal, const std::optional<Uuid>& select)
{
    // Comes before the read-only check, so a preview is dropped even when the edit is then
    // refused.
    editor.rebuildScene();
    if (editor.isReadOnly()) {
        editor.setError(std::string(staleRefusal));
        return false;
    }
    auto refusal =
        objectOperations::commit(editor, revision, std::string(label), std::move(outcome), staleRefusal);
    if (refusal) {
        editor.setError(std::move(*refusal));
        return false;
    }
    // Reached after a successful commit, when an object created by the edit can be found. The
    // stitch index is cleared because it was counted in the stitches from before the edit.
    if (select) {
        editor.setSelectedObjectID(*select);
        editor.setSelectedStitchIndex(std::nullopt);
    }
    return true;
}

} // namespace qm::editingOperations
