#pragma once

// Adding a prepared monogram to the design: its palette and its new objects as one step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"

namespace qm {

class DesignEditorModel;
struct MonogramPreparation;

namespace monogramOperations {

inline constexpr std::string_view undoLabel = "Add Monogram";
inline constexpr std::string_view designChangedRefusal =
    "The design changed. Close and reopen Add Monogram to refresh the preview.";

// One batch: the result's palette first when it differs from the design's, then an insert of
// each object of the result beyond the design's objects, at its index in the result. Refused
// when the design no longer has the objects the preparation was made for.
EditOutcome addMonogram(const Design& design, const MonogramPreparation& preparation);

// Commits addMonogram at `revision` (the document's revision when the preparation's source was
// taken) as one step "Add Monogram" and selects the monogram's last object. Returns nothing on
// success, else the sentence, which is also left in the editor's lastError.
std::optional<std::string> addMonogram(DesignEditorModel& editor, std::uint64_t revision,
                                       const MonogramPreparation& preparation);

} // namespace monogramOperations

} // namespace qm
