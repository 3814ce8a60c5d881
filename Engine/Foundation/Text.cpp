/*
 * Provides text helpers in two groups: inspecting UTF-8 and writing numbers. Validation and
 * display quoting both step through the bytes with decodeUTF8, one stopping at the first malformed
 * sequence and the other replacing it. Grapheme counting relies on ICU instead. The number
 * formatters use std::to_chars, so their output does not depend on the locale.
 */
#include "Engine/Foundation/Text.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>
#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

namespace qm {

std::size_t graphemeCount(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the caller's bytes in place, and once opened it must be closed on every path
    // out.
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    // If ICU fails, the byte count stands in for the number of graphemes; it is equal for plain
    // ASCII letters and larger for multi-byte text.
    if (U_FAILURE(status))
        return utf8.size();
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        utext_close(text);
        return utf8.size();
    }
    iterator->setText(text, status);
    std::size_t count = 0;
    // next() skips the boundary at 0 and returns each later one, so there is one step per
    // grapheme: "e" followed by U+0301 is three bytes but counts 1.
    for (int32_t position = iterator->next(); position != icu::BreakIterator::DONE; position = iterator->next())
        ++count;
    utext_close(text);
    return count;
}

namespace {

// The code point starting at `i` and its length in bytes; nothing for a malformed sequence.
std::optional<std::pair<std::uint32_t, std::size_t>> decodeUTF8(std::string_view bytes, std::size_t i)
{
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    std::uint32_t code;
    if (c < 0x80) {
        return std::make_pair(std::uint32_t(c), std::size_t(1));
    } else if ((c & 0xE0) == 0xC0) {
        length = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        code = c & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is malformed; checking here keeps the loop below
    // within bounds.
    if (i + length > bytes.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        auto cc = static_cast<unsigned char>(bytes[i + k]);
        if ((cc & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogates. C0 80, for instance, decodes
    // to 0 in two bytes, which is below 0x80.
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
        code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return std::make_pair(code, length);
}

// Characters that steer how text around them displays or that cannot be seen: C0 and C1
// controls, the bidirectional marks, embeddings, overrides and isolates, and the
// zero-width and invisible formatting characters.
bool isControlOrFormat(std::uint32_t code)
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xAD || code == 0x061C ||
           (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB);
}

} // namespace

bool isValidUTF8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto decoded = decodeUTF8(bytes, i);
        if (!decoded)
            return false;
        i += decoded->second;
    }
    return true;
}

std::string quotedForDisplay(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto decoded = decodeUTF8(text, i);
        if (!decoded) {
            // Only one byte is skipped, so a valid character right after the bad byte is still
            // found. A cut-off E2 82 gives two replacement characters.
            out += "\uFFFD";
            ++i;
            continue;
        }
        const auto [code, length] = *decoded;
        if (isControlOrFormat(code)) {
            char escape[16];
            // The largest code that gets here is U+FFFB, so the escape is at most eight characters
            // plus the terminator.
            std::snprintf(escape, sizeof escape, "<U+%04X>", code);
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::string formatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    double magnitude = std::fabs(value);
    // Very small and very large magnitudes use an exponent: 0.00005 gives "5e-05" and 1e16 gives
    // "1e+16". Zero is excluded so that it prints as "0.0".
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        return std::string(buffer, result.ptr);
    }
    // Without a precision, to_chars writes the shortest digits that read back as the same double;
    // whole numbers then get ".0", so 2 becomes "2.0".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string formatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return formatNumber(value);
    double scale = std::pow(10.0, decimals);
    // std::round takes halves away from zero, so 2.5 with no decimals gives "3"; to_chars alone
    // would give "2".
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    // The largest double has 309 digits before the point, which leaves room for the sign, the
    // point and 89 decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string formatInteger(std::int64_t value)
{
    // The longest result, the minimum 64-bit value, takes 20 characters.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace qm
