#pragma once

#include <optional>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/RunParameters.h"
#include "Engine/Model/SatinBlendProfile.h"
#include "Engine/Model/Underlay.h"

namespace qm {

// Stitch settings of a satin column. Any values are accepted here; the satin generator
// refuses the ones it cannot sew.
struct SatinParameters {
    // Where the user chose the sewing to begin / end.
    std::optional<FPoint> entryPoint;
    std::optional<FPoint> exitPoint;
    // Cover row spacing at the start of the column, mm.
    double density = 0.4;
    // Row spacing at the end; absent means `density`.
    std::optional<double> endDensity;
    // Coverage weights when the satin is one pass of a two-thread blend.
    std::optional<SatinBlendProfile> blendProfile;
    // Extension of each side of every cover stitch, mm.
    double pullCompensation = 0.2;
    // Further extension per side: half this percentage of the local width; absent means 0.
    std::optional<double> pullCompensationPercent;
    // Extension along the rails at the start / end (negative trims); absent means 0.
    std::optional<double> startCompensationMM;
    std::optional<double> endCompensationMM;
    Underlay underlay{{UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3};
    CornerStyle corner = CornerStyle::miter;
    // Fixed split positions across the column, fractions from the left rail.
    std::optional<std::vector<double>> splitFractions;
    // Authored seams; cover stitches are split where they cross them.
    std::optional<std::vector<Polyline>> splitPaths;
    // Longest cover stitch; longer ones are divided.
    double maxColumnWidth = 10.0;

    SatinParameters() = default;
    SatinParameters(double density, double pullCompensation, Underlay underlay, CornerStyle corner,
                    double maxColumnWidth)
        : density(density), pullCompensation(pullCompensation), underlay(std::move(underlay)), corner(corner),
          maxColumnWidth(maxColumnWidth)
    {
    }

    bool operator==(const SatinParameters&) const = default;

    Json toJson() const;
    static SatinParameters fromJson(const Json& json);
};

} // namespace qm
