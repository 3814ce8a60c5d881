#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Model/TiePolicy.h"
#include "Engine/Stitches/Stitch.h"

namespace qm {

class StitchBlock;

// The tie at anchor `from` stepping toward `toward`: for each pattern distance a stitch that
// far along (never beyond `toward`) and a stitch back at the anchor. Empty for manual or
// when both points coincide.
std::vector<Stitch> tieStitches(Point from, Point toward, TiePolicy policy);

// Inserts a tie-in after the first stitch record, toward the first differing stitch of the
// leading run of stitches that follows it; otherwise leaves the records unchanged.
void insertTieIn(std::vector<Stitch>& records, TiePolicy policy);

// Appends a tie-off back along the block's trailing run of stitches; returns the number of
// records appended (0 when the block does not end with a stitch that has a direction).
std::int64_t appendTieOff(StitchBlock& block, TiePolicy policy);

// The ties at a trim the program itself decides on (between an import's shapes, at a sewing
// clip's boundary, inside lettering): the design's policy, and a plain tie where the design
// leaves ties to the user, since a cut thread end that is not locked pulls out.
TiePolicy trimTiePolicy(TiePolicy designPolicy);

// The records with a trim in front of every travel (a run of jumps between stitches) that
// spans more than `thresholdMM` and holds no trim yet; under a policy other than manual the
// thread is locked before each such trim and where the travel lands.
std::vector<Stitch> trimmingLongTravel(const std::vector<Stitch>& records, double thresholdMM, TiePolicy policy);

} // namespace qm
