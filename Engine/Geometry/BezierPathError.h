#pragma once

#include <string>

#include "Engine/Foundation/Error.h"

namespace qm {

// The error of building, splitting and flattening Bezier paths. Each case has a plain
// sentence for whoever meets it (an import, an edit, stitch generation); callers that know
// more may word their own.
//   nonFiniteCoordinate       a segment would get an infinite or not-a-number coordinate
//   duplicateSegmentID        two segments of one path would share an id
//   disconnectedSegments      a segment does not start exactly where the previous one ends
//   invalidParameter          a curve parameter or direction is out of range
//   invalidFlatteningOptions  the tolerance, depth limit or point limit is out of range
//   depthLimitExceeded        a piece of a curve is still not flat at the depth limit
//   outputLimitExceeded       the flattened polyline would exceed the point limit
class BezierPathError : public Error {
public:
    enum class Case {
        nonFiniteCoordinate,
        duplicateSegmentID,
        disconnectedSegments,
        invalidParameter,
        invalidFlatteningOptions,
        depthLimitExceeded,
        outputLimitExceeded,
    };

    explicit BezierPathError(Case errorCase) : case_(errorCase) {}

    Case errorCase() const { return case_; }
    bool operator==(const BezierPathError& other) const { return case_ == other.case_; }

    std::string caseText() const override;
    std::optional<std::string> errorDescription() const override;

private:
    Case case_;
};

} // namespace qm
