#pragma once

// Editing operations as free functions of the design: each gives the command that performs
// it, or the sentence that refuses it, and the caller commits the command at the revision it
// checked. A refusal is the operation's own; it never reads an error left by an earlier one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Editing/DesignCommand.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

// A command to commit, or the sentence that refuses the operation.
struct EditOutcome {
    std::optional<DesignCommand> command;
    std::string refusal;

    static EditOutcome refused(std::string_view sentence) { return {std::nullopt, std::string(sentence)}; }
    static EditOutcome perform(DesignCommand command) { return {std::move(command), {}}; }
};

namespace objectOperations {

inline constexpr std::string_view objectChangedRefusal = "The object changed. Reopen its properties before applying.";
inline constexpr std::string_view objectLockedRefusal = "The object is locked. Unlock it before applying.";

// Replaces the design's object with the edited one's id, which must still equal `expected`
// (when the design holds no such object any more, it changed too) and be unlocked; the edited
// object must sew with the default generation options and keeps the provenance of the object
// it replaces.
EditOutcome changeObject(const Design& design, const DesignObject& edited, const DesignObject& expected);

// Replaces the design's object with the edited one's id, keeping its provenance. Refused
// silently (an empty refusal) when the object is missing or locked; with objectChangedRefusal
// when `expected` is given and the design's object differs from it; with the generation error
// when the edited object cannot be sewn.
EditOutcome replacedObject(const Design& design, const DesignObject& edited,
                           const std::optional<DesignObject>& expected);
// Commits replacedObject at `revision` as one step `label`; refused silently (false, lastError
// untouched) on a read-only document, else a refusal's sentence goes to lastError
// (objectChangedRefusal when the document moved on). True when in force, lastError clear.
bool applyObjectChange(DesignEditorModel& editor, std::uint64_t revision, const DesignObject& edited,
                       const std::string& label, const std::optional<DesignObject>& expected = std::nullopt);

// Removes the object `id` at `index` and inserts `replacements` in its place, as one batch.
DesignCommand replacementBatch(const Uuid& id, std::size_t index, const std::vector<DesignObject>& replacements);
// True when the design already holds the id of one of the objects.
bool holdsAnyID(const Design& design, const std::vector<DesignObject>& objects);

// Commits the outcome through the editor's single edit path as one step `label`, at
// `revision`. Returns nothing when it is in force, else the sentence: the outcome's refusal,
// the read-only message, the command's failure, or `staleRefusal` when the document moved on.
std::optional<std::string> commit(DesignEditorModel& editor, std::uint64_t revision, const std::string& label,
                                  EditOutcome outcome, std::string_view staleRefusal);
// The same, with the sentence, when there is one, left in the editor's lastError (an empty
// refusal passes over silently). True when in force.
bool commitReporting(DesignEditorModel& editor, std::uint64_t revision, const std::string& label, EditOutcome outcome,
                     std::string_view staleRefusal);

} // namespace objectOperations

} // namespace qm
