/*
 * Range-checks appliqué settings and converts both the settings and the object that owns them to
 * and from JSON. Each toJson and its fromJson use the same key strings, so a key renamed on one
 * side has to be renamed on the other. The range check is a separate step that neither decoder
 * runs.
 */
#include "Engine/Model/AppliqueObject.h"

#include <cmath>

#include "Engine/Foundation/ParameterError.h"

namespace qm {

void AppliqueParameters::validate() const
{
    auto within = [](double value, double low, double high) {
        return std::isfinite(value) && value >= low && value <= high;
    };
    // The finite test matters here because infinity would pass `value > 0`.
    auto positive = [](double value) { return std::isfinite(value) && value > 0; };
    // Limits are inclusive: a cover width of 0.1 passes and 0.05 does not. Cover spacing has no
    // upper limit, so it is tested without `within`. The margin alone may be negative. One false
    // term fails the whole record, and the exception does not say which setting it was.
    const bool valid = positive(runLengthMM) && within(tackdownInsetMM, 0, 100) && within(coverWidthMM, 0.1, 20) &&
                       std::isfinite(coverSpacingMM) && coverSpacingMM >= 0.1 && positive(maximumCoverStitchMM) &&
                       within(fabricMarginMM, -100, 100) && within(cutterKerfMM, 0, 5);
    if (!valid)
        throw ParameterError::invalidParameter("Appliqué parameters are outside supported ranges");
}

Json AppliqueParameters::toJson() const
{
    return JsonWriter()
        .set("runLengthMM", runLengthMM)
        .set("tackdownInsetMM", tackdownInsetMM)
        .set("coverWidthMM", coverWidthMM)
        .set("coverSpacingMM", coverSpacingMM)
        .set("maximumCoverStitchMM", maximumCoverStitchMM)
        .set("fabricMarginMM", fabricMarginMM)
        .set("cutterKerfMM", cutterKerfMM)
        .take();
}

AppliqueParameters AppliqueParameters::fromJson(const Json& json)
{
    JsonReader r(json);
    AppliqueParameters value;
    value.runLengthMM = r.required<double>("runLengthMM");
    value.tackdownInsetMM = r.required<double>("tackdownInsetMM");
    value.coverWidthMM = r.required<double>("coverWidthMM");
    value.coverSpacingMM = r.required<double>("coverSpacingMM");
    value.maximumCoverStitchMM = r.required<double>("maximumCoverStitchMM");
    value.fabricMarginMM = r.required<double>("fabricMarginMM");
    value.cutterKerfMM = r.required<double>("cutterKerfMM");
    return value;
}

Json AppliqueObject::toJson() const
{
    return JsonWriter()
        .set("base", base)
        .set("outline", outline)
        .set("holes", holes)
        .set("parameters", parameters)
        .take();
}

AppliqueObject AppliqueObject::fromJson(const Json& json)
{
    // Holes are read as required, so toJson sets that key even for a piece without any.
    JsonReader r(json);
    AppliqueObject value;
    value.base = r.required<ObjectBase>("base");
    value.outline = r.required<Polyline>("outline");
    value.holes = r.required<std::vector<Polyline>>("holes");
    value.parameters = r.required<AppliqueParameters>("parameters");
    return value;
}

} // namespace qm
