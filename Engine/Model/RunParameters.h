#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "Engine/Foundation/Json.h"

namespace qm {

// Corner treatment of a path: kept sharp, replaced by a curve, or cut straight.
enum class CornerStyle { miter, rounded, capped };

template <>
struct EnumTexts<CornerStyle> {
    static constexpr std::pair<CornerStyle, std::string_view> entries[] = {
        {CornerStyle::miter, "miter"}, {CornerStyle::rounded, "rounded"}, {CornerStyle::capped, "capped"}};
};

// Stitch settings of a running-stitch line. Any values are accepted here; the run
// generator refuses the ones it cannot sew.
struct RunParameters {
    // Corner treatment of a polyline path; absent means miter.
    std::optional<CornerStyle> corner;
    // Setback from the corner where the treatment begins and ends; absent means 1.0 mm.
    std::optional<double> cornerRadiusMM;
    double stitchLength = 2.5;
    std::int64_t passes = 1;
    bool tieIn = false;
    bool tieOff = false;
    double tieLength = 1.0;

    RunParameters() = default;
    RunParameters(double stitchLength, std::int64_t passes, bool tieIn, bool tieOff, double tieLength)
        : stitchLength(stitchLength), passes(passes), tieIn(tieIn), tieOff(tieOff), tieLength(tieLength)
    {
    }

    bool operator==(const RunParameters&) const = default;

    // Missing or null "tieIn"/"tieOff" read as false and "tieLength" as 1.0.
    Json toJson() const;
    static RunParameters fromJson(const Json& json);
};

} // namespace qm
