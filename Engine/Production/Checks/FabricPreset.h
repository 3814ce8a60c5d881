#pragma once

// Built-in starting values for stitching on one kind of material. A design names its fabric
// by id in its metadata; the checks and the editor look the preset up here.

#include <optional>
#include <string>
#include <vector>

#include "Engine/Model/DesignObject.h"
#include "Engine/Model/Underlay.h"

namespace qm {

struct FabricPreset {
    std::string id;
    std::string name;
    std::string explanation;
    // Starting row spacing of fills and stitch spacing of satins.
    double spacingMM = 0;
    double compensationMM = 0;
    double runLengthMM = 0;
    double minimumSatinWidthMM = 0;
    double minimumTextHeightMM = 0;
    // Thread density (mm of thread per mm²) at which a spot warns / is dangerous.
    double warningDensity = 0;
    double dangerDensity = 0;
    // The satin underlay of the fabric.
    Underlay underlay;

    bool operator==(const FabricPreset&) const = default;

    // The fixed table, built once and shared.
    static const std::vector<FabricPreset>& all();
    // The preset with exactly this id; the first preset ("cotton") otherwise.
    static const FabricPreset& named(const std::optional<std::string>& id);

    // The object with this preset's starting values, or unchanged for kinds it leaves alone.
    DesignObject applying(const DesignObject& object) const;
};

} // namespace qm
