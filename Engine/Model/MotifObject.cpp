/*
 * Converts a motif object and its optional area to and from JSON. The area holds only holes and an
 * angle, while the path belongs to the motif itself.
 */
#include "Engine/Model/MotifObject.h"

namespace qm {

Json MotifArea::toJson() const
{
    return JsonWriter().set("holes", holes).set("angleDegrees", angleDegrees).take();
}

MotifArea MotifArea::fromJson(const Json& json)
{
    JsonReader r(json);
    MotifArea area;
    area.holes = r.required<std::vector<Polyline>>("holes");
    area.angleDegrees = r.required<double>("angleDegrees");
    return area;
}

Json MotifObject::toJson() const
{
    return JsonWriter()
        .set("base", base)
        .set("path", path)
        .set("motifID", motifID)
        .setOptional("customMotif", customMotif)
        .setOptional("area", area)
        .set("parameters", parameters)
        .take();
}

MotifObject MotifObject::fromJson(const Json& json)
{
    JsonReader r(json);
    MotifObject motif;
    motif.base = r.required<ObjectBase>("base");
    motif.path = r.required<Polyline>("path");
    // The identifier is required even when a custom motif is given, and nothing here checks that
    // the two agree.
    motif.motifID = r.required<std::string>("motifID");
    motif.customMotif = r.optional<CustomMotif>("customMotif");
    // Absence is meaningful and differs from an area with no holes, whose empty list must still be
    // present.
    motif.area = r.optional<MotifArea>("area");
    motif.parameters = r.required<MotifParameters>("parameters");
    return motif;
}

} // namespace qm
