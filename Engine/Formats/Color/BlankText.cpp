/*
 * Decides whether a UTF-8 text is blank by decoding it one code point at a time and stopping at
 * the first that is not white space.
 */
#include "Engine/Formats/Color/BlankText.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qm::formats {

namespace {

bool isWhiteSpaceOrLineBreak(UChar32 c)
{
    // These are control characters, which the separator categories below do not cover.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

} // namespace

bool isBlank(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // ICU offsets are 32-bit; a text too long for them is reported as not blank.
    if (static_cast<std::size_t>(length) != text.size())
        return false;
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        // U8_NEXT yields a negative value for ill-formed bytes.
        if (c < 0 || !isWhiteSpaceOrLineBreak(c))
            return false;
    }
    return true;
}

} // namespace qm::formats
