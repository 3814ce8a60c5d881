#include "Engine/Geometry/BezierPathError.h"

namespace qm {

std::string BezierPathError::caseText() const
{
    switch (case_) {
    case Case::nonFiniteCoordinate: return "nonFiniteCoordinate";
    case Case::duplicateSegmentID: return "duplicateSegmentID";
    case Case::disconnectedSegments: return "disconnectedSegments";
    case Case::invalidParameter: return "invalidParameter";
    case Case::invalidFlatteningOptions: return "invalidFlatteningOptions";
    case Case::depthLimitExceeded: return "depthLimitExceeded";
    case Case::outputLimitExceeded: return "outputLimitExceeded";
    }
    return {};
}

} // namespace qm
