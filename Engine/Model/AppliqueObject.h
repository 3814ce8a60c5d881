#pragma once

#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/ObjectBase.h"

namespace qm {

class StitchBlock;

// The seven appliqué settings, all in millimetres. Nothing is checked when the record is
// built or decoded; validate() is the range check.
struct AppliqueParameters {
    // Stitch length of the placement and tack-down runs (> 0).
    double runLengthMM = 2.5;
    // How far inside the outline the tack-down run lies (0 ... 100).
    double tackdownInsetMM = 0.5;
    // Width of the cover border (0.1 ... 20).
    double coverWidthMM = 3.0;
    // Spacing of the cover stitches (≥ 0.1).
    double coverSpacingMM = 0.4;
    // Longest single cover stitch (> 0).
    double maximumCoverStitchMM = 10.0;
    // Margin around the outline for the cut fabric piece (−100 ... 100).
    double fabricMarginMM = 0;
    // Cutter kerf; half of it is added to the cut outline (0 ... 5).
    double cutterKerfMM = 0;

    // Fails with ParameterError::invalidParameter at the first value out of range
    // (non-finite values are out of range for every field).
    void validate() const;

    bool operator==(const AppliqueParameters&) const = default;

    Json toJson() const;
    static AppliqueParameters fromJson(const Json& json);
};

// A piece of fabric placed on the design: its outline with optional holes and the settings
// of its placement line, tack-down and cover border.
struct AppliqueObject {
    ObjectBase base;
    Polyline outline;
    std::vector<Polyline> holes;
    AppliqueParameters parameters;

    AppliqueObject() = default;
    AppliqueObject(ObjectBase base, Polyline outline, std::vector<Polyline> holes, AppliqueParameters parameters)
        : base(std::move(base)), outline(std::move(outline)), holes(std::move(holes)), parameters(parameters)
    {
    }

    bool operator==(const AppliqueObject&) const = default;

    Json toJson() const;
    static AppliqueObject fromJson(const Json& json);
};

} // namespace qm
