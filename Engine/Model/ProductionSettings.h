#pragma once

#include <cstdint>
#include <string>

#include "Engine/Foundation/Json.h"
#include "Engine/Model/SewSpeedProfile.h"

namespace qm {

// The costing inputs of a design, kept in its metadata. A default-built value holds the
// usual starting settings: US dollars, one item, no costs, the standard speed profile.
struct ProductionSettings {
    std::string currency = "USD";
    std::int64_t quantity = 1;
    double materialsPerItem = 0;
    double machineHourlyRate = 0;
    double laborHourlyRate = 0;
    double setupMinutes = 0;
    double handlingMinutesPerItem = 0;
    double marginPercent = 0;
    SewSpeedProfile speed = SewSpeedProfile::standard();

    bool operator==(const ProductionSettings&) const = default;

    Json toJson() const;
    static ProductionSettings fromJson(const Json& json);
};

} // namespace qm
