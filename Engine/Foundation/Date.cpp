/*
 * Converts between calendar dates, milliseconds since 1970 and RFC 3339 text. Formatting splits
 * the count into a day number and a time of day, then turns the day number into a date; parsing
 * checks each field first and runs the same steps backwards. The day arithmetic uses years that
 * begin on 1 March, which puts the leap day last, and eras of 400 years, which all have 146097
 * days.
 */
#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/CivilDate.h"

#include <chrono>
#include <cmath>

namespace qm {

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February belong to the year that began the previous March.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted to round down: year -1 falls
    // in era -1 as year 399, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are renumbered from March = 0, and (153 * month + 2) / 5 gives the days before each
    // one: 1 April is month 1, so 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 1 March of year 0, so that date comes
    // out as 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days first keeps the quotient below 400: the era's last day, 146096,
    // becomes 145999 and gives 399, where plain division by 365 would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula: day 306 gives month 10 and day 1, which is 1 January, and the
    // year then moves up by one.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

unsigned daysInMonth(std::int64_t year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // month must be 1 to 12; parseRFC3339 tests that earlier in the same condition.
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

Date Date::now()
{
    using namespace std::chrono;
    return Date{duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count()};
}

Date Date::fromSecondsSince1970(double seconds)
{
    return Date{static_cast<std::int64_t>(std::llround(seconds * 1000.0))};
}

std::string formatRFC3339(Date date)
{
    std::int64_t ms = date.millisecondsSince1970;
    // Rounds down so that the time of day is not negative: -1 ms is day -1 with 86399999 ms left,
    // the last millisecond of 1969-12-31.
    std::int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    std::int64_t msOfDay = ms - days * 86400000;
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    int hour = static_cast<int>(msOfDay / 3600000);
    int minute = static_cast<int>(msOfDay / 60000 % 60);
    int second = static_cast<int>(msOfDay / 1000 % 60);
    int milli = static_cast<int>(msOfDay % 1000);
    char buffer[48];
    int n = 0;
    // Digits are collected from the lowest up, padded with zeros and copied out in reverse, so 7
    // at width 3 gives 007. v must not be negative, which is why the year's sign is written
    // separately.
    auto put = [&](std::int64_t v, int width) {
        char tmp[24];
        int len = 0;
        do {
            tmp[len++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (len < width)
            tmp[len++] = '0';
        while (len > 0)
            buffer[n++] = tmp[--len];
    };
    if (year < 0) {
        buffer[n++] = '-';
        year = -year;
    }
    // Four is a minimum width, so later years come out longer; parseRFC3339 reads back only years
    // 0 to 9999.
    put(year, 4);
    buffer[n++] = '-';
    put(month, 2);
    buffer[n++] = '-';
    put(day, 2);
    buffer[n++] = 'T';
    put(hour, 2);
    buffer[n++] = ':';
    put(minute, 2);
    buffer[n++] = ':';
    put(second, 2);
    buffer[n++] = '.';
    put(milli, 3);
    buffer[n++] = 'Z';
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::optional<Date> parseRFC3339(std::string_view text)
{
    int year, month, day, hour, minute, second;
    // digits checks its own bounds, but the direct indexing after it relies on the length test
    // standing before text[4].
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) ||
        hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::size_t at = 19;
    std::int64_t milli = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t start = at;
        // Each digit is worth a tenth of the one before, and scale reaches 0 after three, so
        // further digits are accepted but dropped: .5 gives 500 and .1239 gives 123.
        int scale = 100;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            milli += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }
    std::int64_t offsetMinutes = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh, om;
        if (!digits(text, at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !digits(text, at + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // The offset is local time minus UTC and is subtracted below, so 12:00+02:00 becomes 10:00
        // UTC.
        offsetMinutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // A leap second counts as second 59, so 23:59:60 and 23:59:59 give the same instant.
    std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + (second == 60 ? 59 : second) - offsetMinutes * 60;
    return Date{seconds * 1000 + milli};
}

} // namespace qm
