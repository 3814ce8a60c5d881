#pragma once

// Size, rotation and centre of an artwork layer in millimetres, and moved, scaled or rotated
// copies of it from typed values or handle drags. The layer maps the image's unit square
// onto the design: (u, v) lies at (tx + a·u + c·v, ty + b·u + d·v).

#include <optional>
#include <utility>

#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/ArtworkLayer.h"

namespace qm {

struct ArtworkPlacement {
    ArtworkPlacement() = delete;

    // A handle drag never makes an edge of the image shorter than this.
    static constexpr double minimumEdgeMM = 1.0;

    static double width(const ArtworkLayer& layer);
    static double height(const ArtworkLayer& layer);
    // The direction of the top edge, in (−180, 180].
    static double angle(const ArtworkLayer& layer);
    static FPoint center(const ArtworkLayer& layer);
    static FPoint point(const ArtworkLayer& layer, double u, double v);
    static std::pair<double, double> unitPosition(SelectionHandle handle);
    // Edges included; a degenerate layer contains nothing.
    static bool contains(const ArtworkLayer& layer, FPoint point);

    static ArtworkLayer moved(const ArtworkLayer& layer, double dx, double dy);
    // Turned about its centre.
    static ArtworkLayer rotated(const ArtworkLayer& layer, double degrees);
    // The angle of a drag about the layer's centre; with `snap` to multiples of 15°.
    static double rotation(const ArtworkLayer& layer, FPoint from, FPoint to, bool snap);
    // After dragging a handle by (dx, dy); nothing for the rotation handle, a degenerate
    // layer or a result that is not a valid layer. Never mirrors.
    static std::optional<ArtworkLayer> scaled(const ArtworkLayer& layer, SelectionHandle handle, double dx, double dy,
                                              bool free, bool fromCentre);
    // The layer at the typed size and angle, keeping its centre. Fails with
    // RasterArtwork::Error or GenerationError::invalidParameter (locked layer, bad numbers).
    static ArtworkLayer setting(const ArtworkLayer& layer, double widthMM, double heightMM, double angleDegrees);
};

} // namespace qm
