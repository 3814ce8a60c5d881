/*
 * Parses the typed texts of the sheet into points, polylines, fractions and seeds, and throws the
 * matching sentence when a text does not fit. The helpers step through UTF-8 by code point, so
 * Unicode spaces and line breaks count as separators, and they return views into the caller's text
 * instead of copies. polylines() splits into groups for polyline(), which splits into lines for
 * point(), and every decimal value ends in number(). Where a field may be left blank, blank gives
 * an empty optional rather than a refusal.
 */
#include "App/Sheets/Objects/ObjectPropertiesText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "Engine/Generation/GenerationError.h"

namespace qm::propertiesText {

namespace {

// Being noreturn, it lets callers use their optionals right after the check without a return of
// their own.
[[noreturn]] void refuse(std::string_view sentence)
{
    throw GenerationError::invalidParameter(std::string(sentence));
}

// The code point starting at `at` and its length in bytes (a lone or cut byte counts as
// itself, one byte long).
std::pair<char32_t, std::size_t> codePoint(std::string_view text, std::size_t at)
{
    // Callers keep at below text.size(); there is no check here.
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    if (at + length > text.size())
        return {byte, 1};
    if (length == 1)
        return {byte, 1};
    // Keeps the payload bits of the lead byte, then each following byte adds six. For E2 80 A8 the
    // length is 3: E2 gives 2, then 0x80, then 0x2028, the line separator.
    char32_t value = byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {byte, 1};
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// White space other than line breaks.
bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isSpace(char32_t c)
{
    return isBlank(c) || isLineBreak(c);
}

// The text without leading and trailing code points that `drop` accepts.
template <class Drop>
std::string_view trimmed(std::string_view text, Drop drop)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, length] = codePoint(text, begin);
        if (!drop(c))
            break;
        begin += length;
    }
    // Scans forward because code points are decoded from their first byte, and remembers the end
    // of the last one kept. For " a b " begin is 1 and end moves to 2, then 4, which gives "a b".
    // If everything is dropped, the result is empty.
    std::size_t end = begin;
    for (std::size_t at = begin; at < text.size();) {
        const auto [c, length] = codePoint(text, at);
        at += length;
        if (!drop(c))
            end = at;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimmedSpace(std::string_view text)
{
    return trimmed(text, isSpace);
}

// Pieces between the code points that `cut` accepts; empty pieces kept or dropped.
template <class Cut>
std::vector<std::string_view> pieces(std::string_view text, Cut cut, bool keepEmpty)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = codePoint(text, at);
        if (cut(c)) {
            // "1,,2" gives three pieces when empty ones are kept and two when they are dropped.
            if (keepEmpty || at > start)
                out.push_back(text.substr(start, at - start));
            start = at + length;
        }
        at += length;
    }
    if (keepEmpty || text.size() > start)
        out.push_back(text.substr(start));
    return out;
}

// Lines at every line break; a carriage return and line feed pair is one break.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = codePoint(text, at);
        if (isLineBreak(c)) {
            out.push_back(text.substr(start, at - start));
            at += length;
            if (c == U'\r' && at < text.size() && text[at] == '\n')
                ++at;
            start = at;
        } else {
            at += length;
        }
    }
    // The rest is added even when empty, so a text ending in a line break has an empty last line;
    // polyline skips it.
    out.push_back(text.substr(start));
    return out;
}

std::optional<double> finiteNumber(std::string_view piece)
{
    // number() accepts "inf" and "nan", and a value too large for a double comes back infinite;
    // coordinates allow none of these.
    auto value = number(piece);
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> number(std::string_view piece)
{
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    if (piece.empty() || isSpace(codePoint(piece, 0).first))
        return std::nullopt;
    // Created on first use and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string text(piece);
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    // The whole piece must be consumed: "1.5mm" stops after three characters and gives nothing.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

FPoint point(std::string_view line)
{
    // Empty pieces are dropped, so "1,2", "1 2" and "1, 2" all read as two numbers; "1 2 3" is
    // refused.
    const auto parts = pieces(line, [](char32_t c) { return c == U',' || isSpace(c); }, false);
    if (parts.size() != 2)
        refuse(coordinateRefusal);
    const auto x = finiteNumber(parts[0]);
    const auto y = finiteNumber(parts[1]);
    if (!x || !y)
        refuse(coordinateRefusal);
    return {*x, *y};
}

Polyline polyline(std::string_view text, bool closed)
{
    Polyline result;
    result.closed = closed;
    for (const auto line : lines(text))
        if (!line.empty())
            result.points.push_back(point(line));
    if (result.points.size() < 2)
        refuse(tooFewPointsRefusal);
    return result;
}

std::vector<Polyline> polylines(std::string_view text, bool closed)
{
    std::vector<Polyline> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A third newline in a row stays at the head of the next piece, where polyline skips it as
        // an empty line.
        const auto found = text.find("\n\n", start);
        const auto piece = text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
        // A blank piece would otherwise be refused by polyline; a wholly blank text gives an empty
        // list.
        if (!trimmedSpace(piece).empty())
            result.push_back(polyline(piece, closed));
        if (found == std::string_view::npos)
            break;
        start = found + 2;
    }
    return result;
}

std::optional<std::vector<double>> splitFractions(std::string_view text)
{
    const auto content = trimmedSpace(text);
    if (content.empty())
        return std::nullopt;
    std::vector<double> fractions;
    // Empty pieces are kept so that "25,,75" is refused instead of read as two values. "25, 50"
    // gives 0.25 and 0.5.
    for (const auto piece : pieces(content, [](char32_t c) { return c == U','; }, true)) {
        const auto value = number(trimmedSpace(piece));
        if (!value)
            refuse(splitRefusal);
        fractions.push_back(*value / 100);
    }
    return fractions;
}

std::optional<FPoint> optionalPoint(std::string_view text)
{
    if (trimmedSpace(text).empty())
        return std::nullopt;
    // Unlike point(), a comma is required here: "1 2" is one piece and refused, as is "1,,2" with
    // three.
    const auto parts = pieces(text, [](char32_t c) { return c == U','; }, true);
    if (parts.size() != 2)
        refuse(sewingPointRefusal);
    const auto spaceOrTab = [](char32_t c) { return c == U' ' || c == U'\t'; };
    const auto x = finiteNumber(trimmed(parts[0], spaceOrTab));
    const auto y = finiteNumber(trimmed(parts[1], spaceOrTab));
    if (!x || !y)
        refuse(sewingPointRefusal);
    return FPoint{*x, *y};
}

std::uint64_t seed(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        refuse(seedRefusal);
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            refuse(seedRefusal);
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so value never wraps. At 1844674407370955161 a next digit of
        // 5 still fits, giving the 64-bit maximum, while 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            refuse(seedRefusal);
        value = value * 10 + digit;
    }
    // "-0" is accepted as zero; any other negative number is refused.
    if (negative && value != 0)
        refuse(seedRefusal);
    return value;
}

} // namespace qm::propertiesText
