#pragma once

// The lettering edits made directly on the canvas: placing new text with a click, typing its
// text in place, and dragging its baseline handles. Live previews go through the editor's
// object preview; each gesture or finished typing is committed as one step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Editing/LetteringBaselineEditing.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

namespace letteringCanvasOperations {

// The text every placement starts with; the entry shows it as its placeholder.
inline constexpr std::string_view placedText = "Text";
inline constexpr std::string_view textUndoLabel = "Text";
// The smallest cap height a placement gets, whatever the fabric allows.
inline constexpr double smallestPlacedHeightMM = 10.0;

// The undo label of a drag of the handle: "Adjust Lettering Baseline" (origin, radius), "Cap
// Height", "Bend Text".
std::string_view undoLabel(LetteringBaselineEditing::Handle handle);
// The handle's spoken name ("Lettering origin", ...) and hover help.
std::string_view accessibilityLabel(LetteringBaselineEditing::Handle handle);
std::string_view hoverHelp(LetteringBaselineEditing::Handle handle);

// A new lettering named "Lettering" with the text in the built-in satin sans font, visible,
// unlocked and authored, in `colorIndex`, its straight baseline starting at `at`, its cap
// height the larger of the fabric's smallest legible text and 10 mm.
LetteringObject placedLettering(const Design& design, std::int64_t colorIndex, const std::string& text, FPoint at);

// Places that lettering (in the selected object's colour, else 0) as one step "Add Lettering"
// and selects it. Nothing for a read-only document or a point that is not finite; a layout
// failure leaves its sentence in lastError. Returns the new object's id.
std::optional<Uuid> placeLettering(DesignEditorModel& editor, const std::string& text, FPoint at);

// Shows `original` reshaped by dragging the handle from `from` to `to` as the live preview.
// Drops any preview and returns false for a read-only document, an invisible lettering, or
// when the selection is not exactly `original`; an engine refusal also drops the preview and
// leaves its sentence in lastError.
bool previewBaselineDrag(DesignEditorModel& editor, LetteringBaselineEditing::Handle handle,
                         const LetteringObject& original, FPoint from, FPoint to);

// One handle the overlay shows, at its design position.
struct BaselineHandle {
    LetteringBaselineEditing::Handle handle;
    FPoint point;
    bool operator==(const BaselineHandle&) const = default;
};

// The handles of the shown object (the live preview, else the selected object): none unless it
// is a visible, unlocked lettering; in the order origin, radius, height, bend, without radius on
// an arc and without any handle the engine gives no position for (or fails to place).
std::vector<BaselineHandle> baselineHandles(const std::optional<DesignObject>& shown);

// The lettering the text entry previews: `original` with the typed text (a single space for an
// empty text) and without per-letter choices, which refer to positions of the old text.
LetteringObject typedLettering(const LetteringObject& original, const std::string& text);

// True when the text holds nothing but spaces and tabs (line breaks count as text).
bool isBlankText(std::string_view text);

// The point size of the in-place field: nine tenths of the lettering's cap height on screen
// (height × pixels per millimetre ÷ backing scale), at least 11 and at most 72; 72 when the
// size is not a number.
double entryFontSize(double heightMM, double pixelsPerMM, double backingScale);

} // namespace letteringCanvasOperations

} // namespace qm
