// Satin blends: reviewed results re-checked against the committed design and
// committed as one step.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/SatinBlend.h"

namespace qm {

namespace {

constexpr const char* blendStale = "The design or selection changed. Reopen Blend Satin.";

} // namespace

// The preview is treated as a claim to verify: the blend is computed again from the committed
// source and must equal it before anything is committed.
bool DesignEditorModel::applySatinBlend(const std::vector<DesignObject>& preview, const Uuid& sourceID,
                                        const Design& expected)
{
    // Runs before the checks, so a live object preview is discarded even when the blend is then
    // refused.
    rebuildScene();
    auto stale = [this] {
        setError(std::string(blendStale));
        return false;
    };
    if (isReadOnly_ || !(design() == expected) || selection_.primaryID != sourceID)
        return stale();
    const auto index = design().indexOf(sourceID);
    if (!index)
        return stale();
    const auto* source = design().objects[*index].as<SatinObject>();
    if (!source || !source->base.visible || source->base.locked)
        return stale();
    // The first object must carry the blend profile because its weights feed the recomputation
    // below.
    if (preview.size() != 2 || !preview[0].as<SatinObject>() || !preview[1].as<SatinObject>() ||
        !preview[0].as<SatinObject>()->parameters.blendProfile)
        return stale();
    // The second object needs an existing palette entry, 0 to 2 with three colours, and an id the
    // design does not use yet.
    const auto& second = preview[1].base();
    if (second.colorIndex < 0 || second.colorIndex >= static_cast<std::int64_t>(design().colors.size()) ||
        design().indexOf(second.id))
        return stale();
    const auto& profile = *preview[0].as<SatinObject>()->parameters.blendProfile;
    std::vector<DesignObject> derived;
    try {
        // Only the colour, the new id and the two weights come from the preview; the rest derives
        // from the committed source.
        derived = SatinBlend::make(*source, second.colorIndex, second.id, profile.startWeight, profile.endWeight);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    if (derived != preview) {
        setError(std::string("The blend preview changed. Review it again before applying."));
        return false;
    }
    // The batch makes both changes one undo step. With the source at index 4, the second object is
    // inserted at 5, directly after it in the object order.
    perform(DesignCommand::Batch{{DesignCommand::ReplaceObject{sourceID, preview[0]},
                                  DesignCommand::Insert{preview[1], static_cast<std::int64_t>(*index) + 1}}},
            "Blend Satin");
    return !lastError_;
}

} // namespace qm
