/*
 * Converts a filled area to and from JSON under matching keys. Only the photo coverage may be
 * absent; the list of holes is required even when it is empty.
 */
#include "Engine/Model/FillObject.h"

namespace qm {

Json FillObject::toJson() const
{
    return JsonWriter()
        .set("base", base)
        .setOptional("coverage", coverage)
        .set("outline", outline)
        .set("holes", holes)
        .set("parameters", parameters)
        .take();
}

FillObject FillObject::fromJson(const Json& json)
{
    JsonReader r(json);
    FillObject fill;
    fill.base = r.required<ObjectBase>("base");
    fill.coverage = r.optional<PhotoCoverageField>("coverage");
    fill.outline = r.required<Polyline>("outline");
    fill.holes = r.required<std::vector<Polyline>>("holes");
    fill.parameters = r.required<FillParameters>("parameters");
    return fill;
}

} // namespace qm
