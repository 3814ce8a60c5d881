#pragma once

// Appliqué generation: placement run, stop, tack-down run inside the placement line, stop,
// and a zigzag cover centred on the placement line; one block in the object's colour.

namespace qm {

class StitchBlock;
struct AppliqueObject;

// Fails with the range check's message, PolygonGeometry::Failure, the shared run and rail
// errors, or GenerationError::invalidParameter with "Appliqué source has no area",
// "Tackdown inset removes the entire appliqué", "Appliqué cover exceeds record limit" or
// "Appliqué has a degenerate cover corner". Never returns a partial block.
StitchBlock generateApplique(const AppliqueObject& object);

} // namespace qm
