#pragma once

#include <optional>
#include <utility>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Model/RunParameters.h"

namespace qm {

class StitchBlock;

// A running stitch along a line, given either by its polyline `path` (no curve) or by its
// cubic source `curve`, in which case the path is empty and open.
struct RunObject {
    ObjectBase base;
    Polyline path;
    std::optional<BezierPath> curve;
    RunParameters parameters;

    RunObject() = default;
    RunObject(ObjectBase base, Polyline path, RunParameters parameters)
        : base(std::move(base)), path(std::move(path)), parameters(std::move(parameters))
    {
    }
    RunObject(ObjectBase base, BezierPath curve, RunParameters parameters)
        : base(std::move(base)), curve(std::move(curve)), parameters(std::move(parameters))
    {
    }

    bool operator==(const RunObject&) const = default;

    // A run with a curve is written without "path"; one without a curve writes "curve": null.
    Json toJson() const;
    // "curve" is read first; when present, "path" is not read and the path is empty and open.
    static RunObject fromJson(const Json& json);
};

} // namespace qm
