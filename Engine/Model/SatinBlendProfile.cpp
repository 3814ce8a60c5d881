/*
 * Checks the two weights of a satin blend and converts them to and from JSON; reading does not
 * call validate, so that is left to the caller.
 */
#include "Engine/Model/SatinBlendProfile.h"

#include <cmath>

#include "Engine/Foundation/ParameterError.h"

namespace qm {

void SatinBlendProfile::validate() const
{
    auto inRange = [](double w) { return std::isfinite(w) && w >= 0 && w <= 1; };
    // A single zero is allowed: 0 and 1 pass, while 0 and 0 fail the sum test.
    if (!inRange(startWeight) || !inRange(endWeight) || !(startWeight + endWeight > 0))
        throw ParameterError::invalidParameter(
            "Use satin blend weights from 0 to 100 percent with some coverage along the column.");
}

Json SatinBlendProfile::toJson() const
{
    return JsonWriter().set("startWeight", startWeight).set("endWeight", endWeight).take();
}

SatinBlendProfile SatinBlendProfile::fromJson(const Json& json)
{
    JsonReader r(json);
    SatinBlendProfile value;
    value.startWeight = r.required<double>("startWeight");
    value.endWeight = r.required<double>("endWeight");
    return value;
}

} // namespace qm
