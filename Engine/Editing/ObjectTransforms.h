#pragma once

// Affine transforms of design objects in millimetres, and the extent of objects and
// selections. Pure functions of values; failures are ObjectTransformError (invalid
// transform, locked object) and Design::Error (unknown object).
//
// Only points, polylines, curves and direction angles move; lengths held in parameters
// (widths, spacings, stitch lengths, densities) never change.

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Editing/DesignCommand.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/PhotoCoverageField.h"

namespace qm {

// The transform that scales (sx, sy) first, then skews (x by tan(skewX), y by tan(skewY)),
// then rotates, all about `centre`, and then moves by `translation`. A mirror is a negative
// scale. Checks nothing.
AffineTransformMM transformAround(FPoint centre, FPoint translation, double rotationDegrees, double scaleX,
                                  double scaleY, double skewXDegrees, double skewYDegrees);

// ObjectTransformError::invalidTransform unless all six fields are finite and
// |a·d − b·c| > 1e-10.
void checkInvertible(const AffineTransformMM& transform);

// The angle of the image of the direction at `angleDegrees` under the linear part, in
// (−180, 180], rounded to nine decimals.
double mappingAngle(const AffineTransformMM& transform, double angleDegrees);

// The inverse map; nothing unless checkInvertible passes. A translation's inverse is the
// negated translation, exactly.
std::optional<AffineTransformMM> invertedTransform(const AffineTransformMM& transform);

// The block's records carried through the transform, each point rounded to the nearest
// machine unit (0.1 mm); kinds and colour index unchanged. Fails with invalidTransform when a
// point leaves the machine range.
StitchBlock transformedBlock(const StitchBlock& block, const AffineTransformMM& transform);

// Composition: `outer` after `inner`.
AffineTransformMM composing(const AffineTransformMM& outer, const AffineTransformMM& inner);

// The photo field with its transform replaced by `transform` after the field's own one.
PhotoCoverageField transformedCoverage(const PhotoCoverageField& field, const AffineTransformMM& transform);

// The object with its geometry carried through the transform; its base (sewing clip
// included) unchanged. Fails with lockedObject, then invalidTransform.
DesignObject transformingGeometry(const DesignObject& object, const AffineTransformMM& transform);
// transformingGeometry, then the sewing clip carried through the same transform.
DesignObject transformed(const DesignObject& object, const AffineTransformMM& transform);

// The extent of the object's own geometry (control points of curves included), ignoring
// its sewing clip; nothing without points. Lettering is measured through its layout.
std::optional<FBounds> computeGeometryBounds(const DesignObject& object);
// The geometry bounds cut to the sewing clip's bounds; nothing when they do not meet.
std::optional<FBounds> geometryBounds(const DesignObject& object);
// The union of the geometry bounds of the objects with the ids; unknown ids are ignored.
std::optional<FBounds> selectionBounds(const Design& design, const std::set<Uuid>& ids);

// Replaces each object with an id in the set by its transformed version, in place; all or
// nothing. Fails with invalidTransform (before anything else), Design::Error::unknownObject
// or the first object's failure in sewing order.
void transformObjects(Design& design, const std::set<Uuid>& ids, const AffineTransformMM& transform);
// What transformObjects puts in place: (index, transformed object) in sewing order, with its
// checks and failures; the design itself is not touched.
std::vector<std::pair<std::size_t, DesignObject>> transformedObjects(const Design& design, const std::set<Uuid>& ids,
                                                                     const AffineTransformMM& transform);

// The history step of transforming the objects with the ids: one DesignCommand::TransformObject
// per object that the transform changes, in sewing order (the first object with each id).
// Checks and fails as transformedObjects. The editor performs them as one batch; an empty
// list means nothing changes.
std::vector<DesignCommand> transformCommands(const Design& design, const std::set<Uuid>& ids,
                                             const AffineTransformMM& transform);
// The commands that carry the committed design to the changed objects (a gesture's outcome):
// an object that is exactly `transform` of its committed version becomes TransformObject,
// any other changed object ReplaceObject; an object equal to its committed version none.
// Never fails: an object the transform cannot reach is simply replaced.
std::vector<DesignCommand> transformReplacements(const Design& committed, const std::vector<DesignObject>& changed,
                                                 const std::optional<AffineTransformMM>& transform);

// How lettering reaches geometry: the laid-out objects of a lettering object (covered travel
// on or off). Lettering layout installs itself here once at start-up; until then lettering
// is measured from the stitches of the registered lettering generator, and operations that
// need the laid-out objects fail with GenerationError::notImplemented(lettering). Passing an
// empty function removes it.
using LetteringLayoutObjects = std::function<std::vector<DesignObject>(const LetteringObject&, bool coveredTravel)>;
void setLetteringLayoutObjects(LetteringLayoutObjects layout);
// The installed layout's objects; fails with its errors or notImplemented(lettering).
std::vector<DesignObject> layOutLettering(const LetteringObject& lettering, bool coveredTravel);

} // namespace qm
