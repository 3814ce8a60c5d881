#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <QLocale>
#include <QString>

namespace qm {

// Numbers, sizes, counts and dates as the user reads them, in the user's locale (tests pass
// a fixed one). Texts fixed without a locale (file contents, keys, logs) never come
// from here.

// 12345 -> "12,345" (en_US) or "12.345" (de_DE).
QString formatInteger(std::int64_t value, const QLocale& locale = QLocale());
// Fixed decimals with grouping: formatDecimal(1234.5, 1) -> "1,234.5".
QString formatDecimal(double value, int decimals, const QLocale& locale = QLocale());
// Millimetres with the unit: formatMillimetres(12.25) -> "12.3 mm"; negative zero reads "0.0 mm".
QString formatMillimetres(double millimetres, int decimals = 1, const QLocale& locale = QLocale());
// Width by height: "100.0 × 80.0 mm".
QString formatSizeMM(double widthMM, double heightMM, int decimals = 1, const QLocale& locale = QLocale());
// A count and its noun: formatCount(1, "design", "designs") -> "1 design", 1200 -> "1,200 designs".
QString formatCount(std::int64_t count, const QString& singular, const QString& plural,
                    const QLocale& locale = QLocale());
// A date, a date and time, in the locale's short form, in the local time zone.
QString formatDate(std::chrono::system_clock::time_point time, const QLocale& locale = QLocale());
QString formatDateTime(std::chrono::system_clock::time_point time, const QLocale& locale = QLocale());
// Bytes as "1.5 MB" (decimal units, as file managers show them).
QString formatByteCount(std::int64_t bytes, const QLocale& locale = QLocale());
// A path inside the home folder written from "~" ("~/Designs/rose.pes"); any other path as it is.
QString homeAbbreviatedPath(const QString& path);

} // namespace qm
