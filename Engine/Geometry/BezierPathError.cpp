/*
 * Gives each error case two texts: a short name spelled exactly like its enumerator, and a full
 * sentence that can be shown to a person. Both switches list all the cases and have no default
 * label, so a new case needs an entry in each, and compilers that warn about unhandled enumerators
 * will point out a forgotten one.
 */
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
    // Reached only if case_ holds a value that is no enumerator; the name is then empty.
    return {};
}

std::optional<std::string> BezierPathError::errorDescription() const
{
    switch (case_) {
    case Case::nonFiniteCoordinate: return "The shape has coordinates too large to work with.";
    case Case::duplicateSegmentID: return "The shape's outline is damaged: two of its segments share an identifier.";
    case Case::disconnectedSegments: return "The shape's outline is damaged: its segments do not join.";
    case Case::invalidParameter: return "A point on the shape's outline is out of range.";
    case Case::invalidFlatteningOptions: return "The shape's curves cannot be followed with these settings.";
    case Case::depthLimitExceeded: return "A curve of the shape is too finely detailed to follow.";
    case Case::outputLimitExceeded:
        return "The shape has too many curve points to sew. Simplify it, or split it into several objects.";
    }
    // As in caseText, only a value outside the enumerators gets here.
    return std::nullopt;
}

} // namespace qm
