/*
 * Checks that user-placed points become a closed outline, optionally mirrored across a vertical
 * axis, and that such an outline becomes an appliqué object. The refusal cases go through one
 * helper that turns a thrown GenerationError into its user-facing text, so they pin both the rule
 * and its exact wording. The last test covers what the object carries besides the outline:
 * identity, parameters and the note on where its geometry came from.
 */
#include <gtest/gtest.h>

#include "Engine/Editing/AuthoredTrace.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Generation/GenerationError.h"

namespace qm {
namespace {

// Returns the message for refused input and "traced" for accepted input. An exception of another
// type is not caught here and fails the calling test.
std::string refusal(const std::vector<FPoint>& anchors, double smoothing, std::optional<double> axis = std::nullopt)
{
    try {
        (void)AuthoredTrace::outline(anchors, smoothing, axis);
    } catch (const GenerationError& e) {
        return userFacingMessage(e);
    }
    return "traced";
}

TEST(AuthoredTrace, Outlines)
{
    const std::vector<FPoint> triangle{{0, 0}, {10, 0}, {5, 8}};
    EXPECT_EQ(AuthoredTrace::outline(triangle, 0, std::nullopt), (Polyline{triangle, true}));
    auto smooth = AuthoredTrace::outline(triangle, 1, std::nullopt);
    EXPECT_GT(smooth.points.size(), 3u);
    EXPECT_TRUE(smooth.closed);
    // The closed flag stands for the last edge, so the first point must not be repeated at the
    // end.
    EXPECT_NE(smooth.points.front(), smooth.points.back());

    // With the axis at x = 0 the end anchors are pulled onto it (3 and -1 become 0). The middle
    // anchor stays at x = 8 and returns as -8, which closes the ring.
    auto mirrored = AuthoredTrace::outline({{3, 0}, {8, 5}, {-1, 10}}, 0, 0.0);
    EXPECT_EQ(mirrored.points, (std::vector<FPoint>{{0, 0}, {8, 5}, {0, 10}, {-8, 5}}));
}

TEST(AuthoredTrace, Refusals)
{
    const std::string range = "Place 3–128 points and choose smoothing from 0 to 1.";
    EXPECT_EQ(refusal({{0, 0}, {1, 0}}, 0), range);
    EXPECT_EQ(refusal({{0, 0}, {10, 0}, {5, 8}}, 1.01), range);
    EXPECT_EQ(refusal({{0, 0}, {10, 0}, {5, 8}}, -0.1), range);
    // One point above the limit. The points also coincide, so the count has to be checked before
    // the spacing.
    std::vector<FPoint> many(129, FPoint{});
    EXPECT_EQ(refusal(many, 0), range);
    EXPECT_EQ(refusal({{0, 0}, {10, 0}, {5, 8}}, 0, std::nan("")), "Enter a finite symmetry axis.");
    EXPECT_EQ(refusal({{0, 0}, {0, 5}, {8, 6}, {0, 10}}, 0, 0.0), "Place the middle points on one side of the mirror axis.");
    EXPECT_EQ(refusal({{0, 0}, {0.01, 0}, {5, 8}}, 0), "Adjacent trace points must be at least 0.01 mm apart.");
    // The edges (0,0)-(10,10) and (10,0)-(0,10) cross at (5,5).
    EXPECT_EQ(refusal({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0),
              "Trace edges must not cross or touch nonadjacent edges. Reduce smoothing or reposition points.");
}

TEST(AuthoredTrace, Applique)
{
    auto a = AuthoredTrace::applique({{0, 0}, {10, 0}, {5, 8}}, 0, 5.0, 2, 3);
    auto b = AuthoredTrace::applique({{0, 0}, {10, 0}, {5, 8}}, 0, std::nullopt, 2, 3);
    EXPECT_NE(a.base.id, b.base.id);
    EXPECT_EQ(a.base.name, "Traced Appliqué");
    EXPECT_EQ(a.base.colorIndex, 3);
    EXPECT_EQ(a.parameters.fabricMarginMM, 2);
    EXPECT_EQ(a.parameters.coverWidthMM, 3.0);
    EXPECT_TRUE(a.holes.empty());
    EXPECT_EQ((*b.base.decisionTrail)[0].detail,
              "Closed outline interpolated only from user-placed points at 0.01 mm flattening tolerance. Background "
              "stitches/artwork supply no geometry.");
    EXPECT_TRUE((*a.base.decisionTrail)[0].detail.ends_with(" Symmetry reflects the authored half across the chosen vertical axis."));
    EXPECT_THROW((void)AuthoredTrace::applique({{0, 0}, {10, 0}, {5, 8}}, 0, std::nullopt, 200, 0), ParameterError);
}

} // namespace
} // namespace qm
