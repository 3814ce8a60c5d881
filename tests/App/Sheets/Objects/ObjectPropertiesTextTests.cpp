/*
 * Checks how typed object properties are read as numbers, points, point lists, percentages and
 * seeds, and how such values are written back as text. The readers refuse bad input in two ways:
 * text::number returns an empty optional, while the others throw a GenerationError whose sentence
 * the tests compare through refusal(). The round-trip test feeds what draftText writes straight
 * into the matching reader, so the two formats have to change together. The closing tests repeat
 * parts of this under a decimal-comma locale and with very long or cut-off text.
 */
#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "App/Inspector/ObjectPropertiesDraft.h"
#include "App/Sheets/Objects/ObjectPropertiesText.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {
namespace {

namespace text = propertiesText;

// The sentence a reading refuses with, or "" when it reads.
template <class Read>
std::string refusal(Read read)
{
    // Only GenerationError is caught, so an exception of another type fails the test instead of
    // passing for a refusal.
    try {
        read();
    } catch (const GenerationError& error) {
        return error.message();
    }
    return "";
}

TEST(PropertiesTextTests, NumbersReadAsCLiteralsOnly)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty value means a refusal of the whole text: "1e" is not read as 1, and blanks, even a
    // no-break space (bytes C2 A0), are not trimmed. That literal is split because the hex escape
    // would otherwise take in the 3.
    const Case cases[] = {
        {"3", 3.0},        {"-2.5", -2.5},   {"+4", 4.0},    {"1e3", 1000.0}, {"0x1p3", 8.0}, {".5", 0.5},
        {" 3", {}},        {"3 ", {}},       {"3,5", {}},    {"", {}},        {"abc", {}},    {"1e", {}},
        {"\xC2\xA0" "3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::number(c.text), c.value) << c.text;
    // Both read as numbers here; it is point() that turns non-finite coordinates away. NaN never
    // equals itself, so it could not sit in the table above.
    EXPECT_TRUE(std::isinf(*text::number("inf")));
    EXPECT_TRUE(std::isnan(*text::number("nan")));
}

TEST(PropertiesTextTests, PointLinesAcceptCommasAndBlanksInAnyMix)
{
    for (const char* line : {"3,4", "3 4", "3, 4", "3,,4", "3,4,", " 3 , 4 ", "3\t4", ",3,4"})
        EXPECT_EQ(text::point(line), (FPoint{3, 4})) << line;
    EXPECT_EQ(text::point("1e3, -2.5"), (FPoint{1000, -2.5}));
    // A point needs exactly two finite numbers. 1e999 is beyond the range of a double and is
    // refused like "inf".
    for (const char* line : {"1, 2, 3", "nan, 1", "inf, 1", "1", "   ", "1; 2", "x, y", "1e999, 1"})
        EXPECT_EQ(refusal([&] { text::point(line); }), text::coordinateRefusal) << line;
}

TEST(PropertiesTextTests, PointListsSkipEmptyLinesButNotBlankOnes)
{
    EXPECT_EQ(refusal([] { text::polyline("", false); }), text::tooFewPointsRefusal);
    EXPECT_EQ(refusal([] { text::polyline("1, 2", false); }), text::tooFewPointsRefusal);
    EXPECT_EQ(refusal([] { text::polyline("1, 2\n  \n3, 4", false); }), text::coordinateRefusal);
    // Seven points, each pair parted by a different line end: line feeds, CR LF, a lone CR,
    // vertical tab, form feed and U+2028 (bytes E2 80 A8).
    const auto read = text::polyline("1, 2\n\n3, 4\r\n5, 6\r7, 8\v9, 10\f1, 1\xE2\x80\xA8" "2, 2", true);
    EXPECT_TRUE(read.closed);
    EXPECT_EQ(read.points, (std::vector<FPoint>{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {1, 1}, {2, 2}}));
    // Repeated and closing points stay as typed.
    EXPECT_EQ(text::polyline("0, 0\n0, 0\n1, 1\n0, 0", false).points.size(), 4u);
}

TEST(PropertiesTextTests, GroupsAreSeparatedByEmptyLines)
{
    EXPECT_TRUE(text::polylines("", true).empty());
    // A group that is blank as a whole is dropped, unlike the blank line between points further
    // down.
    EXPECT_TRUE(text::polylines("\n\n \n\n", true).empty());
    EXPECT_EQ(text::polylines("0, 0\n1, 0\n1, 1\n\n\n\n5, 5\n6, 5\n6, 6", true).size(), 2u);
    EXPECT_EQ(text::polylines("\n\n0, 0\n1, 0\n\n", false).size(), 1u);
    // A separating line holding a blank stays inside the group and is refused.
    EXPECT_EQ(refusal([] { text::polylines("0, 0\n1, 0\n \n5, 5\n6, 5", true); }), text::coordinateRefusal);
    // Carriage-return line ends hold no two line feeds in a row: one group.
    EXPECT_EQ(text::polylines("0, 0\r\n1, 0\r\n\r\n5, 5\r\n6, 5", true).size(), 1u);
    // Each group is counted by itself: the lone 5, 5 is refused although the text holds three
    // points.
    EXPECT_EQ(refusal([] { text::polylines("0, 0\n1, 0\n\n5, 5", true); }), text::tooFewPointsRefusal);
}

TEST(PropertiesTextTests, SplitPercentages)
{
    EXPECT_EQ(text::splitFractions("25, 50, 75"), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(text::splitFractions("  \n "), std::nullopt);
    EXPECT_EQ(text::splitFractions(""), std::nullopt);
    // Range and order are the generator's to check.
    EXPECT_EQ(text::splitFractions(" 150 ,-5"), (std::vector<double>{1.5, -0.05}));
    // Unlike in point lines, exactly one comma must stand between entries, and none may trail.
    for (const char* bad : {"25, 50,", "25,,50", "25 50", "a", "25%"})
        EXPECT_EQ(refusal([&] { text::splitFractions(bad); }), text::splitRefusal) << bad;
}

TEST(PropertiesTextTests, SewingPointsNeedOneComma)
{
    EXPECT_EQ(text::optionalPoint(" \n "), std::nullopt);
    EXPECT_EQ(text::optionalPoint(" 3.5 ,\t-2 "), (FPoint{3.5, -2}));
    // Stricter than point(): one comma is required, and a line break before it is refused although
    // a tab after it is accepted.
    for (const char* bad : {"3.5 -2", "3.5; -2", "1, 2, 3", "nan, 1", "1,", "1\n,2"})
        EXPECT_EQ(refusal([&] { text::optionalPoint(bad); }), text::sewingPointRefusal) << bad;
}

TEST(PropertiesTextTests, SeedsAreUnsignedDecimalsAsTyped)
{
    EXPECT_EQ(text::seed("42"), 42u);
    EXPECT_EQ(text::seed("007"), 7u);
    EXPECT_EQ(text::seed("+5"), 5u);
    // A minus sign passes only before zero; "-1" is refused below.
    EXPECT_EQ(text::seed("-000"), 0u);
    EXPECT_EQ(text::seed("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    for (const char* bad : {"", " 42", "42 ", "-1", "18446744073709551616", "4.2", "1e3", "+", "-", "0x10",
                            "99999999999999999999999999999"})
        EXPECT_EQ(refusal([&] { text::seed(bad); }), text::seedRefusal) << bad;
}

TEST(PropertiesTextTests, WrittenNumbersReadBackExactly)
{
    // Whole numbers keep a ".0". The product 0.29 * 100 is not exactly 29 as a double, so it is
    // written with all the digits needed to read the same value back.
    const std::pair<double, const char*> written[] = {
        {3, "3.0"},       {12.5, "12.5"},      {-0.0, "-0.0"},         {0.00001, "1e-05"},
        {0.00000015, "1.5e-07"}, {0.29 * 100, "28.999999999999996"}, {0.1, "0.1"},
    };
    for (const auto& [value, expected] : written)
        EXPECT_EQ(draftText::number(value), expected);
    EXPECT_EQ(draftText::point({12, 3.5}), "12.0, 3.5");
    const std::vector<FPoint> points = {{0.1, 0.2},  {1.0 / 3, -2.0 / 7}, {1e-9, 123456.789},
                                        {-0.0, 5e15}, {0.30000000000000004, 1e17}};
    const auto back = text::polyline(draftText::pointList(points), false).points;
    ASSERT_EQ(back.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Doubles treat -0.0 and 0.0 as equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(back[i].x), std::signbit(points[i].x));
        EXPECT_EQ(back[i], points[i]);
    }
    const std::vector<Polyline> holes = {{{{0, 0}, {1, 0}, {1, 1}}, true}, {{{5, 5}, {6, 5}}, true}};
    EXPECT_EQ(text::polylines(draftText::polylineList(holes), true), holes);
    const std::vector<double> fractions = {0.25, 0.29, 1.0 / 3};
    // Going to percentages and back can cost the last bits, hence the comparison with a small
    // tolerance.
    const auto percentages = text::splitFractions(draftText::percentages(fractions));
    ASSERT_TRUE(percentages);
    for (std::size_t i = 0; i < fractions.size(); ++i)
        EXPECT_DOUBLE_EQ((*percentages)[i], fractions[i]);
}

// A locale with a decimal comma changes neither writing nor reading.
TEST(PropertiesTextTests, TextsIgnoreTheNumericLocale)
{
    // A later setlocale call may overwrite the returned text, so the name is copied before the
    // locale changes.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(draftText::point({2.5, -0.75}), "2.5, -0.75");
    EXPECT_EQ(text::point("2.5, -0.75"), (FPoint{2.5, -0.75}));
    EXPECT_EQ(text::number("2,5"), std::nullopt);
    // The locale belongs to the whole process and must be put back for later tests. The
    // expectations above do not return early, so this line is reached even when one fails.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(PropertiesTextTests, HugeTextsReadWithoutTrouble)
{
    std::string huge;
    for (int i = 0; i < 50'000; ++i)
        huge += std::to_string(i) + ", " + std::to_string(-i) + "\n";
    EXPECT_EQ(text::polyline(huge, false).points.size(), 50'000u);
    EXPECT_EQ(refusal([] { text::polyline(std::string(1'000'000, '9') + ", 1\n0, 0", false); }),
              text::coordinateRefusal);
    EXPECT_EQ(refusal([] { text::seed(std::string(100'000, '1')); }), text::seedRefusal);
    // Cut UTF-8 is read as text, not decoded past its end.
    EXPECT_EQ(refusal([] { text::point("1, 2\xE2"); }), text::coordinateRefusal);
}

} // namespace
} // namespace qm
