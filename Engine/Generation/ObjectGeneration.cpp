/*
 * Turns one design object into one stitch block by picking a generator from the type its payload
 * holds. The whole-object entry wraps that dispatch: it generates from a copy without the sewing
 * clip, then cuts the finished block to the original's clip. Footprint and lettering generators
 * receive the caller's context whole, satin a single value from it.
 */
#include "Engine/Generation/ObjectGeneration.h"

#include "Engine/Generation/AppliqueGenerator.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/MotifGenerator.h"
#include "Engine/Generation/RunGenerator.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Generation/SewingClipCutting.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

StitchBlock generateObjectStitches(const DesignObject& object, const GenerationContext& context)
{
    return std::visit(
        [&](const auto& payload) -> StitchBlock {
            using T = std::decay_t<decltype(payload)>;
            // Resolved at compile time: a payload type not named here falls to the last branch, so
            // it compiles only if it has a block member.
            if constexpr (std::is_same_v<T, RunObject>)
                return generateRunStitches(payload);
            else if constexpr (std::is_same_v<T, SatinObject>)
                return addEntryExitTravel(object, generateSatinStitches(payload, true, context.satinReturnJumpMM));
            else if constexpr (std::is_same_v<T, FillObject>)
                return addEntryExitTravel(object, generateFillStitches(payload, true));
            else if constexpr (std::is_same_v<T, MotifObject>)
                return generateMotifPath(payload);
            else if constexpr (std::is_same_v<T, FootprintObject>)
                return generateStitches(payload, context);
            else if constexpr (std::is_same_v<T, AppliqueObject>)
                return generateApplique(payload);
            else if constexpr (std::is_same_v<T, LetteringObject>)
                return generateLetteringStitches(payload, context);
            else
                return payload.block;
        },
        object.payload());
}

StitchBlock generateStitches(const DesignObject& object, const GenerationContext& context)
{
    // Refers to the caller's object, not the copy below, so the boundary is still there for the
    // cut after the copy's has been reset.
    const auto& clip = object.base().sewingClip;
    // Clearing the clip rewrites the base, which also settles a footprint's provenance; any
    // other object without a clip is generated as it is.
    if (!clip && object.kind() != DesignObject::Kind::footprint)
        return generateObjectStitches(object, context);
    DesignObject unclipped = object;
    unclipped.modifyBase([](ObjectBase& base) { base.sewingClip.reset(); });
    StitchBlock block = generateObjectStitches(unclipped, context);
    // A footprint without a clip also gets here, and its block is returned uncut.
    return clip ? cutToSewingClip(block, *clip, trimTiePolicy(context.tiePolicy)) : block;
}

// Makes the same generator call as the dispatch's run branch.
StitchBlock generateStitches(const RunObject& run, const GenerationContext&)
{
    return generateRunStitches(run);
}

} // namespace qm
