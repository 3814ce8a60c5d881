#pragma once

// Generation of one design object: the per-kind dispatch to the generators, and the public
// single-object entries, of which the one for a whole design object also applies the
// object's sewing boundary.

namespace qm {

struct AppliqueObject;
class DesignObject;
struct FootprintObject;
struct RunObject;
class StitchBlock;
struct GenerationContext;

// One object to one block by its kind's generator: satin and fill with their cover and then
// entry and exit travel, footprint and lettering with the caller's context, imported
// stitches as stored. The sewing boundary is not applied. Errors pass through unchanged.
StitchBlock generateObjectStitches(const DesignObject& object, const GenerationContext& context);

// The object's stitches on their own, whatever its visibility: the generator of its kind
// on a copy without the sewing boundary, then the boundary applied. No ties, no end
// record, no connection to other objects.
StitchBlock generateStitches(const DesignObject& object, const GenerationContext& context);

// The run generator's block; the context is not consulted and the sewing boundary is not
// applied.
StitchBlock generateStitches(const RunObject& run, const GenerationContext& context);

// The appliqué generator's block (AppliqueGenerator.h); the context is not consulted.
StitchBlock generateStitches(const AppliqueObject& applique, const GenerationContext& context);

// The stitches of a footprint's editable objects joined into one block (FootprintGeneration.h).
StitchBlock generateStitches(const FootprintObject& footprint, const GenerationContext& context);

} // namespace qm
