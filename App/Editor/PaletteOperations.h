#pragma once

// Palette edits as free operations of the design: the new palette and every object whose
// colour index moved, committed as one labelled step at the revision the caller saw.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Formats/Color/ThreadEstimation.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

class DesignEditorModel;

namespace paletteOperations {

// What a palette edit refuses with when the document moved on after the caller looked at it.
inline constexpr std::string_view staleRefusal = "The design changed. Review the palette again.";

// The transform's new design as one batch: the new palette first, then a replacement of every
// object that differs from the design's object of the same id (or that the design lacks), in
// the new design's order. Nothing else of the new design is carried over. A throwing
// transform refuses with the error's sentence.
EditOutcome paletteEdit(const Design& design, const std::function<Design(const Design&)>& transform);
// The entry appended to the palette.
EditOutcome appendColor(const Design& design, const ColorStop& color);
// The accepted thread suggestions written into the palette (the chart colour too with
// `useChartColor`); refused with the stale sentence when the palette changed since.
EditOutcome threadSuggestions(const Design& design, const std::vector<ThreadEstimation::Suggestion>& suggestions,
                              bool useChartColor);

// The operations above on the editor's current design, committed as one step `label`.
// Nothing when the edit is in force (also when it changes nothing: no step is recorded), else
// the sentence that refused it (the read-only message for a read-only document).
std::optional<std::string> applyPaletteEdit(DesignEditorModel& editor, const std::string& label,
                                            const std::function<Design(const Design&)>& transform);
std::optional<std::string> appendPaletteColor(DesignEditorModel& editor, const ColorStop& color,
                                              const std::string& label);
std::optional<std::string> applyThreadSuggestions(DesignEditorModel& editor,
                                                  const std::vector<ThreadEstimation::Suggestion>& suggestions,
                                                  bool useChartColor, const std::string& label);

} // namespace paletteOperations

} // namespace qm
