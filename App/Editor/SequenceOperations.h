#pragma once

// Sewing-order operations and the record edits of imported stitch blocks, as free functions of
// the design: moving an object in the order, regrouping and merging imported blocks, thread
// ties and hidden travel, showing and hiding, control records, jumps and splits, a sewing-order
// proposal, and a run used as a satin's split path. Each builds the command that performs it,
// or the sentence that refuses it (empty for an edit passed over silently), and commits it as
// one undo step at the revision the caller saw.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/SequenceOptimizer.h"
#include "Engine/Model/TiePolicy.h"

namespace qm::sequenceOperations {

// A commit at a revision the document has moved on from; callers pass the revision they read
// the design at, so it is seen only when an edit slipped in between.
inline constexpr std::string_view staleRefusal = "The design changed meanwhile. Try the edit again.";
inline constexpr std::string_view proposalReadOnlyRefusal = "This design is read-only.";

// The whole object list replaced by the one `edit` makes of a copy of the design, so merges,
// splits and reorders of any extent are one step; a failing edit refuses with its sentence.
EditOutcome editedObjectList(const Design& design, const std::function<void(Design&)>& edit);
// The object moved by `offset` places, clamped to the first and last place; silently refused
// when its place would not change.
EditOutcome movedObject(const Design& design, const Uuid& id, std::int64_t offset);
// The run of a selection of one visible, unlocked run and one visible, unlocked satin, made
// the satin's split path and removed; silently refused for any other selection.
EditOutcome runAsSatinSplit(const Design& design, const std::set<Uuid>& selection);

// Each commits at `revision` as one step; a refusal's sentence goes to lastError (a silent one
// changes nothing), as does the read-only message.
void moveObject(DesignEditorModel& editor, std::uint64_t revision, const Uuid& id, std::int64_t offset); // "Reorder"
// The objects grouped by thread colour, colours in order of first appearance.
void regroupByColor(DesignEditorModel& editor, std::uint64_t revision, const std::string& label);
// The selected imported block merged with the next one, as "Merge Blocks".
void mergeSelectedWithNext(DesignEditorModel& editor, std::uint64_t revision);
// The design's thread ties (absent counts as manual), as "Manual Ties", "Automatic Ties" or
// "Compact Lock Ties"; nothing when unchanged.
void setTieMode(DesignEditorModel& editor, std::uint64_t revision, TiePolicy policy);
// Travel sewn under same-colour stitching ("Hide Travel") or as jumps ("Show Travel as
// Jumps"); nothing when unchanged (absent counts as off).
void setHiddenTravel(DesignEditorModel& editor, std::uint64_t revision, bool hidden);
// Shows or hides one object, as "Show" or "Hide".
void setObjectVisibility(DesignEditorModel& editor, std::uint64_t revision, const Uuid& id, bool visible);
// Record edits of the selected imported block; nothing without a selected object. `kind` is
// trim or stop; labels "Insert Trim", "Insert Stop".
void insertControlRecord(DesignEditorModel& editor, std::uint64_t revision, Stitch::Kind kind, std::int64_t before,
                         const std::string& label);
// A jump becomes a stitch ("Make Stitch"), any other record a jump ("Make Jump").
void toggleStitchJump(DesignEditorModel& editor, std::uint64_t revision, std::int64_t at);
// "Remove Stitch".
void removeStitchRecord(DesignEditorModel& editor, std::uint64_t revision, std::int64_t at);
// Splits the selected imported block before record `at`, as "Split Block"; the selection stays
// on the first part.
void splitSelectedBlock(DesignEditorModel& editor, std::uint64_t revision, std::int64_t at);
// Applies a sewing-order suggestion as one step "Optimize Sewing Order". False, with the reason
// in lastError, when read-only or stale; false with lastError cleared when it changes nothing.
bool applySequenceProposal(DesignEditorModel& editor, std::uint64_t revision,
                           const SequenceOptimizer::Proposal& proposal);

// True when the document is writable and the selection is one visible, unlocked run and one
// visible, unlocked satin.
bool canUseRunAsSatinSplit(const DesignEditorModel& editor);
// Makes the selected run a split path of the selected satin, removing the run, as one step "Use
// Run as Satin Split"; the satin becomes the selection. Nothing unless canUseRunAsSatinSplit().
void useRunAsSatinSplit(DesignEditorModel& editor, std::uint64_t revision);

} // namespace qm::sequenceOperations
