#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Engine/Stitches/ColorStop.h"

namespace qm {

// The name a palette entry is shown by: its thread's brand and code, else its own name unless
// that is only a hexadecimal colour code, else "Color " and its place counted from 1.
std::string colorStopDisplayName(const ColorStop& stop, std::int64_t index);
// True for "#A1B2C3", "a1b2c3", "#A1B2C3FF": one optional "#", then 6 or 8 hexadecimal digits.
bool looksLikeHexColorCode(std::string_view name);

} // namespace qm
