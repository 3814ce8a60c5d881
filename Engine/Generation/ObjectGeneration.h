#pragma once

// Generation of one design object: the per-kind dispatch to the generators, and the public
// single-object entry DesignObject::generateStitches (declared in DesignObject.h), which also
// applies the object's sewing boundary.

namespace qm {

class DesignObject;
class StitchBlock;
struct GenerationContext;

// One object to one block by its kind's generator: satin and fill with their cover and then
// entry and exit travel, footprint and lettering with the caller's context, imported
// stitches as stored. The sewing boundary is not applied. Errors pass through unchanged.
StitchBlock generateObjectStitches(const DesignObject& object, const GenerationContext& context);

} // namespace qm
