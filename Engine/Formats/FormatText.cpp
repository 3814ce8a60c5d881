/*
 * Turns numbers, bytes and text into strings for the format code, each result depending only on
 * its arguments. The two Unicode helpers first scan the bytes and call ICU only when a plain byte
 * loop would not do, so both paths have to agree on simple ASCII. The other functions work byte by
 * byte or build on the number formatters.
 */
#include "Engine/Formats/FormatText.h"

#include <charconv>

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/ustring.h>
#include <unicode/unistr.h>

#include "Engine/Foundation/Text.h"

namespace qm::formats {

std::string lowercased(std::string_view text)
{
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string quoted(std::string_view text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u{";
                out += digits[c >> 4];
                out += digits[c & 15];
                out += "}";
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += "\"";
    return out;
}

std::string paddedInteger(std::int64_t value, int width)
{
    std::string digits = formatInteger(value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    return digits;
}

std::string fixedDecimal(double value, int decimals)
{
    // The largest double has 309 digits before the point, which leaves 89 bytes for decimals once
    // a sign and the point are counted. If the text does not fit, to_chars reports an error and
    // formatFixed takes over.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return formatFixed(value, decimals);
    return std::string(buffer, result.ptr);
}

std::vector<std::size_t> graphemeBoundaries(std::string_view utf8)
{
    std::vector<std::size_t> boundaries;
    bool ascii = true;
    // A carriage return also rules out the fast path, because CR LF is one cluster: "a\r\n" gives
    // 0, 1, 3, and a boundary at each byte would split the pair.
    for (unsigned char c : utf8)
        if (c >= 0x80 || c == '\r') {
            ascii = false;
            break;
        }
    if (ascii) {
        boundaries.reserve(utf8.size() + 1);
        for (std::size_t i = 0; i <= utf8.size(); ++i)
            boundaries.push_back(i);
        return boundaries;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a working iterator each byte offset becomes a boundary, so the list still runs from
    // 0 to the length.
    if (U_FAILURE(status) || !iterator) {
        utext_close(text);
        for (std::size_t i = 0; i <= utf8.size(); ++i)
            boundaries.push_back(i);
        return boundaries;
    }
    iterator->setText(text, status);
    boundaries.push_back(0);
    // Positions over a UTF-8 UText are native indexes, so these are byte offsets and not UTF-16
    // ones.
    for (int32_t position = iterator->next(); position != icu::BreakIterator::DONE; position = iterator->next())
        boundaries.push_back(static_cast<std::size_t>(position));
    utext_close(text);
    if (boundaries.back() != utf8.size())
        boundaries.push_back(utf8.size());
    return boundaries;
}

std::string latin1ToUTF8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string hexByte(std::uint8_t value)
{
    static const char* digits = "0123456789ABCDEF";
    return std::string{digits[value >> 4], digits[value & 15]};
}

} // namespace qm::formats
