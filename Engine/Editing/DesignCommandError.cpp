/*
 * Turns a refused command's case into text: the case name, followed in parentheses-free input by
 * the ids that the case carries.
 */
#include "Engine/Editing/DesignCommandError.h"

namespace qm {

std::string DesignCommandError::caseText() const
{
    switch (case_) {
    case Case::objectIDMismatch:
        return caseWithPayload("objectIDMismatch", id_.string() + ", " + replacementID_.string());
    case Case::nestingTooDeep: return "nestingTooDeep";
    case Case::notImportedBlock: return caseWithPayload("notImportedBlock", id_.string());
    }
    return "unknown";
}

} // namespace qm
