#pragma once

#include <optional>
#include <string>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

// A reference picture that lies under the stitches. It names an image asset of the design
// document and places the unit image square on the design with an affine map in
// millimetres: x = tx + a·u + c·v, y = ty + b·u + d·v. The record checks nothing; the
// document's artwork validation decides whether a layer is acceptable.
struct ArtworkLayer {
    Uuid id;
    std::string assetPath;
    std::string name;
    std::optional<std::string> vectorSourcePath;
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
    double tx = 0;
    double ty = 0;
    double opacity = 0.5;
    bool visible = true;
    bool locked = false;

    ArtworkLayer() = default;
    // A new unrotated layer covering (0, 0) to (widthMM, heightMM).
    ArtworkLayer(Uuid id, std::string assetPath, std::string name, double widthMM, double heightMM);

    bool operator==(const ArtworkLayer&) const = default;

    Json toJson() const;
    static ArtworkLayer fromJson(const Json& json);
};

} // namespace qm
