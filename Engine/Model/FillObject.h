#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/FillParameters.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Model/PhotoCoverageField.h"

namespace qm {

// A filled area: an outline less its holes. With a photo coverage field the source-photo
// tones control the sewn density inside the outline.
struct FillObject {
    ObjectBase base;
    std::optional<PhotoCoverageField> coverage;
    Polyline outline;
    std::vector<Polyline> holes;
    FillParameters parameters;

    FillObject() = default;
    FillObject(ObjectBase base, Polyline outline, std::vector<Polyline> holes, FillParameters parameters)
        : base(std::move(base)), outline(std::move(outline)), holes(std::move(holes)),
          parameters(std::move(parameters))
    {
    }

    bool operator==(const FillObject&) const = default;

    Json toJson() const;
    static FillObject fromJson(const Json& json);
};

} // namespace qm
