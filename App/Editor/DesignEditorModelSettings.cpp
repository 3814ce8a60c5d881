// Design-wide settings the editor reads: the source format and the suggested machine profile.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Production/Export/MachineProfile.h"

namespace qm {

// The file path, once there is one, takes precedence over the source name. A missing extension and
// one without a registered codec both give nothing.
std::optional<std::string> DesignEditorModel::sourceFormatID() const
{
    const std::string extension =
        filePath_ ? editor::lowerExtension(*filePath_) : editor::lowerExtension(std::filesystem::path(sourceName_));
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
    // The hoop is passed as width then height in millimetres. Without one the pair stays empty and
    // the suggestion has the format alone to go by.
    std::optional<std::pair<double, double>> hoop;
    if (design().hoop)
        hoop = std::pair{design().hoop->widthMM, design().hoop->heightMM};
    return MachineProfile::suggested(*formatID, hoop);
}

} // namespace qm
