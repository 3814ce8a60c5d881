#pragma once

// Geometry of the run, satin and fill objects that glyphs are made of: mapping through an
// affine transform and measuring their extent. Other object kinds are left alone.

#include <optional>

#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Editing/ObjectTransforms.h"

namespace qm {

class DesignObject;

// checkInvertible (Engine/Editing/ObjectTransforms.h) refuses a transform that is not finite
// or whose determinant's magnitude is not above 1e-10.

// The object with every point of its geometry (paths, rails, outlines, holes, curves, entry
// and exit points, split paths and sewing clip) mapped. Fails with
// ObjectTransformError(invalidTransform) at the first point that leaves the machine range.
DesignObject transformedObject(const DesignObject& object, const AffineTransformMM& transform);

// The rectangle around the object's geometry, cut to its sewing clip's extent; nothing for
// an object without points (or of another kind).
std::optional<FBounds> objectGeometryBounds(const DesignObject& object);

} // namespace qm
