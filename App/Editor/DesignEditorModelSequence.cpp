// The editor's sewing-order operations and the edits of imported stitch blocks.

#include <algorithm>
#include <functional>
#include <set>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Document/ImportedStitchEditing.h"
#include "Engine/Editing/CoverSpacing.h"
#include "Engine/Editing/DesignCommand.h"

namespace qm {

// The offset counts from the object's present place and the result is clamped to the list. With
// five objects, the one at index 3 moved by +4 aims at 7 and lands at 4; moved by -9 it lands at
// 0. An unknown id does nothing.
void DesignEditorModel::moveObject(const Uuid& id, std::int64_t offset)
{
    const auto index = design().indexOf(id);
    if (!index)
        return;
    // A found index means the list holds at least one object, so last is 0 or more and the bounds
    // given to clamp are in order.
    const auto last = static_cast<std::int64_t>(design().objects.size()) - 1;
    const auto target = std::clamp(static_cast<std::int64_t>(*index) + offset, std::int64_t{0}, last);
    if (target == static_cast<std::int64_t>(*index))
        return;
    perform(DesignCommand::Move{id, target}, "Reorder");
}

// The edit runs on a copy, so one that throws halfway leaves the design as it was and just sets
// the error. The object list alone is carried over from the copy: whatever else the edit changes
// there, metadata for example, does not reach the design.
void DesignEditorModel::editImportedObjects(const std::string& label, const std::function<void(Design&)>& edit)
{
    Design edited = design();
    try {
        edit(edited);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return;
    }
    // The whole object list is replaced, so merges, splits and reorders of any extent are one step.
    DesignCommand::Batch batch;
    // The removals come first so that the list is empty when the inserts start and an id that
    // survives the edit is never held twice. The inserts then count up from 0: three blocks merged
    // into two give three removals and inserts at 0 and 1.
    for (const auto& object : design().objects)
        batch.commands.emplace_back(DesignCommand::Remove{object.id()});
    std::int64_t at = 0;
    for (const auto& object : edited.objects)
        batch.commands.emplace_back(DesignCommand::Insert{object, at++});
    perform(DesignCommand(std::move(batch)), label);
}

void DesignEditorModel::regroupByColor(const std::string& label)
{
    // The qualifier is needed: inside this member the plain name would find the method itself
    // instead of the free function.
    editImportedObjects(label, [](Design& design) { qm::regroupByColor(design); });
}

void DesignEditorModel::mergeSelectedWithNext()
{
    if (!selection_.primaryID)
        return;
    const auto index = design().indexOf(*selection_.primaryID);
    // The last object has no successor to merge with: with four objects, index 3 gives 4 >= 4 and
    // nothing happens.
    if (!index || *index + 1 >= design().objects.size())
        return;
    const std::vector<Uuid> ids{*selection_.primaryID, design().objects[*index + 1].id()};
    editImportedObjects("Merge Blocks", [&ids](Design& design) { mergeImported(design, ids); });
}

// One missing, hidden or locked object rules the pair out. The kinds are counted, so the order in
// which the run and the satin were selected does not matter.
bool DesignEditorModel::canUseRunAsSatinSplit() const
{
    if (isReadOnly_ || selection_.objectIDs.size() != 2)
        return false;
    int runs = 0;
    int satins = 0;
    for (const auto& id : selection_.objectIDs) {
        const auto object = design().object(id);
        if (!object || !object->base().visible || object->base().locked)
            return false;
        runs += object->kind() == DesignObject::Kind::run ? 1 : 0;
        satins += object->kind() == DesignObject::Kind::satin ? 1 : 0;
    }
    return runs == 1 && satins == 1;
}

} // namespace qm

