/*
 * Converts a hoop's name and size to and from JSON; all three keys are required, and sizes are
 * taken as read.
 */
#include "Engine/Model/Hoop.h"

namespace qm {

Json Hoop::toJson() const
{
    return JsonWriter().set("name", name).set("widthMM", widthMM).set("heightMM", heightMM).take();
}

Hoop Hoop::fromJson(const Json& json)
{
    JsonReader r(json);
    Hoop hoop;
    hoop.name = r.required<std::string>("name");
    hoop.widthMM = r.required<double>("widthMM");
    hoop.heightMM = r.required<double>("heightMM");
    return hoop;
}

} // namespace qm
