/*
 * Converts imported stitches to and from JSON as an object base plus the stitch block, both of
 * which are required.
 */
#include "Engine/Model/ImportedStitchObject.h"

namespace qm {

Json ImportedStitchObject::toJson() const
{
    return JsonWriter().set("base", base).set("block", block).take();
}

ImportedStitchObject ImportedStitchObject::fromJson(const Json& json)
{
    JsonReader r(json);
    ImportedStitchObject object;
    object.base = r.required<ObjectBase>("base");
    object.block = r.required<StitchBlock>("block");
    return object;
}

} // namespace qm
