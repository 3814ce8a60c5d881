/*
 * Works in two layers: functions on a Design decide and return an EditOutcome holding a command or
 * a refusal, and overloads on the editor check the revision, commit that outcome and then move the
 * selection. Adding and converting first run the layout or generation just to see whether it
 * throws, so a lettering that fails there never becomes a command. An empty refusal sentence means
 * refused without a message, and it must stay distinct from no value, which means success.
 */
#include "App/Editor/LetteringOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::letteringOperations {

namespace {

// The refusal the sheet shows nothing for.
EditOutcome silentRefusal()
{
    return EditOutcome::refused("");
}

// Compares the full value, so a change to any compared property since the sheet opened counts as a
// mismatch; a missing object is a mismatch too.
bool holdsLetteringExactly(const Design& design, const LetteringObject& lettering)
{
    const auto current = design.object(lettering.base.id);
    return current && *current == DesignObject(lettering);
}

} // namespace

EditOutcome applyLettering(const Design& design, const LetteringObject& lettering,
                           const std::optional<LetteringObject>& original)
{
    if (original) {
        // Tested here although changeObject compares again, because changeObject would answer a
        // mismatch with a sentence and this case has to stay silent. Lock and generation checks
        // are left to changeObject.
        if (original->base.id != lettering.base.id || !holdsLetteringExactly(design, *original))
            return silentRefusal();
        return objectOperations::changeObject(design, DesignObject(lettering), DesignObject(*original));
    }
    if (design.indexOf(lettering.base.id))
        return silentRefusal();
    try {
        // The result is discarded; the call is made for its exception, whose text becomes the
        // refusal.
        LetteringLayout::generate(lettering, GenerationContext::defaultContext());
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    const DesignObject prepared = FabricPreset::named(design.metadata.fabricPresetID).applying(DesignObject(lettering));
    DesignCommand::Batch batch;
    // The palette command goes in ahead of the insert, so the colour exists by the time the object
    // arrives.
    if (design.colors.empty())
        batch.commands.emplace_back(DesignCommand::SetPalette{{ColorStop{RGB(0x1E, 0x3A, 0x8A), "Navy"}}});
    // The object count is the index past the end: with 3 objects the new one goes to index 3 and
    // sews last.
    batch.commands.emplace_back(DesignCommand::Insert{prepared, static_cast<std::int64_t>(design.objects.size())});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

std::string applyLabel(const LetteringObject& lettering, const std::optional<LetteringObject>& original)
{
    return original ? std::string(editLabel) : "Add " + lettering.base.name;
}

std::optional<std::string> applyLettering(DesignEditorModel& editor, std::uint64_t revision,
                                          const LetteringObject& lettering,
                                          const std::optional<LetteringObject>& original)
{
    // Tested ahead of objectOperations::commit, which would answer a read-only document with its
    // own message instead of this sentence.
    if (editor.isReadOnly() || editor.revision() != revision)
        return std::string(designChangedRefusal);
    auto failure = objectOperations::commit(editor, revision, applyLabel(lettering, original),
                                            applyLettering(editor.design(), lettering, original),
                                            designChangedRefusal);
    // An edit of saved lettering ends here as well and leaves the selection as it was.
    if (failure || original)
        return failure;
    // Selected only after the commit, since before it the design does not hold this id.
    editor.setSelectedObjectID(lettering.base.id);
    editor.setSelectedStitchIndex(std::nullopt);
    return std::nullopt;
}

namespace {

// The conversion's outcome and the first object it puts in place.
struct Conversion {
    EditOutcome outcome;
    // Empty whenever the outcome is a refusal.
    std::optional<Uuid> first;
};

Conversion letteringConversion(const Design& design, const LetteringObject& lettering)
{
    const auto index = design.indexOf(lettering.base.id);
    // The index is needed later as the place for the new objects, so an absent lettering is
    // refused before any layout work.
    if (!index || lettering.base.locked || !holdsLetteringExactly(design, lettering))
        return {silentRefusal(), std::nullopt};
    std::vector<DesignObject> objects;
    try {
        objects = LetteringLayout::convertedObjects(lettering);
    } catch (const std::exception& error) {
        return {EditOutcome::refused(editor::describe(error)), std::nullopt};
    }
    for (auto& object : objects)
        object.modifyBase([&](ObjectBase& base) { base.sewingClip = lettering.base.sewingClip; });
    // The emptiness test also protects the front() call at the end. The design still holds the
    // lettering at this point, so an object that reuses the lettering's own id is refused as a
    // conflict.
    if (objects.empty() || objectOperations::holdsAnyID(design, objects))
        return {EditOutcome::refused(emptyOrConflictRefusal), std::nullopt};
    try {
        LetteringLayout::generate(lettering, GenerationContext::defaultContext());
    } catch (const std::exception& error) {
        return {EditOutcome::refused(editor::describe(error)), std::nullopt};
    }
    // With the lettering at index 2 and three laid-out objects, the batch removes it and inserts
    // at 2, 3 and 4, so later objects keep their order behind them.
    return {EditOutcome::perform(objectOperations::replacementBatch(lettering.base.id, *index, objects)),
            objects.front().id()};
}

} // namespace

EditOutcome convertLettering(const Design& design, const LetteringObject& lettering)
{
    return letteringConversion(design, lettering).outcome;
}

std::optional<std::string> convertLettering(DesignEditorModel& editor, std::uint64_t revision,
                                            const LetteringObject& lettering)
{
    if (editor.isReadOnly() || editor.revision() != revision)
        return std::string();
    // The first id is kept apart because the outcome is moved into the commit, while the selection
    // needs the id afterwards.
    auto [outcome, first] = letteringConversion(editor.design(), lettering);
    // The empty stale sentence makes a commit at an outdated revision refuse silently, like the
    // check above.
    if (auto failure = objectOperations::commit(editor, revision, std::string(convertLabel), std::move(outcome), ""))
        return failure;
    editor.setSelectedObjectID(first);
    return std::nullopt;
}

} // namespace qm::letteringOperations
