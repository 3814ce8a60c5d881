/*
 * Decides how a fill is covered and converts its settings to and from JSON. The cover is not
 * stored but worked out from the cell size and pattern identifier on each call, so it follows any
 * change to them.
 */
#include "Engine/Model/FillParameters.h"

namespace qm {

FillParameters::Cover FillParameters::cover() const
{
    // Only presence counts, and it is tested first: a cell size of 2.0 together with
    // "contour-echo" still gives cross-stitch.
    if (crossStitchCellSizeMM)
        return Cover::crossStitch;
    if (patternID == contourPatternID)
        return Cover::contour;
    // Any other pattern identifier, even an unknown one, ends up here.
    return Cover::rows;
}

Json FillParameters::toJson() const
{
    return JsonWriter()
        .setOptional("entryPoint", entryPoint)
        .setOptional("exitPoint", exitPoint)
        .setOptional("crossStitchCellSizeMM", crossStitchCellSizeMM)
        .set("angle", angle)
        .set("spacing", spacing)
        .set("stitchLength", stitchLength)
        .set("patternID", patternID)
        .set("jitterSeed", jitterSeed)
        .set("jitterAmount", jitterAmount)
        .set("pullCompensation", pullCompensation)
        .setOptional("pullCompensationPercent", pullCompensationPercent)
        .set("underlay", underlay)
        .take();
}

FillParameters FillParameters::fromJson(const Json& json)
{
    JsonReader r(json);
    FillParameters value;
    value.entryPoint = r.optional<FPoint>("entryPoint");
    value.exitPoint = r.optional<FPoint>("exitPoint");
    value.crossStitchCellSizeMM = r.optional<double>("crossStitchCellSizeMM");
    value.angle = r.required<double>("angle");
    value.spacing = r.required<double>("spacing");
    value.stitchLength = r.required<double>("stitchLength");
    value.patternID = r.required<std::string>("patternID");
    value.jitterSeed = r.required<std::uint64_t>("jitterSeed");
    value.jitterAmount = r.required<double>("jitterAmount");
    value.pullCompensation = r.required<double>("pullCompensation");
    // An absent percentage is kept absent rather than turned into 0, since the two compare
    // unequal.
    value.pullCompensationPercent = r.optional<double>("pullCompensationPercent");
    value.underlay = r.required<Underlay>("underlay");
    return value;
}

} // namespace qm
