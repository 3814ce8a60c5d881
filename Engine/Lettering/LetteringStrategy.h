#pragma once

// The small-text proposal of the lettering review: below a fabric's minimum text height,
// letters drawn as satins or fills are given boundary runs instead, and the user's own letter
// choices are kept.

#include <cstdint>
#include <string>

#include "Engine/Model/LetteringObject.h"

namespace qm {

struct LetteringStrategy {
    struct Recommendation {
        // The lettering with the proposed choices added (unchanged when nothing was proposed).
        LetteringObject object;
        std::int64_t changedCharacters = 0;
        // The letter choices the lettering already had, all kept.
        std::int64_t preservedManualChoices = 0;
        // "Below 8.0 mm for Toweling / pile, ..."; empty when nothing was proposed.
        std::string explanation;

        bool operator==(const Recommendation&) const = default;
    };

    // The proposal for lettering sewn on a fabric whose smallest comfortable text height is
    // `minimumTextHeightMM` (named `fabricName` in the explanation). Fabric presets live with the
    // quality checks: recommendLetteringStrategy (Engine/Production/Checks/LetteringStrategyForFabric.h)
    // looks the preset up by id. Fails with "Choose an embedded embroidery font first.", the
    // font's validation errors, the letter choices' refusals, "Font has no glyph for ‘x’.", the
    // errors of generating the proposed lettering once, or CancellationError.
    static Recommendation recommend(const LetteringObject& lettering, double minimumTextHeightMM,
                                    const std::string& fabricName);
};

} // namespace qm
