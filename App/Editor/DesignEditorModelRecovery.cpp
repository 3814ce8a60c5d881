// Stitch recovery applied to an imported block, and the original stitches restored.

#include <algorithm>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"

namespace qm {

bool DesignEditorModel::applyStitchRecovery(const StitchRecovery::BlockRecovery& recovery)
{
    const auto objects = recovery.objects();
    const DesignObject original(recovery.original);
    const auto at = design().indexOf(original.id());
    // The block in the design must still equal the one that was analysed. A moved, edited, locked
    // or removed block is refused, because the recovered pieces would no longer match it.
    if (isReadOnly_ || !at || objects.empty() || !(design().objects[*at] == original) || original.base().locked) {
        setError(std::string("This block changed since review. Reopen recovery to analyze it again."));
        return false;
    }
    try {
        // All pieces are generated before the design is touched, so one that fails keeps the
        // imported block whole.
        for (const auto& object : objects)
            editor::generateObject(object);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    perform(DesignCommand(editor::replacedInPlace(original.id(), *at, objects)),
            objects.size() == 1 ? "Recover Stitch Object" : "Recover Stitch Objects");
    if (lastError_)
        return false;
    // Every recovered piece is selected, so the result can be handled as a group straight away.
    std::vector<Uuid> ids;
    for (const auto& object : objects)
        ids.push_back(object.id());
    selectObjects(ids);
    return true;
}

bool DesignEditorModel::restoreOriginalStitches(const StitchRecovery::BlockRecovery& recovery)
{
    const auto objects = recovery.objects();
    // Each piece must still be in the design exactly as recovery produced it, otherwise restoring
    // would discard later edits. all_of is true for an empty list, which is why emptiness is
    // tested separately below.
    const bool unchanged = std::all_of(objects.begin(), objects.end(), [&](const DesignObject& object) {
        const auto index = design().indexOf(object.id());
        return index && design().objects[*index] == object;
    });
    if (isReadOnly_ || objects.empty() || !unchanged) {
        setError(std::string("A recovered piece has changed. Use Undo to preserve the intervening edit history."));
        return false;
    }
    DesignCommand::Batch batch;
    // Starts at 1 because the first piece is replaced, not removed, and so holds the place for the
    // block. With three pieces, the second and third are removed and the first becomes the
    // original.
    for (std::size_t k = 1; k < objects.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Remove{objects[k].id()});
    batch.commands.emplace_back(DesignCommand::ReplaceObject{objects.front().id(), DesignObject(recovery.original)});
    perform(DesignCommand(std::move(batch)), "Restore Original Stitches");
    if (lastError_)
        return false;
    // The selection uses the block's own id, since the pieces are gone once the batch has run.
    setSelectedObjectID(recovery.original.base.id);
    setSelectedStitchIndex(std::nullopt);
    return true;
}

} // namespace qm
