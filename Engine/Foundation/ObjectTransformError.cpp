/*
 * Supplies the two texts of a transform error: the sentence for the user and the bare case name,
 * both chosen by the stored case alone.
 */
#include "Engine/Foundation/ObjectTransformError.h"

namespace qm {

std::optional<std::string> ObjectTransformError::errorDescription() const
{
    switch (case_) {
    case Case::invalidTransform:
        return std::string("Enter finite values and a nonzero scale within the design's coordinate limits.");
    case Case::lockedObject: return std::string("Unlock every selected object before transforming it.");
    case Case::unsupportedObject: return std::string("This object type does not support transforms yet.");
    }
    // Reached only by a value outside the enumeration; each named case returns above.
    return std::nullopt;
}

std::string ObjectTransformError::caseText() const
{
    switch (case_) {
    case Case::invalidTransform: return "invalidTransform";
    case Case::lockedObject: return "lockedObject";
    case Case::unsupportedObject: return "unsupportedObject";
    }
    return {};
}

} // namespace qm