namespace qm {

void DesignEditorModel::setTieMode(TiePolicy policy)
{
    // A design without a recorded policy reads as manual, so choosing manual there records nothing
    // and makes no undo step.
    if (design().metadata.tiePolicy.value_or(TiePolicy::manual) == policy)
        return;
    // SetMetadata carries the whole metadata, so the change starts from a full copy to keep the
    // other fields.
    DesignMetadata metadata = design().metadata;
    metadata.tiePolicy = policy;
    perform(DesignCommand::SetMetadata{metadata}, std::string(qm::displayName(policy)) + " Ties");
}

void DesignEditorModel::setHiddenTravel(bool hidden)
{
    // An absent value counts as false, so switching off what was never switched on makes no step.
    if (design().metadata.hiddenTravel.value_or(false) == hidden)
        return;
    DesignMetadata metadata = design().metadata;
    metadata.hiddenTravel = hidden;
    perform(DesignCommand::SetMetadata{metadata}, hidden ? "Hide Travel" : "Show Travel as Jumps");
}

namespace {

// Runs `edit` on a copy of the object with `id`; the changed object, or nothing with the
// error's sentence in `error`.
std::optional<DesignObject> editedCopy(const Design& design, const Uuid& id,
                                       const std::function<void(Design&)>& edit, std::string& error)
{
    Design copy = design;
    try {
        edit(copy);
    } catch (const std::exception& failure) {
        error = editor::describe(failure);
        return std::nullopt;
    }
    auto object = copy.object(id);
    // An edit that succeeds but drops the object is a failure too. An empty result thus comes with
    // a sentence in each case, which the callers pass straight to setError.
    if (!object)
        error = "object vanished";
    return object;
}

} // namespace

void DesignEditorModel::setObjectVisibility(const Uuid& id, bool visible)
{
    std::string error;
    // The edit is made on a copy and returns as a replacement of this one object, so the step
    // leaves the other objects alone.
    const auto object = editedCopy(
        design(), id,
        [&](Design& design) {
            design.update(id, [&](DesignObject& object) {
                object.modifyBase([&](ObjectBase& base) { base.visible = visible; });
            });
        },
        error);
    if (!object)
        return setError(error);
    perform(DesignCommand::ReplaceObject{id, *object}, visible ? "Show" : "Hide");
}

// The position is handed on unchecked; if insertControl throws, its sentence becomes the editor's
// error and the design stays as it was.
void DesignEditorModel::insertControlRecord(Stitch::Kind kind, std::int64_t before, const std::string& label)
{
    if (!selection_.primaryID)
        return;
    const Uuid id = *selection_.primaryID;
    std::string error;
    const auto object =
        editedCopy(design(), id, [&](Design& design) { insertControl(design, kind, id, before); }, error);
    if (!object)
        return setError(error);
    perform(DesignCommand::ReplaceObject{id, *object}, label);
}

void DesignEditorModel::toggleStitchJump(std::int64_t at)
{
    const auto block = selectedImportedBlock();
    // The index is checked here because the stitch is read directly below: a block of 10 records
    // accepts 0 to 9.
    if (!selection_.primaryID || !block || at < 0 || at >= static_cast<std::int64_t>(block->stitches().size()))
        return;
    const Uuid id = *selection_.primaryID;
    // A jump becomes a stitch, and a record of any other kind becomes a jump. The label names the
    // result, not the kind before.
    const bool isJump = block->stitches()[static_cast<std::size_t>(at)].kind == Stitch::Kind::jump;
    const auto kind = isJump ? Stitch::Kind::stitch : Stitch::Kind::jump;
    std::string error;
    const auto object = editedCopy(design(), id, [&](Design& design) { setStitchKind(design, kind, id, at); }, error);
    if (!object)
        return setError(error);
    perform(DesignCommand::ReplaceObject{id, *object}, isJump ? "Make Stitch" : "Make Jump");
}

void DesignEditorModel::removeStitchRecord(std::int64_t at)
{
    if (!selection_.primaryID)
        return;
    const Uuid id = *selection_.primaryID;
    std::string error;
    const auto object = editedCopy(design(), id, [&](Design& design) { removeStitch(design, id, at); }, error);
    if (!object)
        return setError(error);
    perform(DesignCommand::ReplaceObject{id, *object}, "Remove Stitch");
}

// A split changes the number of objects, which replacing one object could not express, so it goes
// through the whole-list edit.
void DesignEditorModel::splitSelectedBlock(std::int64_t at)
{
    if (!selection_.primaryID)
        return;
    const Uuid id = *selection_.primaryID;
    editImportedObjects("Split Block", [&](Design& design) { splitImported(design, id, at); });
}

bool DesignEditorModel::applySequenceProposal(const SequenceOptimizer::Proposal& proposal)
{
    if (isReadOnly_) {
        setError("This design is read-only.");
        return false;
    }
    // A trial run for its exceptions alone: the result is dropped, and a proposal that does not
    // fit the present design is refused before a command is built.
    try {
        (void)proposal.applying(design());
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    // A proposal without changes is no error, so an earlier message is cleared, yet the result is
    // false because nothing was applied.
    if (!proposal.hasChanges()) {
        setError(std::nullopt);
        return false;
    }
    // Each Move acts on the order left by the moves before it, so this copy follows along and
    // tells where every object stands at that point.
    Design working = design();
    DesignCommand::Batch batch;
    try {
        // Places are settled from the front and objects already in place need no move. From A B C
        // to C A B, C moves from 2 to 0, after which A and B already stand at 1 and 2, so one move
        // is enough.
        for (std::size_t index = 0; index < proposal.order.size(); ++index) {
            const auto& id = proposal.order[index];
            const auto current = working.indexOf(id);
            if (current && *current == index)
                continue;
            batch.commands.emplace_back(DesignCommand::Move{id, static_cast<std::int64_t>(index)});
            working.move(id, static_cast<std::int64_t>(index));
        }
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    perform(DesignCommand(std::move(batch)), "Optimize Sewing Order");
    if (!lastError_)
        setSelectedStitchIndex(std::nullopt);
    return !lastError_;
}

bool DesignEditorModel::applyUnderlaySuggestions(const std::vector<UnderlaySuggestion>& suggestions)
{
    if (isReadOnly_ || suggestions.empty())
        return false;
    Design copy = design();
    try {
        qm::applyUnderlaySuggestions(copy, suggestions);
    } catch (const std::exception& error) {
        // Suggestions that failed to apply are withdrawn, so they do not stay pending.
        setPendingUnderlaySuggestions({});
        setError(editor::describe(error));
        return false;
    }
    // Several suggestions may name the same object. The copy already holds their combined result,
    // so the set yields one replacement per object.
    std::set<Uuid> named;
    for (const auto& suggestion : suggestions)
        named.insert(suggestion.objectID);
    DesignCommand::Batch batch;
    for (const auto& object : copy.objects)
        if (named.count(object.id()))
            batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), object});
    perform(DesignCommand(std::move(batch)), "Suggested Underlay");
    return !lastError_;
}

} // namespace qm
