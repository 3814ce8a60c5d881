#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/CustomMotif.h"
#include "Engine/Model/MotifParameters.h"
#include "Engine/Model/ObjectBase.h"

namespace qm {

// The area variant of a motif object: motifs fill the area of the path less these holes.
struct MotifArea {
    std::vector<Polyline> holes;
    double angleDegrees = 0;

    MotifArea() = default;
    MotifArea(std::vector<Polyline> holes, double angleDegrees) : holes(std::move(holes)), angleDegrees(angleDegrees)
    {
    }

    bool operator==(const MotifArea&) const = default;

    Json toJson() const;
    static MotifArea fromJson(const Json& json);
};

// A motif repeated along a path, or over its area when `area` is present. A custom motif,
// when present, is used instead of looking `motifID` up in the motif library.
struct MotifObject {
    ObjectBase base;
    Polyline path;
    std::string motifID;
    std::optional<CustomMotif> customMotif;
    std::optional<MotifArea> area;
    MotifParameters parameters;

    MotifObject() = default;
    MotifObject(ObjectBase base, Polyline path, std::string motifID, MotifParameters parameters)
        : base(std::move(base)), path(std::move(path)), motifID(std::move(motifID)), parameters(std::move(parameters))
    {
    }

    bool operator==(const MotifObject&) const = default;

    Json toJson() const;
    static MotifObject fromJson(const Json& json);
};

} // namespace qm
