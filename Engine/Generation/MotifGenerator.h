#pragma once

// Motif generation: a small line figure repeated along a path, or laid out on a rotated
// grid over the area bounded by the path and its holes.
//
// Motif units: x runs along the motif from 0 (its start) to 1 (its end), y across it; one
// unit is the object's motifSizeMM in both directions.

#include <string>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

class StitchBlock;
struct MotifObject;

struct MotifLibrary {
    MotifLibrary() = delete;

    struct Motif {
        // The key stored in MotifObject::motifID.
        std::string id;
        // Shown to the user.
        std::string name;
        // Sewn in order as one line, in motif units.
        std::vector<FPoint> points;

        bool operator==(const Motif&) const = default;
    };

    // "diamond", "chevron", "triangle", in this order; built once on first use.
    static const std::vector<Motif>& builtIns();
};

// The motif generator: resolves the motif (the custom motif when present, else the built-in
// whose id equals motifID exactly) and repeats it along the path, or hands over to
// generateMotifArea when the object has an area. One block in the object's colour.
// Fails with GenerationError::invalidParameter ("Motif size/spacing", "Unknown motif: <id>",
// "Too many motif repeats", "Too many motif stitches", and the shared geometry texts).
StitchBlock generateMotifPath(const MotifObject& object);

// Area placement: the motif on a serpentine grid turned by angleDegrees, in the cells that
// lie wholly inside the object's closed path and outside every hole.
// Fails with "Motif area angle", "Motif areas require closed polygon rings", "Motif area
// grid is too large; increase motif size/gap or simplify geometry", "Motif size/spacing" and
// the shared texts.
StitchBlock generateMotifArea(const MotifObject& object, const std::vector<Polyline>& holes,
                              const std::vector<FPoint>& motifPoints, double angleDegrees);

} // namespace qm
