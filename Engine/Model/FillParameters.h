#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/Underlay.h"

namespace qm {

// Stitch settings of a filled area. Any values are accepted here; the fill generators
// refuse the ones they cannot sew.
struct FillParameters {
    // How the cover of a fill without photo coverage is sewn.
    enum class Cover { crossStitch, contour, rows };

    // Where the user chose the sewing to begin / end.
    std::optional<FPoint> entryPoint;
    std::optional<FPoint> exitPoint;
    // When present, the area is sewn as cross-stitch in square cells of this size.
    std::optional<double> crossStitchCellSizeMM;
    // Row direction in degrees (cross-stitch: the grid rotation).
    double angle = 45.0;
    // Distance between rows or contour loops, mm.
    double spacing = 0.4;
    // Longest cover stitch, mm.
    double stitchLength = 3.5;
    // Not a row-fill pattern: a fill whose pattern identifier equals it is a contour fill.
    static constexpr std::string_view contourPatternID = "contour-echo";

    // Row-fill pattern identifier; "contour-echo" selects the contour fill.
    std::string patternID = "tatami-standard";
    // Needle-position jitter seed; 0 gives no jitter.
    std::uint64_t jitterSeed = 0;
    // Largest jitter as a fraction of the stitch length.
    double jitterAmount = 0;
    double pullCompensation = 0.15;
    // Further extension of each row span, percent of its length; absent means 0.
    std::optional<double> pullCompensationPercent;
    Underlay underlay{{UnderlayKind::tatami}, 3.0, 0.5};

    // Cross-stitch when a cell size is present, else contour for "contour-echo", else rows.
    Cover cover() const;

    bool operator==(const FillParameters&) const = default;

    Json toJson() const;
    static FillParameters fromJson(const Json& json);
};

} // namespace qm
