/*
 * Resolves the fabric id to a preset and hands its minimum text height and name to the general
 * lettering recommendation, which makes the decision.
 */
#include "Engine/Production/Checks/LetteringStrategyForFabric.h"

#include "Engine/Production/Checks/FabricPreset.h"

namespace qm {

LetteringStrategy::Recommendation recommendLetteringStrategy(const LetteringObject& lettering,
                                                             const std::optional<std::string>& fabricID)
{
    const auto& preset = FabricPreset::named(fabricID);
    return LetteringStrategy::recommend(lettering, preset.minimumTextHeightMM, preset.name);
}

} // namespace qm
