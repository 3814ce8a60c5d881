#pragma once

// The one way from a lettering object to geometry and stitches. A lettering object stores
// text and a copy of its font; the layout turns it into the run, satin and fill objects of
// its glyphs, scaled, placed on a straight, arc or circle baseline and given derived ids.

#include <optional>
#include <vector>

#include "Engine/Geometry/FBounds.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

class DesignObject;
class StitchBlock;
struct GenerationContext;
struct LetteringObject;

namespace LetteringLayout {

// The laid-out objects in sewing order. `coveredTravel` is true when the caller sews travel
// between letters as hidden runs; it keeps the objects' own jump choice after the first.
// Fails with GenerationError::invalidParameter, ObjectTransformError, the font's and the
// overrides' errors, or CancellationError. Pure and deterministic.
std::vector<DesignObject> objects(const LetteringObject& lettering, bool coveredTravel);

// objects(lettering, coveredTravel), with the index of the character (counted over the lines,
// blanks included) each object belongs to: a letter may sew in more pieces than its glyph
// has components (a run sewn out and back is split where the needle enters it).
std::vector<DesignObject> objectsByCharacter(const LetteringObject& lettering, bool coveredTravel,
                                             std::vector<std::size_t>& characterOfObject);

// The objects a lettering becomes when converted to editable objects: objects(lettering,
// false), with a trim before each object whose travel from the one before would show over
// bare fabric (markTrimsBeforeVisibleTravel). Fails like objects().
std::vector<DesignObject> convertedObjects(const LetteringObject& lettering);

// The lettering's stitches in one block of its colour: every laid-out object generated, with
// a jump (and a trim when asked) or a hidden run between objects. Fails like objects(), with
// the generators' errors, or with "Lettering exceeds two million stitch records.".
StitchBlock generate(const LetteringObject& lettering, const GenerationContext& context);

// The rectangle around the laid-out objects (covered travel off); nothing when the layout
// fails or yields nothing with bounds.
std::optional<FBounds> bounds(const LetteringObject& lettering);

// The area the objects cover, as the layout unites a letter's pieces to find its parts and
// counters: each column's outline and each run's thread (a band along each step, as wide as
// the thread) wound the one way whichever way its rails run, a fill's holes kept as holes,
// all grown 0.05 mm to close the cracks between pieces, united and shrunk back. Throws
// PolygonGeometry::Failure.
std::vector<PolygonGeometry::Region> unitedOutline(const std::vector<DesignObject>& objects);

} // namespace LetteringLayout

// Makes generate() the lettering entry point of stitch generation (setLetteringGenerator).
// Idempotent and thread-safe. It also runs on its own when a program links the lettering
// layout, but programs that generate designs without touching lettering code must call it
// once at start-up.
void registerLetteringGeneration();

} // namespace qm
