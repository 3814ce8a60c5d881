/*
 * Supplies two built-in speed profiles and carries a profile to and from JSON under eight keys
 * spelled like the fields. A key changed in toJson must change in fromJson too, because decoding
 * requires each of them.
 */
#include "Engine/Model/SewSpeedProfile.h"

namespace qm {

SewSpeedProfile SewSpeedProfile::standard()
{
    // Values fill the fields in declaration order, and the last six are all doubles, so reordering
    // the fields in the header would silently shift them: 600 is stitchesPerMinute, 0.75
    // efficiency, 50 travelMMPerSecond.
    return SewSpeedProfile{"generic-single", "Generic single needle", 600, 0.75, 50, 3, 45, 30};
}

SewSpeedProfile SewSpeedProfile::multiNeedle()
{
    return SewSpeedProfile{"generic-multi", "Generic multi needle", 800, 0.75, 60, 3, 8, 30};
}

Json SewSpeedProfile::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("stitchesPerMinute", stitchesPerMinute)
        .set("efficiency", efficiency)
        .set("travelMMPerSecond", travelMMPerSecond)
        .set("trimSeconds", trimSeconds)
        .set("colorChangeSeconds", colorChangeSeconds)
        .set("stopSeconds", stopSeconds)
        .take();
}

SewSpeedProfile SewSpeedProfile::fromJson(const Json& json)
{
    JsonReader r(json);
    SewSpeedProfile profile;
    profile.id = r.required<std::string>("id");
    profile.name = r.required<std::string>("name");
    profile.stitchesPerMinute = r.required<double>("stitchesPerMinute");
    profile.efficiency = r.required<double>("efficiency");
    profile.travelMMPerSecond = r.required<double>("travelMMPerSecond");
    profile.trimSeconds = r.required<double>("trimSeconds");
    profile.colorChangeSeconds = r.required<double>("colorChangeSeconds");
    profile.stopSeconds = r.required<double>("stopSeconds");
    return profile;
}

} // namespace qm
