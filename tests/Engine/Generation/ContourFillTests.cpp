#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/ContourFill.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "tests/Engine/Generation/FillTestSupport.h"

using namespace qm;
using namespace qm::filltest;

namespace {

FillObject contourFill(Polyline outline, std::vector<Polyline> holes = {})
{
    auto fill = plainFill(std::move(outline), std::move(holes));
    fill.parameters.patternID = "contour-echo";
    fill.parameters.spacing = 1;
    fill.parameters.stitchLength = 3;
    return fill;
}

// Width and height of a run's points, in tenths of a millimetre.
std::pair<int, int> extent(const std::vector<Point>& run)
{
    int minX = run.front().x, maxX = minX, minY = run.front().y, maxY = minY;
    for (const auto& p : run) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {maxX - minX, maxY - minY};
}

// The closed loops sewn one after another: from a stitch, the stretch up to the next stitch
// at the same place (three or more stitches on). Stitches that start no loop (travel between
// loops) are passed over. Loops follow each other without jump records.
std::vector<std::vector<Point>> closedLoops(const StitchBlock& block)
{
    std::vector<Point> points;
    for (const auto& record : block.stitches())
        if (record.kind == Stitch::Kind::stitch)
            points.push_back(record.point);
    std::vector<std::vector<Point>> loops;
    std::size_t i = 0;
    while (i + 3 < points.size()) {
        std::size_t j = i + 3;
        while (j < points.size() && points[j] != points[i])
            ++j;
        if (j == points.size()) {
            ++i;
            continue;
        }
        loops.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(i),
                           points.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        i = j;
    }
    return loops;
}

} // namespace

TEST(ContourFill, SquareLoopsFromOutsideIn)
{
    const auto block = generateFillStitches(contourFill(square(0, 10)));
    EXPECT_EQ(jumpCount(block), 0u);
    const auto loops = closedLoops(block);
    ASSERT_EQ(loops.size(), 5u);
    const int sides[] = {90, 70, 50, 30, 10};
    for (std::size_t k = 0; k < loops.size(); ++k) {
        EXPECT_EQ(extent(loops[k]), std::make_pair(sides[k], sides[k])) << k;
        EXPECT_EQ(loops[k].front(), loops[k].back()) << "closed loop " << k;
    }
}

TEST(ContourFill, CompensationPushesLoopsOutward)
{
    auto fill = contourFill(square(0, 10));
    fill.parameters.pullCompensation = 0.25;
    const auto loops = closedLoops(generateFillStitches(fill));
    ASSERT_FALSE(loops.empty());
    EXPECT_EQ(extent(loops.front()), std::make_pair(95, 95));
}

TEST(ContourFill, HolesGetTheirOwnEchoes)
{
    const auto block = generateFillStitches(contourFill(square(0, 20), {square(8, 12)}));
    // The loops are joined by stitches across the ring, never by jumps.
    EXPECT_EQ(jumpCount(block), 0u);
    const auto loops = closedLoops(block);
    // Offsets -0.5 ... -3.5 leave a ring between the shrunk outline and the grown hole:
    // an outer loop, then the loop around the hole. Further in only the outline's sharp
    // corners outlast the hole's rounded ones.
    ASSERT_GE(loops.size(), 8u);
    for (std::size_t k = 0; k < 8; k += 2) {
        const int step = static_cast<int>(k) / 2;
        EXPECT_EQ(extent(loops[k]).first, 190 - 20 * step) << k;
        EXPECT_EQ(extent(loops[k + 1]).first, 50 + 20 * step) << k;
    }
}

TEST(ContourFill, LimitsAndMessages)
{
    const std::string message = "Contour spacing must be at least 0.01 mm and compensation at most 1000 mm";
    const struct {
        const char* name;
        double size;
        double spacing;
        double compensation;
        std::string expected;
    } cases[] = {
        {"spacing 0.009", 10, 0.009, 0, message},
        {"compensation 1000.5", 10, 1, 1000.5, message},
        {"spacing 0.01 on 400 mm", 400, 0.01, 0, "Contour fill exceeds 10,000 loops"},
        {"spacing 0.01 on 10 mm", 10, 0.01, 0, ""},
    };
    for (const auto& c : cases) {
        auto fill = contourFill(square(0, c.size));
        fill.parameters.spacing = c.spacing;
        fill.parameters.pullCompensation = c.compensation;
        EXPECT_EQ(failureText([&] {
                      StitchBlock block;
                      generateContourFill(fill, block);
                  }),
                  c.expected)
            << c.name;
    }
    // Compensation NaN fails through the fill generator's own check first.
    auto fill = contourFill(square(0, 10));
    fill.parameters.pullCompensation = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(failureText([&] {
                  StitchBlock block;
                  generateContourFill(fill, block);
              }),
              message);
}

TEST(ContourFill, AppendsAfterTheUnderlay)
{
    auto fill = contourFill(square(0, 10));
    fill.parameters.underlay = Underlay({UnderlayKind::edgeRun}, 2, 0.5);
    const auto block = generateFillStitches(fill);
    EXPECT_EQ(jumpCount(block), 0u);
    const auto loops = closedLoops(block);
    // The edge run 0.5 mm in, then the five contour loops.
    ASSERT_EQ(loops.size(), 6u);
    EXPECT_EQ(extent(loops[0]), std::make_pair(90, 90));
    EXPECT_EQ(extent(loops[1]), std::make_pair(90, 90));
}
