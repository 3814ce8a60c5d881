#pragma once

#include <vector>

#include <QString>

#include "Engine/Editing/CoverSpacing.h"

namespace qm {

class DesignEditorModel;

// The texts and actions of the underlay suggestion banner over the canvas, which shows the
// editor's pending suggestions of the last committed resize.
namespace UnderlayBanner {
inline constexpr const char* applyTooltip = "Change only the underlay types of the named columns, as one undo step.";
inline constexpr const char* accessibilityLabel = "Underlay suggestion";
inline constexpr int width = 420;

// Shown while the editor holds suggestions.
bool isShown(const DesignEditorModel& editor);
// "Underlay suggestion", or "Underlay suggestions for 3 columns".
QString title(const std::vector<UnderlaySuggestion>& suggestions);
// The first suggestion's message; empty for none.
QString message(const std::vector<UnderlaySuggestion>& suggestions);
// Drops the suggestions; no step is made.
void keepCurrent(DesignEditorModel& editor);
// Applies every pending suggestion as one step "Suggested Underlay".
void apply(DesignEditorModel& editor);
} // namespace UnderlayBanner

} // namespace qm
