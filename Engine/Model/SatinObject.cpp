/*
 * Converts a satin column and its two rails to and from JSON by nesting: the object writes base,
 * rails and parameters, and SatinRails writes one polyline for each side.
 */
#include "Engine/Model/SatinObject.h"

namespace qm {

Json SatinRails::toJson() const
{
    return JsonWriter().set("left", left).set("right", right).take();
}

SatinRails SatinRails::fromJson(const Json& json)
{
    JsonReader r(json);
    SatinRails rails;
    // The separate keys keep the sides apart, so left and right do not change places on a round
    // trip.
    rails.left = r.required<Polyline>("left");
    rails.right = r.required<Polyline>("right");
    return rails;
}

Json SatinObject::toJson() const
{
    return JsonWriter().set("base", base).set("rails", rails).set("parameters", parameters).take();
}

SatinObject SatinObject::fromJson(const Json& json)
{
    JsonReader r(json);
    SatinObject satin;
    satin.base = r.required<ObjectBase>("base");
    satin.rails = r.required<SatinRails>("rails");
    satin.parameters = r.required<SatinParameters>("parameters");
    return satin;
}

} // namespace qm
