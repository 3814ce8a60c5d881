#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QLocale>
#include <QString>

#include "App/Inspector/HelpTopic.h"

namespace qm {

// A labelled number field with a slider: the slider covers `lower` ... `upper` in steps of
// `step`; the field takes any number typed.
struct NumberRowSpec {
    std::string label;
    std::string unit;
    double lower = 0;
    double upper = 1;
    double step = 0.1;
    std::optional<HelpTopic> help;

    bool operator==(const NumberRowSpec&) const = default;
};

namespace numberRow {

// The value rounded to two decimals, halves away from zero (what the field shows).
double shownValue(double value);
// The number typed into a field that shows `current`: the number to store, or none when it
// is what the field already shows (within 1e-9), so committing the field unchanged writes
// nothing. Typed numbers are neither clamped nor snapped.
std::optional<double> typedValue(double typed, double current);
// A slider position's value: the nearest whole multiple of `step`, halves away from zero.
double sliderValue(double raw, double step);

// The slider's integer positions: position n stands for n × step; the lowest and highest
// positions are the multiples of step that lie within the range (the lower one never above
// the upper one).
struct SliderScale {
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    double step = 1;

    static SliderScale of(const NumberRowSpec& spec);
    double value(std::int64_t position) const;
    // The position nearest to a value, kept within the scale.
    std::int64_t position(double value) const;
};

// The field's text: the locale's decimal number with 0 to 2 fraction digits, no grouping.
QString fieldText(double value, const QLocale& locale = QLocale());
// A number the user typed in the locale (the C locale's form is accepted too); none for text
// that is not a finite number.
std::optional<double> parseField(const QString& text, const QLocale& locale = QLocale());

} // namespace numberRow
} // namespace qm
