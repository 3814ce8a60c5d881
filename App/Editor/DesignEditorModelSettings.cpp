// Design-wide settings: fabric and machine profile, each one step in the metadata.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Export/MachineProfile.h"

namespace qm {

void DesignEditorModel::applyFabricPreset(const FabricPreset& preset)
{
    DesignCommand::Batch batch;
    for (const auto& object : design().objects) {
        if (object.base().locked)
            continue;
        DesignObject tuned = preset.applying(object);
        if (!(tuned == object))
            batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), std::move(tuned)});
    }
    DesignMetadata metadata = design().metadata;
    metadata.fabricPresetID = preset.id;
    batch.commands.emplace_back(DesignCommand::SetMetadata{std::move(metadata)});
    perform(DesignCommand(std::move(batch)), "Fabric Preset");
}

std::optional<std::string> DesignEditorModel::sourceFormatID() const
{
    const std::string extension =
        fileURL_ ? editor::lowerExtension(*fileURL_) : editor::lowerExtension(std::filesystem::path(sourceName_));
    if (extension.empty())
        return std::nullopt;
    const auto codec = CodecRegistry::standard().codecForExtension(extension);
    if (!codec)
        return std::nullopt;
    return codec->format().id;
}

std::optional<MachineProfile> DesignEditorModel::suggestedMachineProfile() const
{
    const auto formatID = sourceFormatID();
    if (!formatID)
        return std::nullopt;
    std::optional<std::pair<double, double>> hoop;
    if (design().hoop)
        hoop = std::pair{design().hoop->widthMM, design().hoop->heightMM};
    return MachineProfile::suggested(*formatID, hoop);
}

void DesignEditorModel::setMachineProfile(const std::optional<std::string>& profileID)
{
    DesignMetadata metadata = design().metadata;
    metadata.machineProfileID = profileID;
    perform(DesignCommand::SetMetadata{std::move(metadata)}, "Machine Profile");
}

} // namespace qm
