#pragma once

// Pricing a production order from its sew time, and personalised copies of a template
// design with a different name in one lettering.

#include <string>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/ProductionSettings.h"
#include "Engine/Production/Sewing/Money.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

struct ProductionEstimate {
    Money materials;
    Money machine;
    Money labor;
    Money cost;
    Money suggestedTotal;
    Money suggestedPerItem;
    double sewSecondsPerItem = 0;
    bool operator==(const ProductionEstimate&) const = default;
};

struct ProductionOrder {
    ProductionOrder() = delete;

    // The test of the costing inputs, then of their speed profile.
    static void validate(const ProductionSettings& settings);
    static ProductionEstimate estimate(const StitchSequence& sequence, const ProductionSettings& settings);
    // The money of an order of valid settings whose items sew for `sewSeconds` each.
    static ProductionEstimate price(double sewSeconds, const ProductionSettings& settings);
    static std::vector<Design> personalize(const Design& design, const Uuid& letteringID,
                                           const std::vector<std::string>& names);
};

} // namespace qm
