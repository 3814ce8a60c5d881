// Satin blends and fill geometry: reviewed results re-checked against the committed design and
// committed as one step.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/FillGeometryEditing.h"
#include "Engine/Generation/SatinBlend.h"

namespace qm {

namespace {

constexpr const char* blendStale = "The design or selection changed. Reopen Blend Satin.";
constexpr const char* fillGeometryStale = "The design changed or is read-only. Reopen Fill Geometry.";
constexpr const char* strokeCutStale = "The design changed or is read-only. Draw the cut again.";

} // namespace

bool DesignEditorModel::applySatinBlend(const std::vector<DesignObject>& preview, const Uuid& sourceID,
                                        const Design& expected)
{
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
    if (preview.size() != 2 || !preview[0].as<SatinObject>() || !preview[1].as<SatinObject>() ||
        !preview[0].as<SatinObject>()->parameters.blendProfile)
        return stale();
    const auto& second = preview[1].base();
    if (second.colorIndex < 0 || second.colorIndex >= static_cast<std::int64_t>(design().colors.size()) ||
        design().indexOf(second.id))
        return stale();
    const auto& profile = *preview[0].as<SatinObject>()->parameters.blendProfile;
    std::vector<DesignObject> derived;
    try {
        derived = SatinBlend::make(*source, second.colorIndex, second.id, profile.startWeight, profile.endWeight);
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    if (derived != preview) {
        setError(std::string("The blend preview changed. Review it again before applying."));
        return false;
    }
    perform(DesignCommand::Batch{{DesignCommand::ReplaceObject{sourceID, preview[0]},
                                  DesignCommand::Insert{preview[1], static_cast<std::int64_t>(*index) + 1}}},
            "Blend Satin");
    return !lastError_;
}

bool DesignEditorModel::commitFillPieces(const Uuid& targetID, std::size_t targetIndex,
                                         const std::function<std::vector<DesignObject>()>& pieces,
                                         const std::optional<Uuid>& removed, const std::string& label,
                                         const std::string& failurePrefix, const std::string& failureSuffix)
{
    std::vector<DesignObject> results;
    try {
        results = pieces();
        for (const auto& piece : results)
            editor::generateObject(piece);
    } catch (const std::exception& error) {
        setError(failurePrefix + editor::describeTrimmed(error) + failureSuffix);
        return false;
    }
    if (results.empty()) {
        setError(failurePrefix + "The result is empty" + failureSuffix);
        return false;
    }
    DesignCommand::Batch batch = editor::replacedInPlace(targetID, targetIndex, results);
    if (removed)
        batch.commands.emplace_back(DesignCommand::Remove{*removed});
    perform(DesignCommand(std::move(batch)), label);
    if (lastError_)
        return false;
    setSelectedObjectID(targetID);
    setSelectedStitchIndex(std::nullopt);
    return true;
}

bool DesignEditorModel::applyFillGeometry(PolygonGeometry::Operation operation, const Uuid& target,
                                          const std::optional<Uuid>& other, double offsetMM,
                                          PolygonGeometry::Join join, const Design& expected)
{
    rebuildScene();
    if (isReadOnly_ || !(design() == expected)) {
        setError(std::string(fillGeometryStale));
        return false;
    }
    const auto index = design().indexOf(target);
    const FillObject* fill = index ? design().objects[*index].as<FillObject>() : nullptr;
    if (!fill) {
        setError(std::string(fillGeometryStale));
        return false;
    }
    std::optional<FillObject> second;
    if (other) {
        const auto otherIndex = design().indexOf(*other);
        const FillObject* otherFill = otherIndex ? design().objects[*otherIndex].as<FillObject>() : nullptr;
        const bool adjacent = otherIndex && (*otherIndex + 1 == *index || *index + 1 == *otherIndex);
        if (!otherFill || !adjacent) {
            setError(std::string("Choose an adjacent fill with matching settings."));
            return false;
        }
        second = *otherFill;
    }
    const FillObject source = *fill;
    return commitFillPieces(
        target, *index, [&] { return FillGeometryEditing::apply(operation, source, second, offsetMM, join); }, other,
        "Edit Fill Geometry", "Could not apply fill geometry: ", ". Empty results leave source objects unchanged.");
}

bool DesignEditorModel::cutFill(const Uuid& target, const Design& expected, const char* staleMessage,
                                const std::function<std::vector<DesignObject>(const FillObject&)>& cut,
                                const std::string& failureSuffix)
{
    rebuildScene();
    const auto index = design().indexOf(target);
    const FillObject* fill = index ? design().objects[*index].as<FillObject>() : nullptr;
    if (isReadOnly_ || !(design() == expected) || !fill) {
        setError(std::string(staleMessage));
        return false;
    }
    const FillObject source = *fill;
    return commitFillPieces(target, *index, [&] { return cut(source); }, std::nullopt, "Knife Fill",
                            "Could not cut fill: ", failureSuffix);
}

bool DesignEditorModel::knifeFill(const Uuid& target, FPoint from, FPoint to, const Design& expected)
{
    return cutFill(
        target, expected, fillGeometryStale,
        [&](const FillObject& fill) { return FillGeometryEditing::knife(fill, from, to); },
        ". Choose a line crossing the filled area.");
}

bool DesignEditorModel::knifeFill(const Uuid& target, const Polyline& stroke, const Design& expected)
{
    return cutFill(
        target, expected, strokeCutStale,
        [&](const FillObject& fill) { return FillGeometryEditing::knife(fill, stroke); },
        ". Draw a stroke that crosses the filled area.");
}

} // namespace qm
