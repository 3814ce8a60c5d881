/*
 * Turns a chosen fabric preset or machine profile into a command computed from the design alone,
 * then commits it through the editor at the revision the caller worked from. Both setters share
 * one commit path and so report a stale revision with the same sentence.
 */
#include "App/Editor/DesignSettingsOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Production/Checks/FabricPreset.h"

namespace qm::designSettingsOperations {

namespace {

void commitOutcome(DesignEditorModel& editor, std::uint64_t revision, std::string_view label, EditOutcome outcome)
{
    objectOperations::commitReporting(editor, revision, std::string(label), std::move(outcome), staleRefusal);
}

} // namespace

EditOutcome fabricPresetCommand(const Design& design, const FabricPreset& preset)
{
    DesignCommand::Batch batch;
    for (const auto& object : design.objects) {
        // Locked objects keep their settings, though the preset is still recorded for the design.
        if (object.base().locked)
            continue;
        DesignObject tuned = preset.applying(object);
        // Objects the preset leaves equal add no command. Of ten objects with two locked and three
        // already tuned, five are replaced, followed by the metadata.
        if (!(tuned == object))
            batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), std::move(tuned)});
    }
    DesignMetadata metadata = design.metadata;
    metadata.fabricPresetID = preset.id;
    batch.commands.emplace_back(DesignCommand::SetMetadata{std::move(metadata)});
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

EditOutcome machineProfileCommand(const Design& design, const std::optional<std::string>& profileID)
{
    DesignMetadata metadata = design.metadata;
    metadata.machineProfileID = profileID;
    return EditOutcome::perform(DesignCommand::SetMetadata{std::move(metadata)});
}

void applyFabricPreset(DesignEditorModel& editor, std::uint64_t revision, const FabricPreset& preset)
{
    commitOutcome(editor, revision, fabricPresetLabel, fabricPresetCommand(editor.design(), preset));
}

void setMachineProfile(DesignEditorModel& editor, std::uint64_t revision, const std::optional<std::string>& profileID)
{
    commitOutcome(editor, revision, machineProfileLabel, machineProfileCommand(editor.design(), profileID));
}

} // namespace qm::designSettingsOperations
