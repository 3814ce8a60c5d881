/*
 * Converts the satin stitch settings to and from JSON. Density, pull compensation, underlay,
 * corner and maximum column width are required on reading; the other nine are optional, and no
 * fallback is filled in for them here. A new setting has to be added to both methods to survive a
 * round trip.
 */
#include "Engine/Model/SatinParameters.h"

namespace qm {

Json SatinParameters::toJson() const
{
    return JsonWriter()
        .setOptional("entryPoint", entryPoint)
        .setOptional("exitPoint", exitPoint)
        .set("density", density)
        .setOptional("endDensity", endDensity)
        .setOptional("blendProfile", blendProfile)
        .set("pullCompensation", pullCompensation)
        .setOptional("pullCompensationPercent", pullCompensationPercent)
        .setOptional("startCompensationMM", startCompensationMM)
        .setOptional("endCompensationMM", endCompensationMM)
        .set("underlay", underlay)
        .set("corner", corner)
        .setOptional("splitFractions", splitFractions)
        .setOptional("splitPaths", splitPaths)
        .set("maxColumnWidth", maxColumnWidth)
        .take();
}

SatinParameters SatinParameters::fromJson(const Json& json)
{
    JsonReader r(json);
    SatinParameters value;
    value.entryPoint = r.optional<FPoint>("entryPoint");
    value.exitPoint = r.optional<FPoint>("exitPoint");
    value.density = r.required<double>("density");
    value.endDensity = r.optional<double>("endDensity");
    // The weights are taken as stored, since SatinBlendProfile::fromJson does not validate them.
    value.blendProfile = r.optional<SatinBlendProfile>("blendProfile");
    value.pullCompensation = r.required<double>("pullCompensation");
    value.pullCompensationPercent = r.optional<double>("pullCompensationPercent");
    value.startCompensationMM = r.optional<double>("startCompensationMM");
    value.endCompensationMM = r.optional<double>("endCompensationMM");
    value.underlay = r.required<Underlay>("underlay");
    // Required here, unlike the corner in RunParameters, where an absent value means miter.
    value.corner = r.required<CornerStyle>("corner");
    // The two split settings are read independently, so a value may end up with both, one or
    // neither.
    value.splitFractions = r.optional<std::vector<double>>("splitFractions");
    value.splitPaths = r.optional<std::vector<Polyline>>("splitPaths");
    value.maxColumnWidth = r.required<double>("maxColumnWidth");
    return value;
}

} // namespace qm
