/*
 * Pins the built-in stagger patterns, from their order, names and phases to the lookup by id.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Generation/FillPattern.h"

using namespace qm;

TEST(FillPattern, BuiltIns)
{
    const auto& patterns = FillPattern::builtIns();
    ASSERT_EQ(patterns.size(), 18u);
    EXPECT_EQ(patterns[0].id, "tatami-standard");
    EXPECT_EQ(patterns[0].name, "2-step stagger");
    EXPECT_EQ(patterns[0].phases, (std::vector<double>{0, 0.5}));
    EXPECT_EQ(patterns[1].id, "tatami-3");
    EXPECT_EQ(patterns[1].phases, (std::vector<double>{0, 1.0 / 3, 2.0 / 3}));
    // After the two-step pattern at index 0, index k holds k + 2 steps, so 17 is the last.
    EXPECT_EQ(patterns[17].id, "tatami-19");
    EXPECT_EQ(patterns[17].name, "19-step stagger");
    EXPECT_EQ(patterns[17].phases.size(), 19u);
    EXPECT_TRUE(FillPattern::builtIn("tatami-12"));
    // No built-in stagger, though fill parameters accept this id.
    EXPECT_FALSE(FillPattern::builtIn("contour-echo"));
    EXPECT_FALSE(FillPattern::builtIn("tatami-2"));
}
