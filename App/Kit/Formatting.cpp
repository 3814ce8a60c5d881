/*
 * Turns numbers, sizes, times and paths into display text. Decimals share one rounding step in
 * formatDecimal(), which the millimetre and size texts build on, and times pass through a
 * conversion to local time. Apart from the path helper, the public functions leave digits and
 * separators to the given locale.
 */
#include "App/Kit/Formatting.h"

#include <cmath>

#include <QDateTime>
#include <QDir>

namespace qm {
namespace {

QDateTime toDateTime(std::chrono::system_clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
}

} // namespace

QString formatInteger(std::int64_t value, const QLocale& locale)
{
    return locale.toString(static_cast<qlonglong>(value));
}

QString formatDecimal(double value, int decimals, const QLocale& locale)
{
    // Rounded half away from zero first, so the text never depends on the printing rounding.
    const double scale = std::pow(10.0, decimals);
    // For 12.25 with one decimal, 122.5 rounds to 123 and gives 12.3.
    double rounded = std::round(value * scale) / scale;
    // Negative zero compares equal to 0.0, so -0.04 at one decimal, which rounds to -0.0, is
    // replaced by plain zero here.
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.0"
    return locale.toString(rounded, 'f', decimals);
}

QString formatMillimetres(double millimetres, int decimals, const QLocale& locale)
{
    return formatDecimal(millimetres, decimals, locale) + QStringLiteral(" mm");
}

QString formatSizeMM(double widthMM, double heightMM, int decimals, const QLocale& locale)
{
    return formatDecimal(widthMM, decimals, locale) + QStringLiteral(" × ") + formatDecimal(heightMM, decimals, locale) +
           QStringLiteral(" mm");
}

QString formatCount(std::int64_t count, const QString& singular, const QString& plural, const QLocale& locale)
{
    // Only exactly 1 takes the singular; 0 and negative counts take the plural.
    return formatInteger(count, locale) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

QString formatDate(std::chrono::system_clock::time_point time, const QLocale& locale)
{
    return locale.toString(toDateTime(time).date(), QLocale::ShortFormat);
}

QString formatDateTime(std::chrono::system_clock::time_point time, const QLocale& locale)
{
    return locale.toString(toDateTime(time), QLocale::ShortFormat);
}

QString formatByteCount(std::int64_t bytes, const QLocale& locale)
{
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString homeAbbreviatedPath(const QString& path)
{
    const QString home = QDir::homePath();
    // The slash after the home path stops /home/user2 from matching a home of /home/user. A home
    // of "/" is left out so that the root path stays "/".
    if (!home.isEmpty() && home != QStringLiteral("/") && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

} // namespace qm
