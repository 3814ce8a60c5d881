/*
 * Checks the arithmetic behind the inspector's number rows and the display names of palette
 * entries. Each test loops over a table of inputs with expected results, and a failing entry does
 * not stop the ones after it. Together the cases fix how the numbers relate: the field shows two
 * decimals, the slider moves on a grid of steps, and a stored number keeps the precision that was
 * typed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Inspector/NumberRow.h"
#include "App/Inspector/ThreadNames.h"

namespace qm {
namespace {

using namespace numberRow;

TEST(NumberRow, TypedNumbersAreStoredOnlyWhenTheyDifferFromWhatTheFieldShows)
{
    struct Case {
        double typed;
        double current;
        std::optional<double> stored;
    };
    const Case cases[] = {
        {0.12, 0.123, std::nullopt}, // committing the number as displayed writes nothing
        {0.13, 0.123, 0.13},
        {0.13, 0.125, std::nullopt}, // 0.125 shows as 0.13 (halves away from zero)
        {25, 4, 25},                  // typed numbers are not clamped to the slider's range
        {-0.2, -0.2, std::nullopt},
        {2.0000000001, 2, std::nullopt},
        {2.00001, 2, 2.00001},
        {NAN, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        // The typed number is compared with the rounded display of the current value: over 0.123
        // the field shows 0.12, so 0.12 gives nothing and 0.13 is stored. A gap of 1e-10 counts as
        // equal, one of 1e-5 does not.
        const auto stored = typedValue(c.typed, c.current);
        EXPECT_EQ(stored.has_value(), c.stored.has_value()) << c.typed << " over " << c.current;
        if (stored && c.stored) {
            EXPECT_DOUBLE_EQ(*stored, *c.stored);
        }
    }
    EXPECT_DOUBLE_EQ(shownValue(0.125), 0.13);
    EXPECT_DOUBLE_EQ(shownValue(-0.125), -0.13);
}

TEST(NumberRow, SliderValuesAreWholeMultiplesOfTheStep)
{
    struct Case {
        double raw;
        double step;
        double value;
    };
    // 0.4109 / 0.02 is 20.545, which rounds to 21 steps and gives 0.42; 7.24 / 0.5 is 14.48, so it
    // drops to 14 steps. Multiples count from zero, since no lower bound is passed in.
    const Case cases[] = {
        {0.4109, 0.02, 0.42}, {0.43, 0.02, 0.44}, {0.41, 0.02, 0.42}, // a half rounds away from zero
        {-0.05, 0.1, -0.1},   {44.5, 1, 45},      {7.24, 0.5, 7.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(sliderValue(c.raw, c.step), c.value, 1e-12) << c.raw << " by " << c.step;
}

TEST(NumberRow, SliderScaleCoversTheMultiplesInsideTheRange)
{
    struct Case {
        NumberRowSpec spec;
        double lowest;
        double highest;
    };
    // The ends are the outermost multiples within the bounds: from 5.5 with step 1 the lowest
    // value is 6.
    const Case cases[] = {
        {{"Row spacing", "mm", 0.2, 1.5, 0.02}, 0.2, 1.5},
        {{"Letter spacing", "×h", -0.2, 1.0, 0.02}, -0.2, 1.0},
        {{"Boundary offset", "mm", -5, 5, 0.1}, -5, 5},
        {{"Radius", "mm", 5.5, 400, 1}, 6, 400},
        {{"Underlay inset", "mm", 0, 2, 0.05}, 0, 2},
        // A range whose lower bound passes its upper bound still gives one position.
        {{"Broken", "mm", 500, 400, 1}, 500, 500},
    };
    for (const auto& c : cases) {
        const auto scale = SliderScale::of(c.spec);
        EXPECT_LE(scale.minimum, scale.maximum) << c.spec.label;
        EXPECT_NEAR(scale.value(scale.minimum), c.lowest, 1e-9) << c.spec.label;
        EXPECT_NEAR(scale.value(scale.maximum), c.highest, 1e-9) << c.spec.label;
        // Values beyond either end are held at the end position.
        EXPECT_EQ(scale.position(c.highest + 100), scale.maximum);
        EXPECT_EQ(scale.position(c.lowest - 100), scale.minimum);
    }
    const auto spacing = SliderScale::of({"Row spacing", "mm", 0.2, 1.5, 0.02});
    EXPECT_NEAR(spacing.value(spacing.position(0.44)), 0.44, 1e-12);
}

TEST(NumberRow, FieldTextFollowsTheLocaleWithUpToTwoDecimals)
{
    // Both locales are fixed so that the result does not depend on the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        QString english;
        QString german;
    };
    // Neither locale groups thousands, and -0.001 rounds to a zero without its sign.
    const Case cases[] = {
        {0.123, "0.12", "0,12"}, {2.5, "2.5", "2,5"}, {3, "3", "3"}, {1234.5, "1234.5", "1234,5"},
        {-0.001, "0", "0"},      {45, "45", "45"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldText(c.value, english), c.english) << c.value;
        EXPECT_EQ(fieldText(c.value, german), c.german) << c.value;
    }
    EXPECT_DOUBLE_EQ(*parseField("0,35", german), 0.35);
    EXPECT_DOUBLE_EQ(*parseField(" 12.5 ", english), 12.5);
    EXPECT_FALSE(parseField("abc", english));
    EXPECT_FALSE(parseField("inf", english));
}

TEST(ThreadNames, DisplayNameOfAPaletteEntry)
{
    struct Case {
        ColorStop stop;
        std::string name;
    };
    const RGB red(200, 30, 30);
    // A thread reference wins over the name. A name that only spells the colour's own hex digits
    // (200, 30, 30 is C81E1E), with or without # and alpha, counts as no name, while five digits
    // are kept as a real one. Index 2 then gives the one-based "Color 3".
    const Case cases[] = {
        {ColorStop{red, "Poppy", ThreadRef{"Madeira", "1147"}}, "Madeira 1147"},
        {ColorStop{red, "", std::nullopt}, "Color 3"},
        {ColorStop{red, std::nullopt, std::nullopt}, "Color 3"},
        {ColorStop{red, "C81E1E", std::nullopt}, "Color 3"},
        {ColorStop{red, "#c81e1eff", std::nullopt}, "Color 3"},
        {ColorStop{red, "#C81E1", std::nullopt}, "#C81E1"},
        {ColorStop{red, "Poppy", std::nullopt}, "Poppy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorStopDisplayName(c.stop, 2), c.name);
}

} // namespace
} // namespace qm
