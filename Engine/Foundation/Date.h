#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// A point in time with millisecond precision, counted from 1970-01-01T00:00:00Z.
struct Date {
    std::int64_t millisecondsSince1970 = 0;

    static Date now();
    static Date fromSecondsSince1970(double seconds);
    double secondsSince1970() const { return static_cast<double>(millisecondsSince1970) / 1000.0; }

    friend auto operator<=>(const Date&, const Date&) = default;
    friend bool operator==(const Date&, const Date&) = default;
};

// RFC 3339 internet date-time in UTC with milliseconds: "2026-12-17T06:30:25.123Z".
std::string formatRFC3339(Date date);
// Accepts RFC 3339 date-time text with or without fractional seconds and with "Z" or a
// numeric offset; nothing for any other text.
std::optional<Date> parseRFC3339(std::string_view text);

} // namespace qm
