#pragma once

// The characters of a lettering text as the layout, the letter choices and the run-outline
// alternative count them: extended grapheme clusters of the text after every CR LF became LF.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The grapheme clusters of UTF-8 text, in order (a CR LF pair is one cluster).
std::vector<std::string> splitCharacters(std::string_view utf8);

// The text with every CR LF replaced by LF.
std::string normalizedLineBreaks(std::string_view utf8);

// The characters of a lettering text: CR LF made LF, then split into clusters.
std::vector<std::string> letteringCharacters(std::string_view utf8);

// True when every code point of the character is Unicode white space (line breaks included).
bool isBlankCharacter(std::string_view character);

// Unicode normalisation forms C and D; invalid UTF-8 comes back unchanged.
std::string normalizedNFC(std::string_view utf8);
std::string normalizedNFD(std::string_view utf8);

} // namespace qm
