#pragma once

// Lettering committed from its sheet: new lettering added, saved lettering replaced, and saved
// lettering converted into the run, satin and fill objects it lays out into. Each operation
// gives its command or refusal for the design as it is, and commits it at the revision the
// sheet opened at, as one undo step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

class DesignEditorModel;

namespace letteringOperations {

inline constexpr std::string_view designChangedRefusal = "The design changed. Reopen Lettering.";
inline constexpr std::string_view emptyOrConflictRefusal = "Lettering is empty or component IDs conflict.";
inline constexpr std::string_view convertLabel = "Convert Lettering to Objects";
inline constexpr std::string_view editLabel = "Object Properties";

// New lettering (`original` none): refused silently (an empty sentence) when the design already
// holds its id, with the generation's sentence when it cannot be sewn; else the fabric preset's
// settings applied, a first palette colour "Navy" when the palette is empty, and the lettering
// appended, as one batch. Saved lettering: refused silently unless the ids match and the design
// still holds `original` exactly; then the replacement of objectOperations::changeObject.
EditOutcome applyLettering(const Design& design, const LetteringObject& lettering,
                           const std::optional<LetteringObject>& original);
// The undo label: "Add " and the lettering's name for new lettering, else "Object Properties".
std::string applyLabel(const LetteringObject& lettering, const std::optional<LetteringObject>& original);

// Commits applyLettering at `revision`; new lettering becomes the selected object. Returns
// nothing when in force, else the sentence (empty for a silent refusal): "The design changed.
// Reopen Lettering." for a read-only document or one that moved on.
std::optional<std::string> applyLettering(DesignEditorModel& editor, std::uint64_t revision,
                                          const LetteringObject& lettering,
                                          const std::optional<LetteringObject>& original);

// The saved, unlocked lettering replaced in its place in the sewing order by its laid-out
// objects (covered travel off), each taking the lettering's sewing clip; refused silently when
// the design no longer holds it exactly or it is locked, with "Lettering is empty or component
// IDs conflict." when nothing is laid out or an id repeats one of the design, and with the
// layout's or generation's sentence.
EditOutcome convertLettering(const Design& design, const LetteringObject& lettering);

// Commits convertLettering at `revision` as "Convert Lettering to Objects" and selects the
// first new object. Returns nothing when in force, else the sentence (empty when silent).
std::optional<std::string> convertLettering(DesignEditorModel& editor, std::uint64_t revision,
                                            const LetteringObject& lettering);

} // namespace letteringOperations

} // namespace qm
