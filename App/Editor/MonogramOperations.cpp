/*
 * Turns the difference between a prepared result design and the current design into one batch,
 * then commits it and selects the last object of the result.
 */
#include "App/Editor/MonogramOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Lettering/MonogramPreparation.h"

namespace qm::monogramOperations {

EditOutcome addMonogram(const Design& design, const MonogramPreparation& preparation)
{
    const Design& result = preparation.result;
    const auto count = design.objects.size();
    // Compares counts, not the objects themselves. The second test keeps a result shorter than the
    // design from passing as a success that inserts nothing.
    if (count != preparation.source.objects.size() || result.objects.size() < count)
        return EditOutcome::refused(designChangedRefusal);
    DesignCommand::Batch batch;
    if (result.colors != design.colors)
        batch.commands.emplace_back(DesignCommand::SetPalette{result.colors});
    // Ascending order makes each index the current end of the list: with 4 objects in the design
    // and 6 in the result, it inserts at 4 and then 5.
    for (std::size_t i = count; i < result.objects.size(); ++i)
        batch.commands.emplace_back(DesignCommand::Insert{result.objects[i], static_cast<std::int64_t>(i)});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

std::optional<std::string> addMonogram(DesignEditorModel& editor, std::uint64_t revision,
                                       const MonogramPreparation& preparation)
{
    auto refusal = objectOperations::commit(editor, revision, std::string(undoLabel),
                                            addMonogram(editor.design(), preparation), designChangedRefusal);
    if (refusal) {
        editor.setError(refusal);
        return refusal;
    }
    const auto& objects = preparation.result.objects;
    // back() is undefined on an empty list, so an empty result clears the selection instead.
    editor.setSelectedObjectID(objects.empty() ? std::nullopt : std::optional<Uuid>(objects.back().id()));
    return std::nullopt;
}

} // namespace qm::monogramOperations
