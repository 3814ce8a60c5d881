#pragma once

#include <string_view>

namespace qm::formats {

// True when the UTF-8 text is empty or holds only white space and line breaks (Unicode
// separators, tab, line feed, vertical tab, form feed, carriage return, next line), i.e. when
// trimming those characters from both ends leaves nothing. Invalid UTF-8 is not blank.
bool isBlank(std::string_view text);

} // namespace qm::formats
