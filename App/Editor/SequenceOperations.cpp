/*
 * Edits the sewing order, the records of imported blocks, object visibility and the design's tie
 * and travel settings. Most operations run an edit on a copy of the design, turn the result into
 * an EditOutcome and commit it at the caller's revision with its own undo label. The helpers
 * differ in reach: editedObject brings back one object, editedObjectList the whole list, and
 * metadataChange the metadata alone. An outcome refused with an empty sentence stands for nothing
 * to do.
 */
#include "App/Editor/SequenceOperations.h"

#include <algorithm>
#include <utility>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Document/ImportedStitchEditing.h"
#include "Engine/Generation/SatinSplitPaths.h"

namespace qm::sequenceOperations {

namespace {

// The result tells callers whether the step went through, so that they change the selection after
// a success and not after a refusal.
bool commitOutcome(DesignEditorModel& editor, std::uint64_t revision, const std::string& label, EditOutcome outcome)
{
    return objectOperations::commitReporting(editor, revision, label, std::move(outcome), staleRefusal);
}

// The object `id` as `edit` leaves it on a copy of the design, in place of the design's.
EditOutcome editedObject(const Design& design, const Uuid& id, const std::function<void(Design&)>& edit)
{
    Design copy = design;
    try {
        edit(copy);
    } catch (const std::exception& failure) {
        return EditOutcome::refused(editor::describe(failure));
    }
    // One object is taken from the copy, and anything else the edit changed is lost with it. An
    // edit passed here must therefore confine itself to `id`; edits that add, remove or reorder
    // objects go through editedObjectList.
    auto object = copy.object(id);
    if (!object)
        return EditOutcome::refused("object vanished");
    return EditOutcome::perform(DesignCommand::ReplaceObject{id, std::move(*object)});
}

// The run and the satin of a selection of exactly one visible, unlocked run and one visible,
// unlocked satin.
std::optional<std::pair<const RunObject*, const SatinObject*>> splitPair(const Design& design,
                                                                         const std::set<Uuid>& selection)
{
    if (selection.size() != 2)
        return std::nullopt;
    // Both pointers lead into design.objects, so the returned pair is valid just as long as the
    // design stays unchanged.
    const RunObject* run = nullptr;
    const SatinObject* satin = nullptr;
    for (const auto& id : selection) {
        const auto index = design.indexOf(id);
        if (!index)
            return std::nullopt;
        const auto& object = design.objects[*index];
        if (!object.base().visible || object.base().locked)
            return std::nullopt;
        // The selection may name the two in either order. A second run fails the first test
        // because `run` is taken, fails the second because it is no satin, and so ends in the
        // refusal; two satins end there likewise.
        if (const auto* found = object.as<RunObject>(); found && !run)
            run = found;
        else if (const auto* other = object.as<SatinObject>(); other && !satin)
            satin = other;
        else
            return std::nullopt;
    }
    return std::pair{run, satin};
}

EditOutcome metadataChange(const Design& design, const std::function<bool(DesignMetadata&)>& change)
{
    // The callback edits a copy and returns false when the value is already in force, which avoids
    // an undo step without effect.
    DesignMetadata metadata = design.metadata;
    if (!change(metadata))
        return EditOutcome::refused("");
    return EditOutcome::perform(DesignCommand::SetMetadata{std::move(metadata)});
}

} // namespace

EditOutcome editedObjectList(const Design& design, const std::function<void(Design&)>& edit)
{
    Design edited = design;
    try {
        edit(edited);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    // The list is replaced as a whole, which covers reordering, merging and splitting alike, even
    // when the number of objects changes. Removals come first so that no id is present twice while
    // the new list goes in: turning A, B into B, A gives two removals, then B inserted at 0 and A
    // at 1.
    DesignCommand::Batch batch;
    for (const auto& object : design.objects)
        batch.commands.emplace_back(DesignCommand::Remove{object.id()});
    std::int64_t at = 0;
    for (const auto& object : edited.objects)
        batch.commands.emplace_back(DesignCommand::Insert{object, at++});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

EditOutcome movedObject(const Design& design, const Uuid& id, std::int64_t offset)
{
    const auto index = design.indexOf(id);
    if (!index)
        return EditOutcome::refused("");
    const auto last = static_cast<std::int64_t>(design.objects.size()) - 1;
    // Signed arithmetic lets a negative offset move towards the start, and the clamp stops at the
    // ends: with four objects, index 2 and offset 5 give 7, clamped to 3.
    const auto target = std::clamp(static_cast<std::int64_t>(*index) + offset, std::int64_t{0}, last);
    // An object already at the end it is pushed towards yields no command.
    if (target == static_cast<std::int64_t>(*index))
        return EditOutcome::refused("");
    return EditOutcome::perform(DesignCommand::Move{id, target});
}

EditOutcome runAsSatinSplit(const Design& design, const std::set<Uuid>& selection)
{
    const auto pair = splitPair(design, selection);
    if (!pair)
        return EditOutcome::refused("");
    const auto [run, satin] = *pair;
    try {
        SatinObject split = addingSplitPath(*satin, *run);
        // Both changes share a batch, so that one undo restores the satin and brings the run back.
        return EditOutcome::perform(DesignCommand::Batch{
            {DesignCommand::ReplaceObject{satin->base.id, std::move(split)}, DesignCommand::Remove{run->base.id}}});
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
}

void moveObject(DesignEditorModel& editor, std::uint64_t revision, const Uuid& id, std::int64_t offset)
{
    commitOutcome(editor, revision, "Reorder", movedObject(editor.design(), id, offset));
}

void regroupByColor(DesignEditorModel& editor, std::uint64_t revision, const std::string& label)
{
    commitOutcome(editor, revision, label,
                  editedObjectList(editor.design(), [](Design& design) { qm::regroupByColor(design); }));
}

void mergeSelectedWithNext(DesignEditorModel& editor, std::uint64_t revision)
{
    const auto& selected = editor.selectedObjectID();
    if (!selected)
        return;
    const auto index = editor.design().indexOf(*selected);
    // The last object has no next one to merge with.
    if (!index || *index + 1 >= editor.design().objects.size())
        return;
    // The ids are copied out of the editor before the edit. The lambda may refer to them, because
    // editedObjectList runs it before returning.
    const std::vector<Uuid> ids{*selected, editor.design().objects[*index + 1].id()};
    commitOutcome(editor, revision, "Merge Blocks",
                  editedObjectList(editor.design(), [&ids](Design& design) { mergeImported(design, ids); }));
}

void setTieMode(DesignEditorModel& editor, std::uint64_t revision, TiePolicy policy)
{
    commitOutcome(editor, revision, std::string(qm::displayName(policy)) + " Ties",
                  metadataChange(editor.design(), [&](DesignMetadata& metadata) {
                      // An unset policy counts as manual, so choosing manual on a design without a
                      // policy records no step.
                      if (metadata.tiePolicy.value_or(TiePolicy::manual) == policy)
                          return false;
                      metadata.tiePolicy = policy;
                      return true;
                  }));
}

void setHiddenTravel(DesignEditorModel& editor, std::uint64_t revision, bool hidden)
{
    commitOutcome(editor, revision, hidden ? "Hide Travel" : "Show Travel as Jumps",
                  metadataChange(editor.design(), [&](DesignMetadata& metadata) {
                      // An unset value counts as false, so asking to show travel on such a design
                      // changes nothing.
                      if (metadata.hiddenTravel.value_or(false) == hidden)
                          return false;
                      metadata.hiddenTravel = hidden;
                      return true;
                  }));
}

void setObjectVisibility(DesignEditorModel& editor, std::uint64_t revision, const Uuid& id, bool visible)
{
    // Works by the given id, whatever is selected, and commits the changed object as a single
    // replacement.
    commitOutcome(editor, revision, visible ? "Show" : "Hide", editedObject(editor.design(), id, [&](Design& design) {
                      design.update(id, [&](DesignObject& object) {
                          object.modifyBase([&](ObjectBase& base) { base.visible = visible; });
                      });
                  }));
}

void insertControlRecord(DesignEditorModel& editor, std::uint64_t revision, Stitch::Kind kind, std::int64_t before,
                         const std::string& label)
{
    if (!editor.selectedObjectID())
        return;
    const Uuid id = *editor.selectedObjectID();
    // The position is passed on as given; an exception from insertControl turns into the refusal
    // sentence in editedObject.
    commitOutcome(editor, revision, label,
                  editedObject(editor.design(), id, [&](Design& design) { insertControl(design, kind, id, before); }));
}

void toggleStitchJump(DesignEditorModel& editor, std::uint64_t revision, std::int64_t at)
{
    const auto block = editor.selectedImportedBlock();
    // The range is checked here because the record's current kind is read below, before the edit
    // itself runs.
    if (!editor.selectedObjectID() || !block || at < 0 || at >= static_cast<std::int64_t>(block->stitches().size()))
        return;
    const Uuid id = *editor.selectedObjectID();
    const bool isJump = block->stitches()[static_cast<std::size_t>(at)].kind == Stitch::Kind::jump;
    // A jump becomes a stitch, and a record of any other kind becomes a jump.
    const auto kind = isJump ? Stitch::Kind::stitch : Stitch::Kind::jump;
    commitOutcome(editor, revision, isJump ? "Make Stitch" : "Make Jump",
                  editedObject(editor.design(), id, [&](Design& design) { setStitchKind(design, kind, id, at); }));
}

void removeStitchRecord(DesignEditorModel& editor, std::uint64_t revision, std::int64_t at)
{
    if (!editor.selectedObjectID())
        return;
    const Uuid id = *editor.selectedObjectID();
    commitOutcome(editor, revision, "Remove Stitch",
                  editedObject(editor.design(), id, [&](Design& design) { removeStitch(design, id, at); }));
}

void splitSelectedBlock(DesignEditorModel& editor, std::uint64_t revision, std::int64_t at)
{
    if (!editor.selectedObjectID())
        return;
    const Uuid id = *editor.selectedObjectID();
    // A split leaves more objects than before, which a single replacement couldn't express, so the
    // whole list is rebuilt.
    commitOutcome(editor, revision, "Split Block",
                  editedObjectList(editor.design(), [&](Design& design) { splitImported(design, id, at); }));
}

bool applySequenceProposal(DesignEditorModel& editor, std::uint64_t revision,
                           const SequenceOptimizer::Proposal& proposal)
{
    if (editor.isReadOnly()) {
        editor.setError(std::string(proposalReadOnlyRefusal));
        return false;
    }
    // A dry run against the current design: the result is dropped, and an exception becomes the
    // error. It runs before the test for changes, so a proposal that no longer applies is reported
    // even when it would change nothing.
    try {
        (void)proposal.applying(editor.design());
    } catch (const std::exception& error) {
        editor.setError(editor::describe(error));
        return false;
    }
    if (!proposal.hasChanges()) {
        // Nothing to do isn't a failure, so an earlier error is cleared although the answer is
        // false.
        editor.setError(std::nullopt);
        return false;
    }
    // The moves are replayed on this copy, because each one shifts the objects behind it and the
    // next index must be judged in that state. Going from A, B, C to C, A, B, moving C to 0
    // already puts A at 1 and B at 2, so the batch holds one move.
    Design working = editor.design();
    DesignCommand::Batch batch;
    try {
        for (std::size_t index = 0; index < proposal.order.size(); ++index) {
            const auto& id = proposal.order[index];
            const auto current = working.indexOf(id);
            if (current && *current == index)
                continue;
            batch.commands.emplace_back(DesignCommand::Move{id, static_cast<std::int64_t>(index)});
            working.move(id, static_cast<std::int64_t>(index));
        }
    } catch (const std::exception& error) {
        editor.setError(editor::describe(error));
        return false;
    }
    if (!commitOutcome(editor, revision, "Optimize Sewing Order",
                       EditOutcome::perform(DesignCommand(std::move(batch)))))
        return false;
    // Reached after a successful commit, so a refused proposal leaves the selected stitch alone.
    editor.setSelectedStitchIndex(std::nullopt);
    return true;
}

bool canUseRunAsSatinSplit(const DesignEditorModel& editor)
{
    // Uses the same test as the action itself, so that the command is offered exactly for
    // selections it accepts.
    return !editor.isReadOnly() && splitPair(editor.design(), editor.selectedObjectIDs());
}

void useRunAsSatinSplit(DesignEditorModel& editor, std::uint64_t revision)
{
    if (editor.isReadOnly())
        return;
    const auto pair = splitPair(editor.design(), editor.selectedObjectIDs());
    if (!pair)
        return;
    // Copied before the commit, since the pair points into the design that the commit changes.
    const Uuid satinID = pair->second->base.id;
    if (!commitOutcome(editor, revision, "Use Run as Satin Split",
                       runAsSatinSplit(editor.design(), editor.selectedObjectIDs())))
        return;
    // The run is gone after the commit, so the selection narrows to the satin that took over its
    // path.
    editor.setSelectedObjectID(satinID);
    editor.setSelectedStitchIndex(std::nullopt);
}

} // namespace qm::sequenceOperations
