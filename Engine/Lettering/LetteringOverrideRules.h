#pragma once

// Checking and applying per-letter stitch-type choices (LetteringOverrides) during layout.

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Engine/Model/LetteringOverrides.h"

namespace qm {

class DesignObject;

// The items keyed by character index, for the lettering text they must have been made for.
// Fails with GenerationError::invalidParameter when the text differs, there are more than 512
// items or an index repeats, or when an index is outside the text, names a white-space
// character or carries a width outside 0.1–100 mm.
std::map<std::int64_t, LetteringOverrides::Item> validatedOverrides(const LetteringOverrides& overrides,
                                                                    std::string_view text);

// The objects that replace one placed glyph component for a letter style, in sewing order.
// Runs become satins (open paths, `widthMM` wide) or fills; satins and fills become boundary
// runs or fills. Fails with GenerationError::invalidParameter for a combination that has no
// automatic conversion.
std::vector<DesignObject> applyOverride(LetteringOverrides::Style style, const DesignObject& component,
                                        double widthMM);

} // namespace qm
