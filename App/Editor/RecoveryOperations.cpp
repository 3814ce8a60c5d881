/*
 * Swaps an imported block for the objects recovered from it, and swaps it back. accept and restore
 * leave the design alone: they compare it with the recovery and answer with a command or a
 * refusal. acceptRecovery and restoreRecovery commit that outcome on the editor and change the
 * selection once the commit has gone through. Both directions need the design to hold exactly what
 * the recovery recorded.
 */
#include "App/Editor/RecoveryOperations.h"

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"

namespace qm::recoveryOperations {

std::string acceptLabel(const StitchRecovery::BlockRecovery& recovery)
{
    return std::string(recovery.pieces.size() == 1 ? recoverOneLabel : recoverManyLabel);
}

EditOutcome accept(const Design& design, const StitchRecovery::BlockRecovery& recovery)
{
    const auto objects = recovery.objects();
    const DesignObject original(recovery.original);
    const auto at = design.indexOf(original.id());
    // The test for a missing block has to come first, since the comparison dereferences the index.
    if (!at || objects.empty() || !(design.objects[*at] == original) || original.base().locked)
        return EditOutcome::refused(blockChangedRefusal);
    try {
        // A trial run: the results are dropped, and one object that throws refuses the whole
        // recovery before a command exists.
        for (const auto& object : objects)
            editor::generateObject(object);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    return EditOutcome::perform(DesignCommand(editor::replacedInPlace(original.id(), *at, objects)));
}

EditOutcome restore(const Design& design, const StitchRecovery::BlockRecovery& recovery)
{
    const auto objects = recovery.objects();
    // all_of is true for an empty list, so emptiness needs its own test below.
    const bool unchanged = std::all_of(objects.begin(), objects.end(), [&](const DesignObject& object) {
        const auto index = design.indexOf(object.id());
        return index && design.objects[*index] == object;
    });
    if (objects.empty() || !unchanged)
        return EditOutcome::refused(pieceChangedRefusal);
    DesignCommand::Batch batch;
    // Three recovered objects become one replacement and two removals, undone together as one
    // batch.
    batch.commands.emplace_back(DesignCommand::ReplaceObject{objects.front().id(), DesignObject(recovery.original)});
    for (std::size_t k = 1; k < objects.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Remove{objects[k].id()});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

std::optional<std::string> acceptRecovery(DesignEditorModel& editor, const StitchRecovery::BlockRecovery& recovery)
{
    if (editor.isReadOnly())
        return std::string(blockChangedRefusal);
    const std::uint64_t revision = editor.revision();
    auto refusal = objectOperations::commit(editor, revision, acceptLabel(recovery),
                                            accept(editor.design(), recovery), blockChangedRefusal);
    if (refusal)
        return refusal;
    // Selected after the commit, because the design lacks these objects until then.
    std::vector<Uuid> ids;
    for (const auto& object : recovery.objects())
        ids.push_back(object.id());
    editor.selectObjects(ids);
    editor.setSelectedStitchIndex(std::nullopt);
    return std::nullopt;
}

std::optional<std::string> restoreRecovery(DesignEditorModel& editor, const StitchRecovery::BlockRecovery& recovery)
{
    if (editor.isReadOnly())
        return std::string(pieceChangedRefusal);
    auto refusal = objectOperations::commit(editor, editor.revision(), std::string(restoreLabel),
                                            restore(editor.design(), recovery), pieceChangedRefusal);
    if (refusal)
        return refusal;
    editor.setSelectedObjectID(recovery.original.base.id);
    editor.setSelectedStitchIndex(std::nullopt);
    return std::nullopt;
}

} // namespace qm::recoveryOperations
