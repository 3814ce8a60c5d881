#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/AppliqueGenerator.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Model/AppliqueObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;
using namespace qm::generationtest;

namespace {

Polyline square(double x0, double y0, double side)
{
    return Polyline{{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}}, true};
}

AppliqueObject applique(Polyline outline, std::vector<Polyline> holes = {}, AppliqueParameters parameters = {})
{
    AppliqueObject object;
    object.base.colorIndex = 2;
    object.outline = std::move(outline);
    object.holes = std::move(holes);
    object.parameters = parameters;
    return object;
}

// The block cut at its jump and stop records: each run starts at a jump (or the block's
// start) and holds its stitches; a stop is a run of its own.
struct SewnPart {
    bool isStop = false;
    std::vector<Point> points;
};

std::vector<SewnPart> runs(const StitchBlock& block)
{
    std::vector<SewnPart> result;
    for (const Stitch& s : block.stitches()) {
        switch (s.kind) {
        case Stitch::Kind::stop:
            result.push_back(SewnPart{true, {s.point}});
            break;
        case Stitch::Kind::jump:
            result.push_back(SewnPart{false, {}});
            break;
        case Stitch::Kind::stitch:
            if (result.empty() || result.back().isStop)
                result.push_back(SewnPart{false, {}});
            result.back().points.push_back(s.point);
            break;
        default:
            ADD_FAILURE() << "unexpected record";
        }
    }
    return result;
}

// Distance in mm from a machine point to the outline of the axis-aligned square.
double distanceToSquare(const Point& p, double x0, double y0, double side)
{
    const double x = p.x / 10.0 - (x0 + side / 2);
    const double y = p.y / 10.0 - (y0 + side / 2);
    const double dx = std::fabs(x) - side / 2;
    const double dy = std::fabs(y) - side / 2;
    if (dx <= 0 && dy <= 0)
        return -std::min(-dx, -dy);
    return std::hypot(std::max(dx, 0.0), std::max(dy, 0.0));
}

} // namespace

TEST(Applique, SquareWithDefaults)
{
    // 20 mm square: placement, stop, tack-down 0.5 mm inside, stop, zigzag of 400 steps.
    const StitchBlock block = generateApplique(applique(square(0, 0, 20)));
    EXPECT_EQ(block.colorIndex, 2);
    const std::vector<SewnPart> parts = runs(block);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_FALSE(parts[0].isStop);
    EXPECT_TRUE(parts[1].isStop);
    EXPECT_FALSE(parts[2].isStop);
    EXPECT_TRUE(parts[3].isStop);
    EXPECT_FALSE(parts[4].isStop);
    EXPECT_EQ(block.stitches().front().kind, Stitch::Kind::stitch);
    EXPECT_EQ(block.jumpCount(), 2);

    // Placement: closed, on the outline, 8 stitches a side at 2.5 mm.
    const auto& placement = parts[0].points;
    EXPECT_EQ(placement.size(), 33u);
    EXPECT_EQ(placement.front(), placement.back());
    for (const Point& p : placement)
        EXPECT_NEAR(distanceToSquare(p, 0, 0, 20), 0, 1e-9);
    // The stops sit at the last stitch of the placement and of the tack-down.
    EXPECT_EQ(parts[1].points.front(), placement.back());
    EXPECT_EQ(parts[3].points.front(), parts[2].points.back());

    // Tack-down: the square shrunk by 0.5 mm, closed.
    const auto& tackdown = parts[2].points;
    EXPECT_EQ(tackdown.front(), tackdown.back());
    for (const Point& p : tackdown)
        EXPECT_NEAR(distanceToSquare(p, 0.5, 0.5, 19), 0, 1e-9);

    // Cover: 401 points alternating 1.5 mm either side, first and last the same point.
    const auto& cover = parts[4].points;
    ASSERT_EQ(cover.size(), 401u);
    EXPECT_EQ(cover.front(), cover.back());
    const bool evenOutside = distanceToSquare(cover[0], 0, 0, 20) > 0;
    for (std::size_t i = 0; i < cover.size(); ++i) {
        const double d = distanceToSquare(cover[i], 0, 0, 20);
        EXPECT_EQ(d > 0, (i % 2 == 0) == evenOutside) << i;
        EXPECT_LE(std::fabs(d), 1.5 * std::sqrt(2.0) + 0.08) << i;
    }
}

