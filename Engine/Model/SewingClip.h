#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

struct AffineTransformMM;

// A sewing boundary: the generated stitches of an object are cut to the area inside it.
// The area is what an odd number of rings cover; points lying on an excluded edge (a shared
// border with a neighbouring clip) count as outside.
struct SewingClip {
    // Closed rings in millimetres (even-odd rule).
    std::vector<Polyline> rings;
    // Shared edges, each one straight segment of exactly two points.
    std::vector<Polyline> excludedEdges;

    SewingClip() = default;
    SewingClip(std::vector<Polyline> rings, std::vector<Polyline> excludedEdges)
        : rings(std::move(rings)), excludedEdges(std::move(excludedEdges))
    {
    }

    // Bounds of every ring point; nothing when the rings hold no points.
    std::optional<FBounds> bounds() const;

    // Every ring and edge point mapped; fails with ObjectTransformError::invalidTransform at
    // the first point the transform refuses.
    SewingClip transformed(const AffineTransformMM& transform) const;

    // The clip of the area common to both; the excluded edges of both, this clip's first.
    // Fails with PolygonGeometry::Failure.
    SewingClip intersecting(const SewingClip& other) const;

    bool operator==(const SewingClip&) const = default;

    Json toJson() const;
    static SewingClip fromJson(const Json& json);
};

// The rings of polygon regions, each outline followed by its holes.
std::vector<Polyline> sewingClipRings(const std::vector<PolygonGeometry::Region>& regions);

} // namespace qm
