/*
 * Checks the conversion from sRGB to Lab, the range check of the three-number constructor, and
 * equality with hashing. The two constructors are tied together: coordinates converted from an RGB
 * value must pass the validating constructor, so rounding in the conversion must not push
 * lightness below 0 or above 100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "Engine/Formats/Color/LabColor.h"

using namespace qm;

namespace {

struct SRGBCase {
    RGB rgb;
    double l, a, b;
};

} // namespace

TEST(LabColor, FromSRGBKnownColours)
{
    const SRGBCase cases[] = {
        {{255, 255, 255}, 100.0, 0.0, 0.0},
        {{0, 0, 0}, 0.0, 0.0, 0.0},
        {{255, 0, 0}, 53.2371, 80.0901, 67.2033},
        {{0, 0, 255}, 32.3009, 79.1953, -107.8555},
    };
    for (const auto& c : cases) {
        LabColor lab(c.rgb);
        SCOPED_TRACE(c.rgb.hex());
        // The reference values carry four decimals, so half a unit of the last one is the tightest
        // fair tolerance.
        EXPECT_NEAR(lab.l, c.l, 5e-5);
        EXPECT_NEAR(lab.a, c.a, 5e-5);
        EXPECT_NEAR(lab.b, c.b, 5e-5);
    }
}

TEST(LabColor, WhiteAndBlackAreExact)
{
    // The white point is the matrix's row sums, so white lands on the reference white.
    LabColor white(RGB{255, 255, 255});
    EXPECT_EQ(white.l, 100.0);
    EXPECT_NEAR(white.a, 0.0, 1e-12);
    EXPECT_NEAR(white.b, 0.0, 1e-12);
    LabColor black(RGB{0, 0, 0});
    EXPECT_NEAR(black.l, 0.0, 1e-12);
    // The check above would accept a tiny negative rounding result, but the validating constructor
    // refuses negative lightness.
    EXPECT_GE(black.l, 0.0);
    EXPECT_EQ(black.a, 0.0);
    EXPECT_EQ(black.b, 0.0);
}

TEST(LabColor, LinearBranchBoundaryOfTransferFunction)
{
    // 10/255 lies below 0.04045 (linear segment), 11/255 above it (power segment). Both give
    // greys whose lightness follows from Y alone; check against the two formulas directly.
    auto lightnessOfGrey = [](double linear) {
        double f = linear > 216.0 / 24389.0 ? std::cbrt(linear) : (linear * 24389.0 / 27.0 + 16.0) / 116.0;
        return 116.0 * f - 16.0;
    };
    EXPECT_NEAR(LabColor(RGB{10, 10, 10}).l, lightnessOfGrey(10.0 / 255.0 / 12.92), 1e-9);
    EXPECT_NEAR(LabColor(RGB{11, 11, 11}).l, lightnessOfGrey(std::pow((11.0 / 255.0 + 0.055) / 1.055, 2.4)), 1e-9);
    // Lightness grows strictly along the grey ramp, across the branch change too.
    double previous = -1;
    for (int v = 0; v <= 255; ++v) {
        double l = LabColor(RGB{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}).l;
        EXPECT_GT(l, previous) << v;
        previous = l;
    }
}

TEST(LabColor, EverySRGBColourGivesValidCoordinates)
{
    // Steps of 5 give 52 values per channel and hit both 0 and 255, so the corners of the colour
    // cube are included.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                LabColor lab(RGB{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
                EXPECT_NO_THROW(LabColor(lab.l, lab.a, lab.b)) << r << "," << g << "," << b;
            }
}

TEST(LabColor, ValidatingConstructorTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double l, a, b;
        bool valid;
    };
    // The limits themselves are valid: 0 to 100 for l, -200 to 200 for a and b. NaN needs its own
    // rows because it compares false with both limits, so a check for values outside them would
    // let it through.
    const Case cases[] = {
        {0, -200, 200, true},    {100, 200, -200, true}, {50, 0, 0, true},      {-0.0001, 0, 0, false},
        {100.0001, 0, 0, false}, {50, 200.5, 0, false},  {50, 0, -200.5, false}, {nan, 0, 0, false},
        {50, nan, 0, false},     {50, 0, nan, false},    {inf, 0, 0, false},     {50, -inf, 0, false},
        {50, 0, inf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << " " << c.a << " " << c.b);
        if (c.valid) {
            LabColor lab(c.l, c.a, c.b);
            EXPECT_EQ(lab.l, c.l);
            EXPECT_EQ(lab.a, c.a);
            EXPECT_EQ(lab.b, c.b);
        } else {
            EXPECT_THROW(LabColor(c.l, c.a, c.b), LabColor::ValidationError);
        }
    }
}

TEST(LabColor, ValidationErrorHasCaseTextAndNoSentence)
{
    try {
        LabColor(-1, 0, 0);
        // Reached only if the constructor accepts -1; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const LabColor::ValidationError& e) {
        EXPECT_EQ(e.caseText(), "invalidCoordinates");
        EXPECT_EQ(e.errorDescription(), std::nullopt);
        EXPECT_EQ(e, LabColor::ValidationError());
    }
}

TEST(LabColor, EqualValuesHashAlike)
{
    std::hash<LabColor> h;
    // -0.0 equals 0.0 but has different bits, so a hash over the raw bytes would break the rule
    // that equal keys hash alike.
    EXPECT_EQ(h(LabColor(0.0, -0.0, 0.0)), h(LabColor(0.0, 0.0, 0.0)));
    std::unordered_set<LabColor> set{LabColor(10, 1, 2), LabColor(10, 1, 2), LabColor(10, 1, 3)};
    EXPECT_EQ(set.size(), 2u);
}
