/*
 * Builds footprint objects, supplies their default fill and run settings, and converts them to and
 * from JSON. The header's member initializers call the two default functions, so a new object
 * holds usable settings for both modes, and both are saved whatever the mode is.
 */
#include "Engine/Model/FootprintObject.h"

namespace qm {

FootprintObject::FootprintObject(ObjectBase base, std::vector<Polyline> contours, std::vector<Uuid> sourceIDs,
                                 double threadWidthMM, double simplificationMM, Mode mode)
    : base(std::move(base)), contours(std::move(contours)), sourceIDs(std::move(sourceIDs)),
      threadWidthMM(threadWidthMM), simplificationMM(simplificationMM), mode(mode)
{
    // The parameter hides the member and has already been moved from, so this-> is needed to reach
    // the stored base.
    this->base.provenance = Provenance::recoveredFromStitches;
}

FillParameters FootprintObject::defaultKnockdownFill()
{
    FillParameters fill;
    fill.angle = 45;
    fill.spacing = 2.0;
    fill.stitchLength = 3.5;
    fill.patternID = "tatami-standard";
    fill.jitterSeed = 0;
    fill.jitterAmount = 0;
    // Replaces the 0.15 that a new FillParameters starts with.
    fill.pullCompensation = 0;
    // The empty list replaces the tatami underlay that FillParameters has by default.
    fill.underlay = Underlay({}, 2.0, 0.3);
    return fill;
}

RunParameters FootprintObject::defaultBorderRun()
{
    return RunParameters(2.5, 1, false, false, 1.0);
}

Json FootprintObject::toJson() const
{
    return JsonWriter()
        .set("base", base)
        .set("contours", contours)
        .set("sourceIDs", sourceIDs)
        .set("threadWidthMM", threadWidthMM)
        .set("simplificationMM", simplificationMM)
        .set("offsetMM", offsetMM)
        .set("join", join)
        .set("mode", mode)
        .set("fill", fill)
        .set("run", run)
        .take();
}

FootprintObject FootprintObject::fromJson(const Json& json)
{
    JsonReader r(json);
    // Decoding does not go through the constructor that sets the provenance, so the base keeps the
    // one read from the JSON.
    FootprintObject value;
    value.base = r.required<ObjectBase>("base");
    value.contours = r.required<std::vector<Polyline>>("contours");
    value.sourceIDs = r.required<std::vector<Uuid>>("sourceIDs");
    value.threadWidthMM = r.required<double>("threadWidthMM");
    value.simplificationMM = r.required<double>("simplificationMM");
    value.offsetMM = r.required<double>("offsetMM");
    value.join = r.required<PolygonGeometry::Join>("join");
    value.mode = r.required<Mode>("mode");
    value.fill = r.required<FillParameters>("fill");
    value.run = r.required<RunParameters>("run");
    return value;
}

} // namespace qm
