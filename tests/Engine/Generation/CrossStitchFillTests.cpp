#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/CrossStitchFill.h"
#include "Engine/Generation/FillGenerator.h"
#include "tests/Engine/Generation/FillTestSupport.h"

using namespace qm;
using namespace qm::filltest;

namespace {

FillObject crossFill(Polyline outline, double cell, std::vector<Polyline> holes = {})
{
    auto fill = plainFill(std::move(outline), std::move(holes));
    fill.parameters.crossStitchCellSizeMM = cell;
    fill.parameters.stitchLength = 3;
    return fill;
}

const std::string kParameterMessage =
    "Cross-stitch needs cells ≥ 0.3 mm, finite angle/length, and no tatami compensation, underlay or jitter";

} // namespace

TEST(CrossStitch, TenMillimetreSquareTwoMillimetreCells)
{
    const auto block = generateFillStitches(crossFill(square(0, 10), 2));
    EXPECT_EQ(block.colorIndex, 3);
    const auto crosses = runs(block);
    ASSERT_EQ(crosses.size(), 50u);
    // Row 0 left to right: cell 0 then cell 1; each cell's first diagonal rises.
    EXPECT_EQ(crosses[0].front(), Point(0, 0));
    EXPECT_EQ(crosses[0].back(), Point(20, 20));
    EXPECT_EQ(crosses[1].front(), Point(0, 20));
    EXPECT_EQ(crosses[1].back(), Point(20, 0));
    EXPECT_EQ(crosses[2].front(), Point(20, 0));
    // Row 1 right to left: its first cell is the last column.
    EXPECT_EQ(crosses[10].front(), Point(80, 20));
    EXPECT_EQ(crosses[10].back(), Point(100, 40));
    EXPECT_EQ(crosses[12].front(), Point(60, 20));
}

TEST(CrossStitch, OnlyWholeCells)
{
    const auto crosses = runs(generateFillStitches(crossFill(square(0, 10), 3)));
    ASSERT_EQ(crosses.size(), 18u);
    for (const auto& run : crosses)
        for (const auto& p : run) {
            EXPECT_LE(p.x, 90);
            EXPECT_LE(p.y, 90);
        }
}

TEST(CrossStitch, ParameterChecks)
{
    const struct {
        const char* name;
        void (*edit)(FillParameters&);
        std::string expected;
    } cases[] = {
        {"cell 0.29", [](FillParameters& p) { p.crossStitchCellSizeMM = 0.29; }, kParameterMessage},
        {"cell 0.3", [](FillParameters& p) { p.crossStitchCellSizeMM = 0.3; }, ""},
        {"cell NaN", [](FillParameters& p) { p.crossStitchCellSizeMM = std::numeric_limits<double>::quiet_NaN(); },
         kParameterMessage},
        {"stitch 0.09", [](FillParameters& p) { p.stitchLength = 0.09; }, kParameterMessage},
        {"angle infinite", [](FillParameters& p) { p.angle = std::numeric_limits<double>::infinity(); },
         kParameterMessage},
        {"underlay", [](FillParameters& p) { p.underlay.kinds = {UnderlayKind::tatami}; }, kParameterMessage},
        {"jitter", [](FillParameters& p) { p.jitterAmount = 0.1; }, kParameterMessage},
        {"compensation", [](FillParameters& p) { p.pullCompensation = 0.15; }, kParameterMessage},
        {"percentage", [](FillParameters& p) { p.pullCompensationPercent = 1; }, kParameterMessage},
        {"percentage 0", [](FillParameters& p) { p.pullCompensationPercent = 0; }, ""},
        // Row-fill settings a cross-stitch never reads are not checked.
        {"spacing 0", [](FillParameters& p) { p.spacing = 0; }, ""},
        {"unknown pattern", [](FillParameters& p) { p.patternID = "zigzag"; }, ""},
    };
    for (const auto& c : cases) {
        auto fill = crossFill(square(0, 10), 2);
        c.edit(fill.parameters);
        EXPECT_EQ(failureText([&] { generateFillStitches(fill); }), c.expected) << c.name;
    }
    auto noCell = crossFill(square(0, 10), 2);
    noCell.parameters.crossStitchCellSizeMM.reset();
    EXPECT_EQ(failureText([&] { generateCrossStitch(noCell); }), kParameterMessage);
}

TEST(CrossStitch, RingsAndGridLimits)
{
    auto open = square(0, 10);
    open.closed = false;
    const struct {
        const char* name;
        FillObject fill;
        std::string expected;
    } cases[] = {
        {"open outline", crossFill(open, 2), "Cross-stitch requires closed polygon rings"},
        {"two-point hole", crossFill(square(0, 10), 2, {Polyline{{{1, 1}, {2, 2}}, true}}),
         "Cross-stitch requires closed polygon rings"},
        {"400 mm at 0.3 mm", crossFill(square(0, 400), 0.3),
         "Cross-stitch grid is too large; increase cell size or simplify the outline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { generateFillStitches(c.fill); }), c.expected) << c.name;

    // 10,000 cells pass alone but not with a 1,001-point outline.
    Polyline dense = square(0, 100);
    dense.points.clear();
    for (int k = 0; k <= 998; ++k)
        dense.points.push_back({100.0 * k / 998, 0});
    dense.points.push_back({100, 100});
    dense.points.push_back({0, 100});
    EXPECT_EQ(failureText([&] { generateFillStitches(crossFill(dense, 1)); }),
              "Cross-stitch grid is too large; increase cell size or simplify the outline");
}

TEST(CrossStitch, AngleIsReducedModulo360)
{
    const auto a = generateFillStitches([] {
        auto f = crossFill(square(0, 10), 2);
        f.parameters.angle = 45;
        return f;
    }());
    const auto b = generateFillStitches([] {
        auto f = crossFill(square(0, 10), 2);
        f.parameters.angle = 405;
        return f;
    }());
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(a, b);
}

TEST(CrossStitch, HolesRemoveCells)
{
    const auto crosses = runs(generateFillStitches(crossFill(square(0, 10), 2, {square(4, 6)})));
    // The hole covers exactly the middle cell; a cell with a corner on the hole's edge is
    // left out too, so the eight cells around it go as well.
    EXPECT_EQ(crosses.size(), 32u);
}

TEST(CrossStitchCellInside, Cases)
{
    const std::vector<FPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A spike notch from the top reaching down to y = 1 at x = 5.
    const std::vector<FPoint> notched{{0, 0}, {10, 0}, {10, 10}, {5.2, 10}, {5, 1}, {4.8, 10}, {0, 10}};
    const std::vector<FPoint> hole{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    const struct {
        const char* name;
        std::vector<std::vector<FPoint>> rings;
        double x0, y0, size;
        bool expected;
    } cases[] = {
        {"inside", {square}, 2, 2, 2, true},
        {"corners on the outline", {square}, 0, 0, 10, true},
        {"sticking out", {square}, 9, 9, 2, false},
        {"cut by a notch", {notched}, 4, 0, 2, false},
        {"beside the notch", {notched}, 0, 0, 2, true},
        {"hole inside the cell", {square, hole}, 3, 3, 4, false},
        {"cell inside the hole", {square, hole}, 4.5, 4.5, 1, false},
        {"corner on a hole edge", {square, hole}, 6, 6, 2, false},
        {"clear of the hole", {square, hole}, 7, 7, 2, true},
        {"no rings", {}, 0, 0, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crossStitchCellInside(c.x0, c.y0, c.size, c.size, c.rings), c.expected) << c.name;
}
