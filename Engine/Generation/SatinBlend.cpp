/*
 * Turns one satin column into two overlaid passes whose coverage weights add up to 1 at either
 * end. The request is checked first, then both passes are copied from the source, and the second
 * is given its own identity, colour and underlay. Both are then stitched as a trial, purely to
 * count records. The blocks are discarded and the satin objects returned, first pass first; a
 * failure at any step returns nothing.
 */
#include "Engine/Generation/SatinBlend.h"

#include <string>
#include <utility>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/SatinBlendProfile.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

// The decision both passes record, naming the column's combined row spacing.
DigitizingDecision blendDecision(double density)
{
    return DigitizingDecision("Two-thread satin blend",
                              "Complementary linear coverage along the supplied rails. Combined base spacing is " +
                                  formatNumber(density) +
                                  " mm; only the first pass carries underlay. Physical color mixing requires a "
                                  "sew-out.");
}

// A pass of the blend: the satin with its own coverage profile. The pass keeps its spacing
// when a fabric preset is applied, and a blend pass has no separate density gradient.
SatinObject blendPass(const SatinObject& satin, SatinBlendProfile profile, const DigitizingDecision& decision)
{
    SatinObject pass = satin;
    pass.parameters.blendProfile = profile;
    pass.parameters.endDensity.reset();
    pass.base.toneSpacing = true;
    // The trail is optional; an empty one is created only when absent, so earlier decisions are
    // kept.
    if (!pass.base.decisionTrail)
        pass.base.decisionTrail.emplace();
    pass.base.decisionTrail->push_back(decision);
    return pass;
}

} // namespace

std::vector<DesignObject> SatinBlend::make(const SatinObject& satin, std::int64_t secondColorIndex,
                                           const Uuid& secondID, double startWeight, double endWeight)
{
    if (satin.base.locked)
        throw ObjectTransformError(ObjectTransformError::Case::lockedObject);
    // A reused id or a negative colour index is refused with the same message as an equal colour.
    if (secondID == satin.base.id || secondColorIndex < 0 || secondColorIndex == satin.base.colorIndex)
        throw GenerationError::invalidParameter("Choose two different thread colors for the satin blend.");

    const SatinBlendProfile firstProfile{startWeight, endWeight};
    // Weights 0.8 and 0.2 become 0.2 and 0.8 here.
    const SatinBlendProfile secondProfile{1 - startWeight, 1 - endWeight};
    firstProfile.validate();
    secondProfile.validate();

    const DigitizingDecision decision = blendDecision(satin.parameters.density);

    SatinObject first = blendPass(satin, firstProfile, decision);

    SatinObject second = blendPass(satin, secondProfile, decision);
    second.base.id = secondID;
    second.base.name = satin.base.name + " \u00B7 Blend 2";
    second.base.colorIndex = secondColorIndex;
    // Replaces the underlay copied from the source, which would otherwise be sewn under both
    // passes.
    second.parameters.underlay = Underlay({}, 2.0, 0.3);

    std::vector<DesignObject> passes{DesignObject(std::move(first)), DesignObject(std::move(second))};

    // The count runs across both passes: 1,200,000 and 900,000 records fail together though each
    // would fit alone, while exactly 2,000,000 is accepted.
    std::int64_t total = 0;
    for (const DesignObject& pass : passes) {
        checkCancellation();
        const StitchBlock block = generateStitches(pass, GenerationContext::defaultContext());
        total += static_cast<std::int64_t>(block.stitches().size());
        if (total > recordBudget)
            throw GenerationError::invalidParameter("The blend exceeds two million stitch records.");
    }
    return passes;
}

} // namespace qm
