/*
 * Converts running-stitch settings to and from JSON; length and passes are required, the tie
 * settings have fallbacks, and the corner settings may stay absent.
 */
#include "Engine/Model/RunParameters.h"

namespace qm {

Json RunParameters::toJson() const
{
    return JsonWriter()
        .set("stitchLength", stitchLength)
        .set("passes", passes)
        .set("tieIn", tieIn)
        .set("tieOff", tieOff)
        .set("tieLength", tieLength)
        .setOptional("corner", corner)
        .setOptional("cornerRadiusMM", cornerRadiusMM)
        .take();
}

RunParameters RunParameters::fromJson(const Json& json)
{
    JsonReader r(json);
    RunParameters value;
    value.stitchLength = r.required<double>("stitchLength");
    value.passes = r.required<std::int64_t>("passes");
    // These fallbacks repeat the member defaults, so change both together; otherwise data without
    // the keys would load differently from a newly built value.
    value.tieIn = r.value<bool>("tieIn", false);
    value.tieOff = r.value<bool>("tieOff", false);
    value.tieLength = r.value<double>("tieLength", 1.0);
    value.corner = r.optional<CornerStyle>("corner");
    value.cornerRadiusMM = r.optional<double>("cornerRadiusMM");
    return value;
}

} // namespace qm
