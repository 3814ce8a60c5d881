/*
 * Checks the CIEDE2000 colour difference against published reference pairs, and against values
 * worked out by hand for cases where most of the formula drops out. It also requires the distance
 * to be exactly symmetric, zero for identical colours, finite and not negative. Colours are given
 * as Lab values or converted from RGB.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Formats/Color/CIEDE2000.h"

using namespace qm;

namespace {

// Two Lab colours, as lightness, a and b, and the distance expected between them.
struct Pair {
    double l1, a1, b1, l2, a2, b2, expected;
};

// The 34 published CIEDE2000 test pairs (Sharma, Wu and Dalal, 2005), ΔE00 to four decimals.
const Pair publishedPairs[] = {
    {50.0000, 2.6772, -79.7751, 50.0000, 0.0000, -82.7485, 2.0425},
    {50.0000, 3.1571, -77.2803, 50.0000, 0.0000, -82.7485, 2.8615},
    {50.0000, 2.8361, -74.0200, 50.0000, 0.0000, -82.7485, 3.4412},
    {50.0000, -1.3802, -84.2814, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -1.1848, -84.8006, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, -0.9009, -85.5211, 50.0000, 0.0000, -82.7485, 1.0000},
    {50.0000, 0.0000, 0.0000, 50.0000, -1.0000, 2.0000, 2.3669},
    {50.0000, -1.0000, 2.0000, 50.0000, 0.0000, 0.0000, 2.3669},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0009, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0010, 7.1792},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0011, 7.2195},
    {50.0000, 2.4900, -0.0010, 50.0000, -2.4900, 0.0012, 7.2195},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0009, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0010, -2.4900, 4.8045},
    {50.0000, -0.0010, 2.4900, 50.0000, 0.0011, -2.4900, 4.7461},
    {50.0000, 2.5000, 0.0000, 50.0000, 0.0000, -2.5000, 4.3065},
    {50.0000, 2.5000, 0.0000, 73.0000, 25.0000, -18.0000, 27.1492},
    {50.0000, 2.5000, 0.0000, 61.0000, -5.0000, 29.0000, 22.8977},
    {50.0000, 2.5000, 0.0000, 56.0000, -27.0000, -3.0000, 31.9030},
    {50.0000, 2.5000, 0.0000, 58.0000, 24.0000, 15.0000, 19.4535},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.1736, 0.5854, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2972, 0.0000, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 1.8634, 0.5757, 1.0000},
    {50.0000, 2.5000, 0.0000, 50.0000, 3.2592, 0.3350, 1.0000},
    {60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387, 1.2644},
    {63.0109, -31.0961, -5.8663, 62.8187, -29.7946, -4.0864, 1.2630},
    {61.2901, 3.7196, -5.3901, 61.4292, 2.2480, -4.9620, 1.8731},
    {35.0831, -44.1164, 3.7933, 35.0232, -40.0716, 1.5901, 1.8645},
    {22.7233, 20.0904, -46.6940, 23.0331, 14.9730, -42.5619, 2.0373},
    {36.4612, 47.8580, 18.3852, 36.2715, 50.5065, 21.2231, 1.4146},
    {90.8027, -2.0831, 1.4410, 91.1528, -1.6435, 0.0447, 1.4441},
    {90.9257, -0.5406, -0.9208, 88.6381, -0.8985, -0.7239, 1.5381},
    {6.7747, -0.2908, -2.4247, 5.8714, -0.0985, -2.2286, 0.6377},
    {2.0776, 0.0795, -1.1350, 0.9033, -0.0636, -0.5514, 0.9082},
};

} // namespace

TEST(CIEDE2000, PublishedTestPairsToFourDecimals)
{
    int number = 0;
    for (const auto& p : publishedPairs) {
        ++number;
        LabColor first(p.l1, p.a1, p.b1);
        LabColor second(p.l2, p.a2, p.b2);
        const double forward = CIEDE2000::distance(first, second);
        const double backward = CIEDE2000::distance(second, first);
        // The published values have four decimals, so half a unit of the last one, 0.00005, is
        // allowed.
        EXPECT_NEAR(forward, p.expected, 5e-5) << "pair " << number;
        // Compared without a tolerance: swapping the colours must give the same bits, so the
        // calculation may not depend on the order of its arguments.
        EXPECT_EQ(forward, backward) << "pair " << number;
    }
}

TEST(CIEDE2000, ZeroForIdenticalColoursAndNeverNegative)
{
    // Includes black, white, a strongly coloured value and one that is almost grey, where the hue
    // angle rests on a tiny a component.
    const LabColor samples[] = {LabColor(0, 0, 0),      LabColor(100, 0, 0),    LabColor(50, 200, -200),
                                LabColor(50, -0.001, 0), LabColor(37, 12.5, 80), LabColor(RGB{255, 0, 0}),
                                LabColor(RGB{0, 0, 255}), LabColor(RGB{1, 2, 3})};
    for (const auto& x : samples) {
        EXPECT_EQ(CIEDE2000::distance(x, x), 0.0);
        for (const auto& y : samples) {
            const double d = CIEDE2000::distance(x, y);
            EXPECT_GE(d, 0.0);
            // Catches a NaN or an infinity, as from the root of a value that rounding pushed below
            // zero.
            EXPECT_TRUE(std::isfinite(d));
            EXPECT_EQ(d, CIEDE2000::distance(y, x));
        }
    }
}

TEST(CIEDE2000, GreysDifferByLightnessOnly)
{
    // With no chroma the hue and chroma terms vanish: ΔE00 = |ΔL| / S_L.
    auto sl = [](double lMean) {
        const double o = (lMean - 50) * (lMean - 50);
        return 1 + 0.015 * o / std::sqrt(20 + o);
    };
    EXPECT_NEAR(CIEDE2000::distance(LabColor(20, 0, 0), LabColor(30, 0, 0)), 10 / sl(25), 1e-12);
    EXPECT_NEAR(CIEDE2000::distance(LabColor(0, 0, 0), LabColor(100, 0, 0)), 100 / sl(50), 1e-12);
}

TEST(CIEDE2000, AchromaticAgainstChromaticHasNoHueTerm)
{
    // A grey against a colour of equal lightness: the hue difference is 0, so only the chroma
    // term remains (a = 0 leaves both chromas unscaled: C'1 = 0, C'2 = 20, mean 10).
    const double expected = 20.0 / (1 + 0.045 * 10.0);
    EXPECT_NEAR(CIEDE2000::distance(LabColor(50, 0, 0), LabColor(50, 0, 20)), expected, 1e-12);
    // The grey is now the second colour and b is negative; neither may change the result.
    EXPECT_NEAR(CIEDE2000::distance(LabColor(50, 0, -20), LabColor(50, 0, 0)), expected, 1e-12);
}
