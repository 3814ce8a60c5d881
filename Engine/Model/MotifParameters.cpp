/*
 * Converts the motif settings to JSON and back; both directions use the same three keys, so a key
 * renamed in one must be renamed in the other.
 */
#include "Engine/Model/MotifParameters.h"

namespace qm {

Json MotifParameters::toJson() const
{
    return JsonWriter()
        .set("motifSizeMM", motifSizeMM)
        .set("spacingMM", spacingMM)
        .set("mirrorAlternate", mirrorAlternate)
        .take();
}

MotifParameters MotifParameters::fromJson(const Json& json)
{
    JsonReader r(json);
    MotifParameters value;
    value.motifSizeMM = r.required<double>("motifSizeMM");
    value.spacingMM = r.required<double>("spacingMM");
    value.mirrorAlternate = r.required<bool>("mirrorAlternate");
    return value;
}

} // namespace qm