TEST(Applique, CoverStepsAndStitchLength)
{
    const struct {
        const char* name;
        double spacing;
        double maximumStitch;
        std::size_t coverRecords;
    } cases[] = {
        // 80 mm at 0.2 mm a step: 400 steps, one stitch a leg.
        {"default spacing", 0.4, 10, 401},
        // 80 / 0.35 = 228.6, up to 229 and on to the even 230.
        {"odd count made even", 0.7, 10, 231},
        // Legs of about 3 mm split in two at 2 mm.
        {"legs divided", 0.4, 2, 801},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppliqueParameters parameters;
        parameters.coverSpacingMM = c.spacing;
        parameters.maximumCoverStitchMM = c.maximumStitch;
        const std::vector<SewnPart> parts = runs(generateApplique(applique(square(0, 0, 20), {}, parameters)));
        ASSERT_EQ(parts.size(), 5u);
        EXPECT_EQ(parts[4].points.size(), c.coverRecords);
        EXPECT_EQ(parts[4].points.front(), parts[4].points.back());
    }
}

TEST(Applique, HoleGetsEveryPass)
{
    // Placement outline, placement hole, stop, tack-down outline and hole, stop, two covers.
    const StitchBlock block = generateApplique(applique(square(0, 0, 30), {square(10, 10, 10)}));
    const std::vector<SewnPart> parts = runs(block);
    ASSERT_EQ(parts.size(), 8u);
    const bool stops[] = {false, false, true, false, false, true, false, false};
    for (std::size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(parts[i].isStop, stops[i]) << i;
    for (const Point& p : parts[0].points)
        EXPECT_NEAR(distanceToSquare(p, 0, 0, 30), 0, 1e-9);
    for (const Point& p : parts[1].points)
        EXPECT_NEAR(distanceToSquare(p, 10, 10, 10), 0, 1e-9);
    // The tack-down hole grows by the inset: its corners are rounded, so check the sides.
    for (const Point& p : parts[3].points)
        EXPECT_NEAR(distanceToSquare(p, 0.5, 0.5, 29), 0, 1e-9);
    for (const Point& p : parts[4].points)
        EXPECT_NEAR(distanceToSquare(p, 10, 10, 10), 0.5, 0.08);
    // The hole's cover zigzags about the hole: 40 mm at 0.2 mm.
    EXPECT_EQ(parts[6].points.size(), 601u);
    EXPECT_EQ(parts[7].points.size(), 201u);
    EXPECT_EQ(block.jumpCount(), 5);
}

TEST(Applique, Failures)
{
    AppliqueParameters outOfRange;
    outOfRange.coverWidthMM = 20.01;
    AppliqueParameters deepInset;
    deepInset.tackdownInsetMM = 0.5;
    AppliqueParameters longRuns;
    longRuns.runLengthMM = 1e9;
    longRuns.coverSpacingMM = 0.1;
    const Polyline strip{{{0, 0}, {30, 0}, {30, 0.8}, {0, 0.8}}, true};

    const struct {
        const char* name;
        AppliqueObject object;
        std::string message;
    } cases[] = {
        {"parameters out of range", applique(square(0, 0, 20), {}, outOfRange),
         "Appliqué parameters are outside supported ranges"},
        {"holes cover the outline", applique(square(0, 0, 20), {square(-1, -1, 22)}), "Appliqué source has no area"},
        {"inset consumes a thin strip", applique(strip, {}, deepInset), "Tackdown inset removes the entire appliqué"},
        // A 99,999.6 mm outline: 1,999,992 cover steps, too close to the record limit.
        {"cover beyond record limit", applique(square(0, 0, 24999.9), {}, longRuns), "Appliqué cover exceeds record limit"},
        // 100,000 mm at 0.05 mm: 2,000,000 steps.
        {"cover steps beyond limit", applique(square(0, 0, 25000), {}, longRuns),
         "Spacing would exceed the generation limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText([&] { generateApplique(c.object); }), c.message);
    }

    // Polygon failures pass through unchanged.
    AppliqueObject open = applique(square(0, 0, 20));
    open.outline.closed = false;
    try {
        generateApplique(open);
        ADD_FAILURE() << "an open outline was accepted";
    } catch (const PolygonGeometry::Failure& e) {
        EXPECT_EQ(e.errorCase(), PolygonGeometry::Failure::Case::invalidInput);
    }
}

TEST(Applique, ObjectEntryIgnoresContext)
{
    const AppliqueObject object = applique(square(5, 5, 12), {}, AppliqueParameters{});
    GenerationContext context;
    context.jumpThresholdMM = 7;
    context.trimBeforeColorChange = false;
    const StitchBlock block = generateApplique(object);
    EXPECT_EQ(generateStitches(object, GenerationContext{}), block);
    EXPECT_EQ(generateStitches(object, context), block);
}
