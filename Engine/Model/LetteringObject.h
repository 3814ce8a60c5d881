#pragma once

#include <optional>
#include <string>
#include <utility>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringParameters.h"
#include "Engine/Model/ObjectBase.h"

namespace qm {

// A text set in an embroidery font. `embeddedFont` is a full copy of the font kept with the
// object, so the design never depends on an installed font.
struct LetteringObject {
    ObjectBase base;
    std::string text;
    std::string fontID;
    std::optional<EmbroideryFont> embeddedFont;
    std::optional<AffineTransformMM> transform;
    LetteringParameters parameters;

    LetteringObject() = default;
    LetteringObject(ObjectBase base, std::string text, std::string fontID, LetteringParameters parameters)
        : base(std::move(base)), text(std::move(text)), fontID(std::move(fontID)), parameters(std::move(parameters))
    {
    }

    bool operator==(const LetteringObject&) const = default;

    Json toJson() const;
    static LetteringObject fromJson(const Json& json);
};

} // namespace qm
