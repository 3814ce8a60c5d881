#pragma once

// Creating lettering in a design and the alternatives the lettering review offers: a starting
// size that reaches a minimum height, and run outlines for every letter.

#include <optional>
#include <string>
#include <string_view>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Model/LetteringOverrides.h"

namespace qm {

struct Design;
struct EmbroideryFont;
struct LetteringObject;

// Appends a new lettering object with the font embedded below the visible content and returns
// its id. A design without colours gains "Navy". The lettering is generated once to check it;
// any failure leaves the design unchanged.
Uuid addingLettering(Design& design, const std::string& text, const EmbroideryFont& font, double heightMM,
                     std::optional<std::int64_t> colorIndex = std::nullopt);

namespace LetteringAlternatives {

// One run-outline choice of width 1.0 mm for every non-blank character of the text.
std::optional<LetteringOverrides> runOutlineChoices(std::string_view text);

// A copy of the lettering whose letters all sew as run outlines, checked by laying it out.
LetteringObject runOutlines(const LetteringObject& lettering);

// A copy enlarged (radius included for arc and circle baselines) so that its smallest
// effective cap height reaches the minimum; checked by generating it.
LetteringObject startingSize(const LetteringObject& lettering, double minimumHeightMM);

} // namespace LetteringAlternatives

// The rectangle around the visible objects of a design that have geometry (runs, satins,
// fills and lettering); nothing when none has.
std::optional<FBounds> visibleContentBounds(const Design& design);

} // namespace qm
