#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

// Number of user-perceived characters (extended grapheme clusters) in UTF-8 text.
// Invalid UTF-8 sequences count one character each.
std::size_t graphemeCount(std::string_view utf8);

// True when the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view bytes);

// User text made safe to quote in a message: control, bidirectional and invisible
// formatting characters are written as <U+XXXX> so that they show instead of acting
// (an override cannot reverse the sentence around it), and malformed bytes as U+FFFD.
std::string quotedForDisplay(std::string_view text);

// Locale-free number text, the same on every machine whatever LC_NUMERIC says.
// formatNumber: the shortest text that reads back as the same double, with ".0" for whole
// numbers ("1.0", "0.25", "1e-07"), as a number is printed in messages.
std::string formatNumber(double value);
// formatFixed: exactly `decimals` digits after the point, rounded half away from zero.
std::string formatFixed(double value, int decimals);
std::string formatInteger(std::int64_t value);

} // namespace qm
