/*
 * Works on a copy of the satin: the run becomes one more seam, the limits are checked, the origin
 * is recorded, and the copy is returned only if its generated stitches differ. Refusals are
 * thrown, so the caller's satin stays as it was.
 */
#include "Engine/Generation/SatinSplitPaths.h"

#include <utility>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

SatinObject addingSplitPath(const SatinObject& satin, const RunObject& run)
{
    if (satin.base.locked || run.base.locked)
        throw ObjectTransformError(ObjectTransformError::Case::lockedObject);

    Polyline seam = run.curve ? run.curve->flattened(kSatinSeamFlatteningToleranceMM, kSatinSeamFlatteningMaxDepth,
                                                     kSatinSeamFlatteningMaxPoints)
                              : run.path;

    SatinObject result = satin;
    if (!result.parameters.splitPaths)
        result.parameters.splitPaths.emplace();
    result.parameters.splitPaths->push_back(std::move(seam));
    // Called only for its checks; the returned segments are dropped. Earlier seams count too: 400
    // points already there plus 200 new ones make 600, over the 512 allowed, and throw. A closed
    // seam is also refused.
    prepareSatinSplitPaths(*result.parameters.splitPaths);

    result.base.provenance = derivedProvenance({satin.base.provenance, run.base.provenance});
    if (!result.base.decisionTrail)
        result.base.decisionTrail.emplace();
    result.base.decisionTrail->push_back(DigitizingDecision(
        "Authored split path", "Seam copied from the source geometry of \u2018" + run.base.name +
                                   "\u2019. Cover penetrations follow segment intersections; underlay and rails "
                                   "are unchanged."));

    const GenerationContext& context = GenerationContext::defaultContext();
    // Both generations share one context, so a difference can come only from the seam.
    const StitchBlock before = generateStitches(DesignObject(satin), context);
    const StitchBlock after = generateStitches(DesignObject(result), context);
    // Stitches stay equal when, for example, the seam misses every cover row.
    if (before.colorIndex == after.colorIndex && before.stitches() == after.stitches())
        throw GenerationError::invalidParameter(
            "The run does not change the satin penetrations. Draw an open path through the column and try again.");
    return result;
}

} // namespace qm
