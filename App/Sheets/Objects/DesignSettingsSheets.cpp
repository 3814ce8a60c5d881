/*
 * Holds the pending choice of a fabric preset or machine profile and writes it to the design on
 * apply. Selecting changes just the model and emits a signal, and the display texts are worked out
 * afresh from the selected id each time. Applying passes the editor's revision of that moment, so
 * edits made while the sheet is open do not block it. If the editor is gone, applying and closing
 * do nothing.
 */
#include "App/Editor/DesignSettingsOperations.h"
#include "App/Sheets/Objects/DesignSettingsSheets.h"

#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"

namespace qm {

// The stored id goes through the preset table first, so selectedID_ starts as the id of the preset
// actually shown, even when the design names none.
FabricSettingsModel::FabricSettingsModel(DesignEditorModel* editor, QObject* parent)
    : QObject(parent), editor_(editor),
      selectedID_(FabricPreset::named(editor ? editor->design().metadata.fabricPresetID : std::nullopt).id)
{
}

void FabricSettingsModel::select(std::string id)
{
    if (id == selectedID_)
        return;
    selectedID_ = std::move(id);
    emit changed();
}

std::string FabricSettingsModel::spacingLine() const
{
    const auto& shown = preset();
    return "Starting row spacing: " + formatFixed(shown.spacingMM, 2) +
           " mm · Pull compensation: " + formatFixed(shown.compensationMM, 2) + " mm";
}

void FabricSettingsModel::apply()
{
    if (editor_)
        designSettingsOperations::applyFabricPreset(*editor_, editor_->revision(), preset());
}

void FabricSettingsModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::fabricSettings, false);
}

// Unlike the fabric choice, the stored id is kept as it is; an id the table does not hold stays
// selected but displays no profile.
MachineProfileModel::MachineProfileModel(DesignEditorModel* editor, QObject* parent)
    : QObject(parent), editor_(editor),
      selectedID_(editor ? editor->design().metadata.machineProfileID : std::nullopt)
{
}

void MachineProfileModel::select(std::optional<std::string> id)
{
    if (id == selectedID_)
        return;
    selectedID_ = std::move(id);
    emit changed();
}

std::optional<MachineProfile> MachineProfileModel::suggestion() const
{
    return editor_ ? editor_->suggestedMachineProfile() : std::nullopt;
}

std::optional<std::string> MachineProfileModel::suggestionText() const
{
    const auto suggested = suggestion();
    // An empty selection never equals the suggested id, so the hint shows while no profile is
    // chosen and disappears once the suggestion is taken.
    if (!suggested || selectedID_ == suggested->id)
        return std::nullopt;
    return "Suggested from this document's format: " + suggested->name;
}

void MachineProfileModel::useSuggested()
{
    if (const auto suggested = suggestion())
        select(suggested->id);
}

std::optional<std::string> MachineProfileModel::hoopLine() const
{
    const auto shown = profile();
    if (!shown)
        return std::nullopt;
    std::string line = "Hoops: ";
    // The separator goes before every name but the first, so hoops A and B give "Hoops: A, B".
    for (std::size_t i = 0; i < shown->hoops.size(); ++i)
        line += (i ? ", " : "") + shown->hoops[i].name;
    return line;
}

std::optional<std::string> MachineProfileModel::detailLine() const
{
    const auto shown = profile();
    if (!shown)
        return std::nullopt;
    // The dash remains if no starting profile carries the displayed profile's speed id.
    std::string speed = "\u2014";
    for (const auto& starting : SewTimeEstimator::startingProfiles())
        if (starting.id == shown->speedProfileID)
            speed = starting.name;
    return "Typical thread weight: " + formatInteger(shown->threadWeightDefault) +
           " wt · Cap frame: " + (shown->supportsCapFrame ? "available" : "not available") +
           " · Speed class: " + speed;
}

void MachineProfileModel::apply()
{
    if (!editor_)
        return;
    // Applies the resolved profile's id and not selectedID_, so both "None" and an id unknown to
    // the table are written as no profile.
    const auto shown = profile();
    designSettingsOperations::setMachineProfile(*editor_, editor_->revision(),
                                                shown ? std::optional<std::string>(shown->id) : std::nullopt);
}

void MachineProfileModel::close()
{
    if (editor_)
        EditorScreenModel::of(*editor_).setShowing(EditorSheet::machineProfile, false);
}

} // namespace qm

#include "moc_DesignSettingsSheets.cpp"
