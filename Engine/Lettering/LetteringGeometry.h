#pragma once

// Geometry of the run, satin and fill objects that glyphs are made of: mapping through an
// affine transform and measuring their extent. Other object kinds are left alone.

#include <optional>

#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FBounds.h"

namespace qm {

class DesignObject;

// Fails with ObjectTransformError(invalidTransform) unless all six entries are finite and the
// determinant's magnitude is above 1e-10.
void checkInvertible(const AffineTransformMM& transform);

// The object with every point of its geometry (paths, rails, outlines, holes, curves, entry
// and exit points, split paths and sewing clip) mapped. Fails with
// ObjectTransformError(invalidTransform) at the first point that leaves the machine range.
DesignObject transformedObject(const DesignObject& object, const AffineTransformMM& transform);

// The rectangle around the object's geometry, cut to its sewing clip's extent; nothing for
// an object without points (or of another kind).
std::optional<FBounds> objectGeometryBounds(const DesignObject& object);

} // namespace qm
