#pragma once

// Pairs of objects whose underlay stitches cross, touch or come within 0.2 mm of each other.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

struct UnderlayOverlap {
    UnderlayOverlap() = delete;

    struct Segment {
        Uuid owner;
        FPoint a;
        FPoint b;
        bool operator==(const Segment&) const = default;
    };

    // A bucket of the 2 mm grid anchored at the origin.
    struct Cell {
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool operator==(const Cell&) const = default;
    };

    using Input = std::vector<std::pair<Uuid, StitchBlock>>;
    // Symmetric: B is under A exactly when A is under B; owners without neighbours have no key.
    using Result = std::map<Uuid, std::set<Uuid>>;

    // The underlay-only block of one object with its sewing clip applied. Satins and fills
    // have underlay; lettering joins its components' underlay; other kinds give an empty
    // block in the object's colour.
    static StitchBlock underlayBlock(const DesignObject& object);

    // The proximity check. Fails with GenerationError::invalidParameter on its work limits.
    static Result check(const Input& blocks);
    // The same, also ending with CancellationError when the current task is cancelled.
    static Result checkCancellable(const Input& blocks);

    // Two segments cross, touch or come within 0.2 mm (plus 1e-9 mm).
    static bool close(const FPoint& p0, const FPoint& p1, const FPoint& q0, const FPoint& q1);

private:
    static StitchBlock underlayStitches(const DesignObject& object);
    static Result run(const Input& blocks, bool cancellable);
};

} // namespace qm
