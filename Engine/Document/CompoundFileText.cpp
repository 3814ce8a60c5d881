/*
 * Converts text to UTF-8 and compares it without regard to case, leaning on ICU for surrogate
 * tests, repair of ill-formed bytes and case folding. Only the UTF-16 path encodes by hand,
 * through appendUTF8. The functions share no state, and malformed text turns into U+FFFD instead
 * of an error.
 */
#include "Engine/Document/CompoundFileText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace qm::oletext {

namespace {

// Expects a code point that is no surrogate; utf16ToUTF8 replaces lone ones first. Each byte after
// the lead carries six bits: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so C3 A9.
void appendUTF8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string utf16ToUTF8(const std::vector<std::uint16_t>& units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t u = units[i];
        // The bound is tested before units[i + 1] is read, so a lead at the very end falls to the
        // surrogate branch. D83D DE00 joins to U+1F600, and the extra ++i skips the trail.
        if (U16_IS_LEAD(u) && i + 1 < units.size() && U16_IS_TRAIL(units[i + 1])) {
            appendUTF8(out, U16_GET_SUPPLEMENTARY(u, units[i + 1]));
            ++i;
        } else if (U16_IS_SURROGATE(u)) {
            appendUTF8(out, 0xFFFD);
        } else {
            appendUTF8(out, u);
        }
    }
    return out;
}

std::string lossyUTF8(std::string_view bytes)
{
    // ICU replaces each maximal ill-formed subsequence with one U+FFFD.
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())))
        .toUTF8String(out);
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())));
    auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())));
    return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

} // namespace qm::oletext
