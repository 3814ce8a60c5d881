#pragma once

// Stitch recovery applied to an imported block, and the original stitches restored, as free
// operations of the design committed as one labelled step each.

#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Model/Design.h"
#include "Engine/Recovery/StitchRecovery.h"

namespace qm {

class DesignEditorModel;

namespace recoveryOperations {

inline constexpr std::string_view blockChangedRefusal =
    "This block changed since review. Reopen recovery to analyze it again.";
inline constexpr std::string_view pieceChangedRefusal =
    "A recovered piece has changed. Use Undo to preserve the intervening edit history.";
inline constexpr std::string_view recoverOneLabel = "Recover Stitch Object";
inline constexpr std::string_view recoverManyLabel = "Recover Stitch Objects";
inline constexpr std::string_view restoreLabel = "Restore Original Stitches";

// The label of accepting the recovery: one object or several.
std::string acceptLabel(const StitchRecovery::BlockRecovery& recovery);

// The reviewed block replaced by the recovery's objects, the first in its place and the others
// right after it. Refused with blockChangedRefusal when the block is gone, differs from the
// reviewed one or is locked, or the recovery has no objects; with the generation error when
// an object cannot be sewn.
EditOutcome accept(const Design& design, const StitchRecovery::BlockRecovery& recovery);
// The original block put back in place of the first object, the others removed. Refused with
// pieceChangedRefusal when the recovery has no objects or any of them is missing or changed.
EditOutcome restore(const Design& design, const StitchRecovery::BlockRecovery& recovery);

// Commits accept() on the editor's design and then selects the recovered objects (no stitch
// selected). Nothing when in force, else the refusal (on a read-only document the changed-block
// sentence).
std::optional<std::string> acceptRecovery(DesignEditorModel& editor, const StitchRecovery::BlockRecovery& recovery);
// Commits restore() and then selects the original block (no stitch selected).
std::optional<std::string> restoreRecovery(DesignEditorModel& editor, const StitchRecovery::BlockRecovery& recovery);

} // namespace recoveryOperations

} // namespace qm
