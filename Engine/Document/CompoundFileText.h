#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the compound-file, property-set and preview readers.
namespace qm::oletext {

// Little-endian UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUTF8(const std::vector<std::uint16_t>& units);
// Bytes taken as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string lossyUTF8(std::string_view bytes);
// Unicode case-insensitive equality (full case folding).
bool equalIgnoringCase(std::string_view a, std::string_view b);

} // namespace qm::oletext
