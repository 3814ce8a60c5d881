/*
 * Checks the report on thread use, sewn bounds and sewing time that StitchOutReport builds from a
 * design, a thread multiplier, a tail allowance and a speed profile. Imported blocks with known
 * points go in, so lengths and bounds can be worked out by hand. Problems arrive as
 * GenerationError, and a helper turns them into their message for comparison.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Sewing/StitchOutReport.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

std::string failure(const std::function<void()>& body)
{
    try {
        body();
    } catch (const GenerationError& error) {
        return error.message();
    }
    return {};
}

TEST(StitchOutReport, ArgumentsAreCheckedFirst)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A satin with an empty left rail is a design that could fail by itself. Getting the argument
    // sentence anyway shows that the numbers are checked before the design is used.
    auto broken = makeSatin("Broken", 0, 10, 2);
    broken.rails.left.points.clear();
    Design design = makeDesign({broken});
    const std::string sentence =
        "Thread multiplier must be at least 1 and tail allowance nonnegative; both must be finite.";
    for (auto [multiplier, tail] : std::vector<std::pair<double, double>>{
             {0.99, 0}, {1, -0.1}, {inf, 0}, {nan, 0}, {1, inf}, {1, nan}})
        EXPECT_EQ(failure([&] { StitchOutReport(design, multiplier, tail, SewSpeedProfile::standard()); }), sentence);
    // Multiplier 1 and tail 0 are the lowest values accepted.
    EXPECT_EQ(StitchOutReport(makeDesign({}), 1, 0, SewSpeedProfile::standard()).threads().size(), 0u);
}

TEST(StitchOutReport, ThreadUseOfOneBlock)
{
    auto imported = makeImported("I", block(0, {{S, 0, 0}, {S, 30, 40}, {S, 30, 140}}));
    StitchOutReport report(makeDesign({imported}), 1, 0.5, SewSpeedProfile::standard());
    ASSERT_EQ(report.threads().size(), 1u);
    const auto& usage = report.threads()[0];
    // 30 by 40 tenths is 5 mm and the next 100 tenths are 10 mm, together 15 mm.
    EXPECT_DOUBLE_EQ(usage.sewnLengthMM, 15);
    EXPECT_EQ(usage.blocks, 1);
    EXPECT_EQ(usage.trims, 0);
    // 15 mm times 1 is 0.015 m, and the tail of 0.5 is in metres: 0.515.
    EXPECT_DOUBLE_EQ(usage.estimatedMeters, 0.515);
    EXPECT_EQ(report.sewnBounds(), (Bounds{0, 0, 30, 140}));
    EXPECT_EQ(report.profileName(), "Generic single needle");
    EXPECT_EQ(report.estimate().stitchCount, 3);

    auto empty = StitchOutReport(makeDesign({}), 1, 0, SewSpeedProfile::standard());
    EXPECT_EQ(empty.sewnBounds(), Bounds{});
}

TEST(StitchOutReport, ColoursInOrderOfFirstUseWithTrimsAndJumps)
{
    auto a = makeImported("A", block(2, {{S, 0, 0}, {S, 10, 0}}));
    auto b = makeImported("B", block(0, {{J, 500, 500}, {S, 500, 600}}));
    // Colour 2 returns after colour 0, so its two blocks must share one entry. The last record is
    // a jump to 900, which must not widen the sewn bounds.
    auto c = makeImported("C", block(2, {{S, 20, 0}, {T, 20, 0}, {S, 30, 0}, {J, 900, 900}}));
    StitchOutReport report(makeDesign({a, b, c}), 1, 1, SewSpeedProfile::standard());
    ASSERT_EQ(report.threads().size(), 2u);
    EXPECT_EQ(report.threads()[0].colorIndex, 2);
    EXPECT_EQ(report.threads()[1].colorIndex, 0);
    EXPECT_EQ(report.threads()[0].blocks, 2);
    // A lower bound, which leaves room for trims besides the one recorded in the third block.
    EXPECT_GE(report.threads()[0].trims, 1);
    EXPECT_EQ(report.sewnBounds().maxY, 600);
    EXPECT_EQ(report.sewnBounds().minY, 0);
    EXPECT_LT(report.sewnBounds().maxX, 900);

    auto missing = makeImported("M", block(5, {{S, 0, 0}, {S, 10, 0}}));
    EXPECT_EQ(failure([&] { StitchOutReport(makeDesign({missing}), 1, 0, SewSpeedProfile::standard()); }),
              "A stitch block refers to a missing thread color.");
}

} // namespace
} // namespace qm
