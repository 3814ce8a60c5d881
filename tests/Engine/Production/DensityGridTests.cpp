#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Checks/DensityGrid.h"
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

double total(const DensityGrid& grid)
{
    double sum = 0;
    for (const auto& [index, cell] : grid.cells)
        sum += cell.lengthMM;
    return sum;
}

TEST(DensityGrid, SegmentSplitsAtGridLines)
{
    DensityGrid::LengthMap lengths;
    DensityGrid::addSegment(lengths, 0.5, 1, 3.5, 1, 2);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_DOUBLE_EQ((lengths[{0, 0}]), 1.5);
    EXPECT_DOUBLE_EQ((lengths[{1, 0}]), 1.5);
    DensityGrid grid{2, {{{0, 0}, {1.5, 1}}}};
    EXPECT_DOUBLE_EQ(grid.density(grid.cells.at({0, 0})), 0.375);

    // On a grid line: the cell on the positive side.
    DensityGrid::LengthMap onLine;
    DensityGrid::addSegment(onLine, 0.5, 2, 1.5, 2, 2);
    EXPECT_EQ(onLine.size(), 1u);
    EXPECT_EQ(onLine.count({0, 1}), 1u);

    // Through a corner: the two cells that only touch the corner get nothing.
    DensityGrid::LengthMap corner;
    DensityGrid::addSegment(corner, 1, 1, 3, 3, 2);
    EXPECT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner.count({1, 0}), 0u);
    EXPECT_EQ(corner.count({0, 1}), 0u);

    // Negative coordinates fall in negative cells.
    DensityGrid::LengthMap negative;
    DensityGrid::addSegment(negative, -1, -1, -0.5, -1, 2);
    EXPECT_EQ(negative.count({-1, -1}), 1u);
}

TEST(DensityGrid, Limits)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    DensityAccumulator accumulator;
    for (double size : {0.09, 0.0, -1.0, inf, nan})
        EXPECT_EQ(failure([&] { accumulator.analyze(makeDesign({}), size); }),
                  "Density cell size must be at least 0.1 mm")
            << size;
    EXPECT_NO_THROW(accumulator.analyze(makeDesign({}), 0.1));
    DensityGrid::LengthMap lengths;
    EXPECT_EQ(failure([&] { DensityGrid::addSegment(lengths, 0, 0, 60000, 0, 0.1); }),
              "Segment spans too many density cells");
}

TEST(DensityAccumulator, RecomputesOnlyWhatChanged)
{
    auto a = makeFill("A", rectangle(0, 0, 10, 10));
    auto b = makeSatin("B", 20, 40, 3);
    auto c = makeRun("C", {{0, 20}, {30, 25}});
    Design design = makeDesign({a, b, c});
    DensityAccumulator accumulator;
    DensityGrid first = accumulator.analyze(design, 2);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 3);
    DensityGrid second = accumulator.analyze(design, 2);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 0);
    EXPECT_EQ(first, second);

    design.objects[1].as<SatinObject>()->parameters.density = 0.5;
    DensityGrid edited = accumulator.analyze(design, 2);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 1);
    DensityAccumulator fresh;
    EXPECT_EQ(edited, fresh.analyze(design, 2));

    design.objects[1].modifyBase([](ObjectBase& base) { base.visible = false; });
    DensityGrid hidden = accumulator.analyze(design, 2);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 0);
    DensityAccumulator fresh2;
    EXPECT_EQ(hidden, fresh2.analyze(design, 2));
    EXPECT_LT(total(hidden), total(edited));

    accumulator.analyze(design, 1);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 2);
}

TEST(DensityAccumulator, TotalEqualsSumOfStitchLengthsAndJumpsAddNothing)
{
    // Stitches 0→(3,4) mm (5 mm), jump, then a trim between two stitches keeps the pen.
    auto imported = makeImported("I", block(0, {{S, 0, 0}, {S, 30, 40}, {J, 100, 0}, {S, 110, 0}, {T, 0, 0},
                                                {S, 130, 0}}));
    DensityAccumulator accumulator;
    auto grid = accumulator.analyze(makeDesign({imported}), 0.5);
    EXPECT_NEAR(total(grid), 5 + 1 + 2, 1e-9);

    auto satin = makeSatin("S", 0, 30, 4);
    auto block = DesignObject(satin).generateStitches({});
    auto satinGrid = DensityAccumulator().analyze(makeDesign({satin}), 2);
    EXPECT_NEAR(total(satinGrid), block.threadLengthMM(), 1e-6);
}

TEST(DensityAccumulator, ConnectionStitchBetweenObjectsOfOneColour)
{
    struct Case {
        const char* name;
        std::int32_t gap;
        std::int64_t colour;
        Stitch::Kind start;
        double connection;
    };
    const Case cases[] = {
        {"0.8 mm, same colour", 8, 0, S, 0.8},
        {"1.2 mm apart", 12, 0, S, 0},
        {"other colour", 8, 1, S, 0},
        {"starts with a jump", 8, 0, J, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = makeImported("A", block(0, {{S, 0, 0}, {S, 20, 0}}));
        auto second = makeImported("B", block(c.colour, {{c.start, 20 + c.gap, 0}, {S, 60, 0}}));
        auto grid = DensityAccumulator().analyze(makeDesign({first, second}), 1);
        double expected = 2 + (c.start == S ? (60 - 20 - c.gap) / 10.0 : (60 - 20 - c.gap) / 10.0) + c.connection;
        EXPECT_NEAR(total(grid), expected, 1e-9);
    }
}

TEST(DensityAccumulator, EmptyDesignHasNoCells)
{
    DensityAccumulator accumulator;
    EXPECT_TRUE(accumulator.analyze(makeDesign({}), 2).cells.empty());
    EXPECT_EQ(accumulator.recomputedObjectCount(), 0);
    DensityAnalysisCache cache;
    auto fill = makeFill("F", rectangle(0, 0, 4, 4));
    EXPECT_FALSE(cache.analyze(makeDesign({fill}), 2).cells.empty());
}

} // namespace
} // namespace qm
