/*
 * Converts a row's number between the stored value, the text in its field and the whole positions
 * of its slider. The field rounds for display but stores what was typed, so a stored value may lie
 * between two slider positions or outside the slider's range.
 */
#include "App/Inspector/NumberRow.h"

#include <algorithm>
#include <cmath>

namespace qm::numberRow {

double shownValue(double value)
{
    return std::round(value * 100.0) / 100.0;
}

std::optional<double> typedValue(double typed, double current)
{
    if (!std::isfinite(typed))
        return std::nullopt;
    // The comparison is with the rounded number: a stored 1.234 shows as 1.23, and committing 1.23
    // returns none, so the third decimal survives.
    if (std::abs(typed - shownValue(current)) <= 1e-9)
        return std::nullopt;
    return typed;
}

double sliderValue(double raw, double step)
{
    if (!(step > 0) || !std::isfinite(raw))
        return raw;
    return std::round(raw / step) * step;
}

SliderScale SliderScale::of(const NumberRowSpec& spec)
{
    SliderScale scale;
    scale.step = spec.step > 0 ? spec.step : 1;
    // A little tolerance so that bounds that are multiples of the step in decimal (0.3 with
    // a step of 0.1) count as multiples in binary too.
    scale.minimum = static_cast<std::int64_t>(std::ceil(spec.lower / scale.step - 1e-9));
    scale.maximum = static_cast<std::int64_t>(std::floor(spec.upper / scale.step + 1e-9));
    // A range that holds no multiple still gets one position: 0.22 to 0.28 with step 0.1 gives 3
    // and 2, and the maximum becomes 3.
    scale.maximum = std::max(scale.maximum, scale.minimum);
    return scale;
}

double SliderScale::value(std::int64_t position) const
{
    return static_cast<double>(std::clamp(position, minimum, maximum)) * step;
}

std::int64_t SliderScale::position(double value) const
{
    if (!std::isfinite(value))
        return minimum;
    // The limits are compared as doubles before the cast, because casting a double that does not
    // fit the integer type is undefined.
    const double n = std::round(value / step);
    if (n <= static_cast<double>(minimum))
        return minimum;
    if (n >= static_cast<double>(maximum))
        return maximum;
    return static_cast<std::int64_t>(n);
}

QString fieldText(double value, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(shownValue(value), 'f', 2);
    const QString point = plain.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(plain.zeroDigit()))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<double> parseField(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace qm::numberRow
