#pragma once

#include <string>

#include "Engine/Foundation/Json.h"

namespace qm {

// The speed assumptions of a sew-time estimate. Nothing is checked on assignment or decoding.
struct SewSpeedProfile {
    std::string id;
    std::string name;
    double stitchesPerMinute = 0;
    double efficiency = 0;
    double travelMMPerSecond = 0;
    double trimSeconds = 0;
    double colorChangeSeconds = 0;
    double stopSeconds = 0;

    bool operator==(const SewSpeedProfile&) const = default;

    // The built-in single-needle profile "generic-single".
    static SewSpeedProfile standard();
    // The built-in multi-needle profile "generic-multi".
    static SewSpeedProfile multiNeedle();

    Json toJson() const;
    static SewSpeedProfile fromJson(const Json& json);
};

} // namespace qm
