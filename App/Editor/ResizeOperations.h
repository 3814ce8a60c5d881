#pragma once

// Resizing objects of the open design: the set a resize starts from, the review of a resize on
// a copy, and the resize itself as one undo step "Resize" that replaces exactly the objects
// that changed. A resize of the whole design takes every object, locked and hidden ones too,
// so that no part of the design is left behind at its old size.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/DesignResize.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;
class StitchScene;

namespace resizeOperations {

inline constexpr std::string_view undoLabel = "Resize";
inline constexpr std::string_view fallbackRefusal = "Couldn't resize this selection.";
inline constexpr std::string_view hoopLockedRefusal =
    "This design has locked objects, which are never resized. Unlock them in Quillmarsh, save, and resize again.";

// Everything one resize is made of; the review and the resize take the same request.
struct ResizeRequest {
    std::set<Uuid> ids;
    double scaleX = 1;
    double scaleY = 1;
    ResizeMode mode = ResizeMode::stitchCountPreserving;
    // The new cover row spacing; none keeps each object's spacing.
    std::optional<double> targetSpacingMM;
    bool adaptLetteringUnderlay = false;
    // Apply the report's underlay suggestions in the same step (the resize only).
    bool applyUnderlay = true;
    bool operator==(const ResizeRequest&) const = default;
};

// The size of a set of objects as it sews: the extent of the stitches each object made in
// `scene` (an object the scene has no stitches of counts with its outline). The design-size
// readout measures the whole scene the same way, so that both read the same size.
std::optional<FBounds> sewnBounds(const Design& design, const StitchScene* scene, const std::set<Uuid>& ids);

// The objects a resize starts with: the selected ones, or, with nothing selected, every object
// of the design, locked and hidden ones included.
std::set<Uuid> defaultIDs(const Design& design, const std::set<Uuid>& selected);

// The engine's report of the resize on a copy of the design, about the centre of the set's
// bounds, within the record limit per block. Throws the engine's errors (ResizeError,
// cancellation, ...).
ResizeReport review(const Design& design, const ResizeRequest& request);

// The resized design and its report (the underlay suggestions applied when asked); throws as
// review() does, or UnderlaySuggestionError when a suggestion no longer applies.
std::pair<Design, ResizeReport> resized(const Design& design, const ResizeRequest& request);

// One replaceObject per requested object that the resize changed, in sewing order, as a batch;
// no command when nothing changed.
struct Resized {
    EditOutcome outcome;
    std::optional<ResizeReport> report;
};
Resized resizeCommand(const Design& design, const ResizeRequest& request);

// What resizeSelection did: the report when the resize is in force (also when it changed
// nothing and no step was recorded), else the sentence that refused it (empty for a read-only
// document or no objects, which are refused without a sentence of their own).
struct ResizeResult {
    std::optional<ResizeReport> report;
    std::string refusal;
};
// Resizes the editor's design as one step "Resize" at the revision the caller reviewed
// (`revision`); a document that moved on since is refused with the fallback sentence. An
// engine or underlay failure is also left in the editor's lastError; a read-only document or
// an empty request leaves lastError as it was.
ResizeResult resizeSelection(DesignEditorModel& editor, std::uint64_t revision, const ResizeRequest& request);

// Resizes every visible object of a whole design uniformly so that it fills the hoop and
// records the hoop in the design. Refuses a design whose visible objects include a locked one
// (hoopLockedRefusal), and passes on the engine's errors; the design is then unchanged.
ResizeReport resizeToHoop(Design& design, const Hoop& hoop, ResizeMode mode);

// The underlay types the suggestions name changed on their columns, or the sentence of a stale
// suggestion; silently refused for none.
EditOutcome underlayCommand(const Design& design, const std::vector<UnderlaySuggestion>& suggestions);
// Applies the suggestions as one step "Suggested Underlay" at `revision`. A stale suggestion
// applies nothing, clears the pending list and leaves its sentence in lastError; false then, and
// on a read-only document or for no suggestions.
bool applyUnderlaySuggestions(DesignEditorModel& editor, std::uint64_t revision,
                              const std::vector<UnderlaySuggestion>& suggestions);

} // namespace resizeOperations

} // namespace qm
