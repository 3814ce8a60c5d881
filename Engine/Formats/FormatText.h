#pragma once

// Small text helpers shared by the format code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::formats {

// Unicode lower-casing of the whole text, independent of the user's locale.
std::string lowercased(std::string_view text);

// A text in double quotes as it appears inside an error's case text: backslash, quote and
// control characters escaped.
std::string quoted(std::string_view text);

// printf-style "%Nd": right-aligned, space-padded to `width`, widened when longer.
std::string paddedInteger(std::int64_t value, int width);

// printf-style "%.Nf" of a finite value, locale-free: the exact binary value correctly
// rounded to `decimals` digits after the point.
std::string fixedDecimal(double value, int decimals);

// The byte offsets at which the user-perceived characters (grapheme clusters) of UTF-8 text
// begin, followed by the text's length.
std::vector<std::size_t> graphemeBoundaries(std::string_view utf8);

// ISO Latin-1 bytes as UTF-8 text.
std::string latin1ToUTF8(std::string_view bytes);

// Two upper-case hexadecimal digits.
std::string hexByte(std::uint8_t value);

} // namespace qm::formats
