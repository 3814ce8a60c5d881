#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Sessions/EditorSheet.h"

namespace qm {

class ObjectInspector;

// The buttons of the inspector's action section.
enum class InspectorAction {
    whyTheseStitches,
    lock,
    objectProperties,
    joinCurves,
    convertPath,
    fillGeometry,
    convertToApplique,
    transform,
};

struct ActionButton {
    InspectorAction action = InspectorAction::transform;
    std::string title;
    std::string tooltip;
    bool enabled = false;
    // The sheet the button raises; none for the lock and the appliqué conversion.
    std::optional<EditorSheet> sheet;
};

// Whether the window can present a sheet; a button whose sheet cannot be shown stays disabled.
using SheetAvailability = std::function<bool(EditorSheet)>;

// The section of the selected object, by its kind (never the draft's), in display order after
// the trim checkbox: the trail and lock pair first.
std::vector<ActionButton> actionButtons(const ObjectInspector& inspector, const SheetAvailability& available);
// The trim checkbox and the parallel-run controls.
bool trimEnabled(const ObjectInspector& inspector);
bool showsParallelRun(const ObjectInspector& inspector);
bool parallelRunEnabled(const ObjectInspector& inspector);
// Runs one button.
void performAction(ObjectInspector& inspector, InspectorAction action);

inline constexpr const char* trimLabel = "Trim before this object";
inline constexpr const char* trimTooltip =
    "Cut the thread before travelling here from the previous object of the same color. A color change is always "
    "trimmed.";
inline constexpr const char* parallelRunTooltip =
    "Adds a run this far to the left or right of the sewing direction, with the same stitch settings. Where the "
    "offset would cross itself, that stretch is left out.";

} // namespace qm
