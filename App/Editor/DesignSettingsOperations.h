#pragma once

// Design-wide settings as free functions of the design: the fabric preset (which also tunes
// every unlocked object to it) and the machine profile, each one step in the metadata.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"

namespace qm {

struct FabricPreset;

namespace designSettingsOperations {

inline constexpr std::string_view fabricPresetLabel = "Fabric Preset";
inline constexpr std::string_view machineProfileLabel = "Machine Profile";
// A commit at a revision the document has moved on from.
inline constexpr std::string_view staleRefusal = "The design changed meanwhile. Choose the setting again.";

// Every unlocked object tuned to the fabric, and the fabric recorded in the metadata.
EditOutcome fabricPresetCommand(const Design& design, const FabricPreset& preset);
// The machine profile recorded (or cleared) in the metadata.
EditOutcome machineProfileCommand(const Design& design, const std::optional<std::string>& profileID);

// Each committed as one step at `revision`; a refusal (the read-only message, say) goes to
// lastError.
void applyFabricPreset(DesignEditorModel& editor, std::uint64_t revision, const FabricPreset& preset);
void setMachineProfile(DesignEditorModel& editor, std::uint64_t revision, const std::optional<std::string>& profileID);

} // namespace designSettingsOperations

} // namespace qm
