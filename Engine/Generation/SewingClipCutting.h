#pragma once

#include "Engine/Model/SewingClip.h"
#include "Engine/Model/TiePolicy.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// The block cut to the area: segments shortened at the boundary, outside parts dropped,
// a trim and a jump where the thread would leave and re-enter (only a jump where it re-enters
// within the short-travel distance of where it left), the thread tied with `trimTies` before
// each such trim and where it lands. Fails with the task's
// cancellation error, PolygonGeometry::Failure for invalid rings, and
// GenerationError::invalidParameter for invalid shared edges or too much work.
StitchBlock cutToSewingClip(const StitchBlock& block, const SewingClip& clip,
                            TiePolicy trimTies = TiePolicy::automatic);

} // namespace qm
