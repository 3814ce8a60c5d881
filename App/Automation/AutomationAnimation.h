#pragma once

#include <optional>
#include <string>

#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Model/ArtworkLayer.h"

namespace qm {

// One frame of the runner's animated edits, from the eased progress e (0…1), the kind
// ("move", "scale", "rotate"; anything else moves) and the amount v (millimetres, final scale
// factor or degrees).
namespace AutomationAnimation {

// Eases progress p: p × p × (3 − 2p).
double smoothstep(double p);

// The drag of the selected objects, whose bounds were taken at the start.
SelectionDrag selectionDrag(const std::string& kind, double v, double e, const FBounds& bounds);

// The artwork layer, always derived from the layer as it was at the start. Scaling drags the
// bottom-right handle along the layer's own diagonal, so a turned layer scales like an
// upright one (top-left corner fixed); nothing when the drag would make the layer degenerate.
std::optional<ArtworkLayer> artworkLayer(const std::string& kind, double v, double e, const ArtworkLayer& start);

// The undo labels of the final commit.
std::string selectionLabel(const std::string& kind);
std::string artworkLabel(const std::string& kind);

} // namespace AutomationAnimation

} // namespace qm
