#pragma once

// The source geometry of stitch objects as flat outlines in millimetres, before any stitches
// are generated, and how such outlines are fitted into a frame to be stroked.

#include <optional>
#include <vector>

#include "Engine/Geometry/Polyline.h"

namespace qm {

class DesignObject;

// The outlines of the objects in order: a run's path (its curve flattened at 0.05 mm, at most
// 20 halvings and 100,000 points, when it has one), a satin's left then right rail, a fill's
// outline then its holes; other kinds add nothing. A curve that cannot be flattened gives the
// run's stored path, or, with `strict`, ends the call with the flattening's error. Checks for
// cancellation before each object. Polylines are kept as they are, empty ones too.
std::vector<Polyline> sourceGeometryPaths(const std::vector<DesignObject>& objects, bool strict = false);

// The mapping that draws outlines into a frame of `width` × `height` points: one scale on
// both axes, leaving 8 points at the top and left, y not flipped; an extent under 1 mm counts
// as 1 mm. Nothing when there are no points.
struct SourceFit {
    double scale = 1;
    double minX = 0;
    double minY = 0;

    static constexpr double margin = 8;
    static std::optional<SourceFit> of(const std::vector<Polyline>& paths, double width, double height);
    FPoint map(FPoint p) const { return {(p.x - minX) * scale + margin, (p.y - minY) * scale + margin}; }
};

} // namespace qm
