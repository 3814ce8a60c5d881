#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/Stitch.h"

// Edits of imported stitch objects that work on their raw records: merging neighbours of one
// colour, splitting at a record, regrouping the sewing order by colour, inserting trims and
// stops, switching a record between stitch and jump, and removing a record. Each changes the
// design in place; a failed edit leaves it exactly as it was (every check runs first).

namespace qm {

// The refusal of an imported-stitch edit. No case carries a sentence; the user sees the case
// name, and for notImported the object id in parentheses.
class DesignEditError : public Error {
public:
    enum class Case {
        // The object exists but is not an imported stitch object.
        notImported,
        // The objects to merge are not neighbours in the sewing order.
        notConsecutive,
        // The objects to merge do not share one palette colour.
        differentColors,
        // A record index outside the accepted range, a split that cuts off nothing, or a
        // control kind other than trim or stop.
        badIndex,
    };

    static DesignEditError notImported(const Uuid& id) { return DesignEditError(Case::notImported, id); }
    static DesignEditError notConsecutive() { return DesignEditError(Case::notConsecutive, Uuid{}); }
    static DesignEditError differentColors() { return DesignEditError(Case::differentColors, Uuid{}); }
    static DesignEditError badIndex() { return DesignEditError(Case::badIndex, Uuid{}); }

    Case errorCase() const { return case_; }
    // The id of notImported.
    const Uuid& objectID() const { return id_; }

    bool operator==(const DesignEditError& other) const { return case_ == other.case_ && id_ == other.id_; }

    std::string caseText() const override;

private:
    DesignEditError(Case errorCase, const Uuid& id) : case_(errorCase), id_(id) {}

    Case case_;
    Uuid id_;
};

// Merges the imported objects with these ids (in any order; they must be neighbours of one
// colour) into the lowest-placed one and returns its id. Fewer than two ids change nothing
// and return the only id, or a new UUID for none. Fails with Design::Error or DesignEditError.
Uuid mergeImported(Design& design, const std::vector<Uuid>& ids);

// Splits the imported object before record `atStitch` (0 < atStitch < number of records);
// the second part becomes a new object right after it, whose id is returned.
Uuid splitImported(Design& design, const Uuid& id, std::int64_t atStitch);

// Stable grouping of all objects by colour, colours in order of first appearance.
void regroupByColor(Design& design);
// True when every colour's objects already stand together, so regrouping changes nothing.
bool isGroupedByColor(const Design& design);

// Inserts a trim or stop record before index `before` (0 … number of records).
void insertControl(Design& design, Stitch::Kind kind, const Uuid& id, std::int64_t before);

// Switches the record at `at` between stitch and jump; other combinations change nothing.
void setStitchKind(Design& design, Stitch::Kind kind, const Uuid& id, std::int64_t at);

// Removes the record at `at`.
void removeStitch(Design& design, const Uuid& id, std::int64_t at);

} // namespace qm

template <>
struct std::hash<qm::DesignEditError> {
    std::size_t operator()(const qm::DesignEditError& error) const noexcept;
};
