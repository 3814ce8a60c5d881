/*
 * Stores a running stitch as JSON in one of two shapes, depending on whether a curve is set, and
 * restores it.
 */
#include "Engine/Model/RunObject.h"

namespace qm {

Json RunObject::toJson() const
{
    JsonWriter writer;
    writer.set("base", base).set("parameters", parameters);
    // If both members are filled, the curve wins and the path is not stored, so a round trip drops
    // it.
    if (curve) {
        writer.set("curve", *curve);
    } else {
        writer.set("path", path).setRaw("curve", nullptr);
    }
    return writer.take();
}

RunObject RunObject::fromJson(const Json& json)
{
    JsonReader r(json);
    RunObject run;
    run.base = r.required<ObjectBase>("base");
    run.parameters = r.required<RunParameters>("parameters");
    run.curve = r.optional<BezierPath>("curve");
    if (!run.curve)
        run.path = r.required<Polyline>("path");
    return run;
}

} // namespace qm
