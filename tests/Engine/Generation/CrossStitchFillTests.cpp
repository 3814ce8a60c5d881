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
    // Long enough that no diagonal is split.
    fill.parameters.stitchLength = 10;
    return fill;
}

// The centres of the crosses in sewing order: each cross goes up its first diagonal, back to
// the centre and out along the second, so a centre is the midpoint of the two stitches before
// it and of the two after it.
std::vector<Point> crossCentres(const StitchBlock& block)
{
    std::vector<Point> points;
    for (const auto& record : block.stitches())
        if (record.kind == Stitch::Kind::stitch)
            points.push_back(record.point);
    std::vector<Point> centres;
    for (std::size_t i = 2; i + 2 < points.size(); ++i) {
        const Point& p = points[i];
        auto isMidpoint = [&](const Point& a, const Point& b) { return a.x + b.x == 2 * p.x && a.y + b.y == 2 * p.y; };
        if (isMidpoint(points[i - 2], points[i - 1]) && isMidpoint(points[i + 1], points[i + 2]))
            centres.push_back(p);
    }
    return centres;
}

const std::string kParameterMessage =
    "Cross-stitch needs cells ≥ 0.3 mm, finite angle/length, and no tatami compensation, underlay or jitter";

} // namespace

TEST(CrossStitch, TenMillimetreSquareTwoMillimetreCells)
{
    const auto block = generateFillStitches(crossFill(square(0, 10), 2));
    EXPECT_EQ(block.colorIndex, 3);
    // Each cell ends where the next one starts, and a row ends beside the next row's start:
    // no jump records anywhere.
    EXPECT_EQ(jumpCount(block), 0u);
    const auto centres = crossCentres(block);
    ASSERT_EQ(centres.size(), 25u);
    // Row 0 left to right, row 1 right to left.
    EXPECT_EQ(centres[0], Point(10, 10));
    EXPECT_EQ(centres[1], Point(30, 10));
    EXPECT_EQ(centres[4], Point(90, 10));
    EXPECT_EQ(centres[5], Point(90, 30));
    EXPECT_EQ(centres[6], Point(70, 30));
    // The first two crosses: up the first diagonal, back to the centre, out to the second
    // diagonal's start and across it, ending where the next cross starts.
    std::vector<Point> start;
    for (const auto& record : block.stitches())
        if (start.size() < 9)
            start.push_back(record.point);
    EXPECT_EQ(start, (std::vector<Point>{{0, 0}, {20, 20}, {10, 10}, {0, 20}, {20, 0}, {40, 20}, {30, 10}, {20, 20},
                                         {40, 0}}));
}

TEST(CrossStitch, OnlyWholeCells)
{
    const auto block = generateFillStitches(crossFill(square(0, 10), 3));
    EXPECT_EQ(crossCentres(block).size(), 9u);
    for (const auto& record : block.stitches()) {
        EXPECT_LE(record.point.x, 90);
        EXPECT_LE(record.point.y, 90);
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
    const auto block = generateFillStitches(crossFill(square(0, 10), 2, {square(4, 6)}));
    // The hole covers exactly the middle cell; a cell with a corner on the hole's edge is
    // left out too, so the eight cells around it go as well.
    EXPECT_EQ(crossCentres(block).size(), 16u);
    // The needle gets round the hole by stitches on the fill, and none crosses the hole.
    EXPECT_EQ(jumpCount(block), 0u);
    const auto& records = block.stitches();
    for (std::size_t k = 1; k < records.size(); ++k) {
        const Point& a = records[k - 1].point;
        const Point& b = records[k].point;
        for (double t = 0.05; t < 1; t += 0.05) {
            const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
            EXPECT_FALSE(x > 40.5 && x < 59.5 && y > 40.5 && y < 59.5) << "stitch " << k << " crosses the hole";
        }
    }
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
