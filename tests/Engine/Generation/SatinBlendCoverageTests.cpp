/*
 * Checks how rows are spread along a satin column whose coverage weight changes linearly from one
 * end to the other. satinBlendCoverageFractions takes the length, the spacing and the two end
 * weights and returns row positions as fractions from 0 to 1; the tests look at row counts, gaps,
 * refused input and cancellation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>
#include <string>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/SatinBlendCoverage.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;
using qm::generationtest::failureText;

namespace {

const std::string kWeights = "Use satin blend weights from 0 to 100 percent with some coverage along the column.";

} // namespace

TEST(SatinBlendCoverage, CoverageFractions)
{
    // Weight 0.5 everywhere: rows `density` apart along a 4 mm column at 0.4 mm.
    auto half = satinBlendCoverageFractions(4, 0.4, 0.5, 0.5);
    ASSERT_EQ(half.size(), 11u);
    EXPECT_EQ(half.front(), 0);
    EXPECT_EQ(half.back(), 1);
    for (std::size_t i = 1; i + 1 < half.size(); ++i)
        EXPECT_NEAR(half[i] - half[i - 1], 0.1, 1e-12) << i;

    // Full weight: plain satin spacing (density / 2).
    EXPECT_EQ(satinBlendCoverageFractions(4, 0.4, 1, 1).size(), 21u);

    // Rising weight: rows crowd toward the end.
    auto rising = satinBlendCoverageFractions(10, 0.4, 0, 1);
    ASSERT_GT(rising.size(), 4u);
    EXPECT_GT(rising[1] - rising[0], rising[rising.size() - 2] - rising[rising.size() - 3]);
    for (std::size_t i = 1; i < rising.size(); ++i)
        EXPECT_GE(rising[i], rising[i - 1]);
    EXPECT_EQ(rising.back(), 1);
    // Row i reaches the coverage u_i = ρ·i/2 / L: x²/2 = u at weight 0 → 1.
    EXPECT_NEAR(rising[1], std::sqrt(2 * 0.2 / 10), 1e-12);

    // The mirrored weights have the same total coverage, 10 × 0.5 = 5 mm, so the row count matches
    // and only the crowded end changes.
    auto falling = satinBlendCoverageFractions(10, 0.4, 1, 0);
    EXPECT_EQ(falling.size(), rising.size());
    EXPECT_LT(falling[1] - falling[0], falling[falling.size() - 2] - falling[falling.size() - 3]);
}

TEST(SatinBlendCoverage, CoverageFailures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string kLength = "Invalid satin blend length or density.";
    const struct {
        double length;
        double spacing;
        double start;
        double end;
        std::string text;
    } cases[] = {
        {10, 0.4, 0, 0, kWeights}, {10, 0.4, 2, 0, kWeights},  {0, 0.4, 1, 1, kLength},
        {10, 0, 1, 1, kLength},    {nan, 0.4, 1, 1, kLength},  {10, -1, 1, 1, kLength},
        {1000000, 0.001, 1, 1, "Spacing would exceed the generation limit"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { satinBlendCoverageFractions(c.length, c.spacing, c.start, c.end); }), c.text)
            << c.length << " " << c.spacing;

    // The function takes no token as an argument; the scope supplies the stopped one and has to be
    // alive during the call.
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(satinBlendCoverageFractions(10, 0.4, 1, 1), CancellationError);
}
