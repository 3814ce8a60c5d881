/*
 * Turns a resize refusal into a sentence for the user and a short text naming its case. Both
 * methods switch on the stored case, and only recordLimit also uses the stored limit.
 */
#include "Engine/Editing/ResizeError.h"

namespace qm {

std::optional<std::string> ResizeError::errorDescription() const
{
    // The switch has no default label, so a compiler can warn when a new case lacks its sentence.
    // The return after it covers a value outside the enumeration.
    switch (case_) {
    case Case::recordLimit:
        return "Keeping the original stitch spacing at this size needs more than " + std::to_string(limit_) +
               " records in one block. Resize in smaller steps, or keep the stitch count instead.";
    case Case::emptySelection: return std::string("Select at least one object to resize.");
    case Case::invalidScale: return std::string("Enter a finite size between 1% and 10,000% of the current selection.");
    case Case::invalidSpacing: return std::string("Choose a finite cover row spacing from 0.2 to 2 mm.");
    case Case::unknownExtent: return std::string("This selection has no measurable extent to resize.");
    }
    return std::nullopt;
}

std::string ResizeError::caseText() const
{
    switch (case_) {
    // The payload keeps refusals with different limits apart in the text.
    case Case::recordLimit: return caseWithPayload("recordLimit", std::to_string(limit_));
    case Case::emptySelection: return "emptySelection";
    case Case::invalidScale: return "invalidScale";
    case Case::invalidSpacing: return "invalidSpacing";
    case Case::unknownExtent: return "unknownExtent";
    }
    return "unknown";
}

} // namespace qm
