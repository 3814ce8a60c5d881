#pragma once

// Knockdown and border footprints as free functions of the design: adding a built footprint
// next to its sources, replacing a saved one, expanding it into fill or run objects, and the
// live preview of a dragged offset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Model/FootprintObject.h"

namespace qm::footprintOperations {

inline constexpr std::string_view staleRefusal =
    "The design changed or the thread is invalid. Reopen Knockdown / Border.";
inline constexpr std::string_view sourcesRefusal = "Choose visible source objects.";
inline constexpr std::string_view conflictRefusal = "Component IDs conflict with existing objects.";
inline constexpr std::string_view expandLabel = "Expand Footprint";
inline constexpr std::string_view editLabel = "Object Properties";

// "Add Knockdown" or "Add Border".
std::string createLabel(const FootprintObject& draft);

// The new footprint inserted before its first source (knockdown) or after its last (border);
// every source must be a distinct visible object of the design, and the draft's id new.
EditOutcome createFootprint(const Design& design, const FootprintObject& draft);
// The draft in place of the saved footprint, which the design must still hold unchanged.
EditOutcome applyFootprint(const Design& design, const FootprintObject& draft, const FootprintObject& saved);
// The saved footprint replaced by its fill or run components at its place.
EditOutcome expandFootprint(const Design& design, const FootprintObject& footprint);
// The first component the expansion selects.
std::optional<Uuid> firstComponentID(const FootprintObject& footprint);

// The three committed as one step each at `revision` through the editor, as the footprint
// sheet does: the stale or read-only refusal and any other sentence go to lastError, except
// that applying over, or expanding, a footprint the design no longer holds unchanged (or one
// locked, or a document that moved on) is passed over silently. True when in force; creating
// selects the new footprint, expanding its first component.
bool create(DesignEditorModel& editor, std::uint64_t revision, const FootprintObject& draft);
bool apply(DesignEditorModel& editor, std::uint64_t revision, const FootprintObject& draft,
           const FootprintObject& saved);
bool expand(DesignEditorModel& editor, std::uint64_t revision, const FootprintObject& footprint);

// Shows the selected, unchanged, visible and unlocked footprint with another offset as the
// editor's live preview; anything else drops a pending preview. False when nothing is shown
// (a generation failure leaves its sentence in lastError).
bool previewOffset(DesignEditorModel& editor, const FootprintObject& footprint, double offsetMM);

} // namespace qm::footprintOperations
