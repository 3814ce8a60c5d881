#pragma once

#include <string>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

// Refusals of design commands beyond the design's own list errors. No case carries a
// sentence of its own; the user sees the case name with its payload.
//   objectIDMismatch  a replacement (or a restored object) carries another id than the one
//                     it replaces, so a later undo would act on a different object
//   nestingTooDeep    batches nest deeper than DesignCommand::maxNestingDepth
//   notImportedBlock  the undo of a block's transform finds (or restores) an object of
//                     another kind under the id
class DesignCommandError : public Error {
public:
    enum class Case { objectIDMismatch, nestingTooDeep, notImportedBlock };

    static DesignCommandError objectIDMismatch(const Uuid& id, const Uuid& replacementID)
    {
        return DesignCommandError(Case::objectIDMismatch, id, replacementID);
    }
    static DesignCommandError nestingTooDeep() { return DesignCommandError(Case::nestingTooDeep, {}, {}); }
    static DesignCommandError notImportedBlock(const Uuid& id) { return DesignCommandError(Case::notImportedBlock, id, {}); }

    Case errorCase() const { return case_; }
    // objectIDMismatch: the id the command names and the id the new object carries;
    // notImportedBlock: the object's id.
    const Uuid& objectID() const { return id_; }
    const Uuid& replacementID() const { return replacementID_; }

    bool operator==(const DesignCommandError& other) const
    {
        return case_ == other.case_ && id_ == other.id_ && replacementID_ == other.replacementID_;
    }
    std::string caseText() const override;

private:
    DesignCommandError(Case errorCase, const Uuid& id, const Uuid& replacementID)
        : case_(errorCase), id_(id), replacementID_(replacementID)
    {
    }

    Case case_;
    Uuid id_;
    Uuid replacementID_;
};

} // namespace qm
