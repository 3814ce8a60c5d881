#pragma once

// A generation run kept so that the next run of a design that shares its leading objects
// starts where those objects end instead of at the first object.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

struct ResumableGeneration {
    // The pipeline's state just before one object (or, last, after all of them): what the
    // records generated so far leave for the objects that follow.
    struct Boundary {
        // Finished colour blocks; the open block, when there is one, is the next block of
        // the result and holds `currentCount` records of colour `currentColor` so far.
        std::size_t finishedBlocks = 0;
        bool hasCurrent = false;
        std::int64_t currentColor = 0;
        std::int64_t currentCount = 0;
        // Spans so far, the last one ending at `lastSpanEnd` (a pending tie-off may still
        // extend it).
        std::size_t spans = 0;
        std::int64_t lastSpanEnd = 0;
        std::optional<Point> lastPoint;
        bool tieOffPending = false;
        std::vector<Polyline> previousCoverage;

        bool operator==(const Boundary&) const = default;
    };

    GeneratedDesignSequence generated;
    // What the run was made from: the objects and every setting the pipeline reads.
    std::vector<DesignObject> objects;
    std::optional<TiePolicy> tiePolicy;
    std::optional<bool> hiddenTravel;
    GenerationContext context;
    // One per object and one after the last.
    std::vector<Boundary> boundaries;
    // Leading objects, and finished blocks of theirs, taken over unchanged from the run this
    // one resumed (0 for a whole run).
    std::size_t resumedObjects = 0;
    std::size_t resumedBlocks = 0;

    bool operator==(const ResumableGeneration&) const = default;
};

// The stitches of one of the design's objects, already generated on their own with `context`
// (what generateStitches gives): a run whose context for that object is the same takes them
// instead of generating the object again.
struct KnownObjectStitches {
    Uuid objectID;
    GenerationContext context;
    StitchBlock block;
};

// What generateDetailedSequence gives for the design, with the states to resume from. With
// `earlier`, the leading objects the design shares with it (under the same settings) are not
// generated again: their blocks, spans and state are taken from it. The result is the same
// either way.
ResumableGeneration generateResumable(const Design& design, const GenerationContext& context,
                                      const ResumableGeneration* earlier = nullptr);
// The same, keeping the design's objects by moving them out of it once the run succeeded.
ResumableGeneration generateResumable(Design&& design, const GenerationContext& context,
                                      const ResumableGeneration* earlier = nullptr,
                                      const KnownObjectStitches* known = nullptr);

} // namespace qm
