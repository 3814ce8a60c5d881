/*
 * Converts between milliseconds since 1970 and the fixed-width UTC text kept in the database.
 * Writing splits the count into whole days and the rest of a day, then pads the fields through
 * appendDigits. Reading moves one cursor through the text with readNumber, rejects anything left
 * over and rebuilds the count.
 */
#include "Library/LibraryDate.h"

#include "Engine/Foundation/CivilDate.h"

#include <cstdint>

namespace qm {

namespace {

// Pads the digits, not counting the sign, with zeros up to the width: 7 in width 2 gives 07.
// Longer values are not cut.
void appendDigits(std::string& out, std::int64_t value, int width)
{
    char digits[24];
    int count = 0;
    std::uint64_t v = static_cast<std::uint64_t>(value < 0 ? -value : value);
    do {
        digits[count++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (value < 0)
        out.push_back('-');
    for (int i = count; i < width; ++i)
        out.push_back('0');
    while (count > 0)
        out.push_back(digits[--count]);
}

// Takes exactly count digits, no sign or blanks. On failure the cursor stays where it was, but
// value may be half read.
bool readNumber(std::string_view text, std::size_t& at, std::size_t count, std::int64_t& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

} // namespace

std::string formatLibraryDate(Date date)
{
    std::int64_t ms = date.millisecondsSince1970;
    std::int64_t days = ms / 86'400'000;
    std::int64_t rest = ms % 86'400'000;
    // Division truncates toward zero, so moments before 1970 borrow a day: -1 ms gives rest
    // 86399999 and day -1, which is 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += 86'400'000;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    std::string out;
    out.reserve(23);
    appendDigits(out, year, 4);
    out.push_back('-');
    appendDigits(out, month, 2);
    out.push_back('-');
    appendDigits(out, day, 2);
    out.push_back(' ');
    appendDigits(out, rest / 3'600'000, 2);
    out.push_back(':');
    appendDigits(out, rest / 60'000 % 60, 2);
    out.push_back(':');
    appendDigits(out, rest / 1000 % 60, 2);
    out.push_back('.');
    appendDigits(out, rest % 1000, 3);
    return out;
}

std::optional<Date> parseLibraryDate(std::string_view text)
{
    std::size_t at = 0;
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    auto expect = [&](char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    if (!readNumber(text, at, 4, year) || !expect('-') || !readNumber(text, at, 2, month) || !expect('-') ||
        !readNumber(text, at, 2, day) || !(expect(' ') || expect('T')) || !readNumber(text, at, 2, hour) ||
        !expect(':') || !readNumber(text, at, 2, minute) || !expect(':') || !readNumber(text, at, 2, second))
        return std::nullopt;
    if (expect('.')) {
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (digits < 3)
                ms = ms * 10 + (text[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0)
            return std::nullopt;
        // Scales short fractions to milliseconds: .5 was read as 5 and becomes 500, while .2509
        // stopped at 250.
        for (int i = digits; i < 3; ++i)
            ms *= 10;
    }
    // Second 60, a leap second, passes and lands on the start of the next minute.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return Date{((days * 24 + hour) * 60 + minute) * 60'000 + second * 1000 + ms};
}

Date fileModificationDate(const struct stat& info)
{
    // tv_nsec counts forward from tv_sec even before 1970, so adding works there too: -1 s and
    // 500000000 ns give -500 ms.
    return Date{static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000};
}

} // namespace qm
