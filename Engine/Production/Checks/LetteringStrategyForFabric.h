#pragma once

// The small-text proposal for lettering on one of the fabric presets.

#include <optional>
#include <string>

#include "Engine/Lettering/LetteringStrategy.h"

namespace qm {

// LetteringStrategy::recommend with the minimum text height and name of
// FabricPreset::named(fabricID) (the first preset for an unknown or absent id).
LetteringStrategy::Recommendation recommendLetteringStrategy(const LetteringObject& lettering,
                                                             const std::optional<std::string>& fabricID);

} // namespace qm
