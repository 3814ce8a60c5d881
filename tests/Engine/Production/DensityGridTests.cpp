/*
 * Checks how thread length is spread over square cells, first on single segments, then on whole
 * designs run through the accumulator. Stitch coordinates are in tenths of a millimetre while
 * segments and cells are in millimetres, hence the divisions by 10. The larger tests build a
 * design from a fixed seed and compare the accumulator with a plain reference analysis that
 * recomputes everything. One accumulator is kept across edits of a design, and its count tells how
 * many objects the latest analyze call could not reuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Production/Checks/DensityGrid.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

// Catches GenerationError only, so any other exception still fails the test. A body that doesn't
// throw gives an empty string, which matches none of the expected messages.
std::string failure(const std::function<void()>& body)
{
    try {
        body();
    } catch (const GenerationError& error) {
        return error.message();
    }
    return {};
}

// Splitting a segment over cells neither adds nor loses length, so this sum can be compared with
// the length of the stitches themselves.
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
    // With 2 mm cells the line at x = 2 halves this 3 mm segment: 0.5 to 2 falls in column 0, 2 to
    // 3.5 in column 1.
    DensityGrid::addSegment(lengths, 0.5, 1, 3.5, 1, 2);
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_DOUBLE_EQ((lengths[{0, 0}]), 1.5);
    EXPECT_DOUBLE_EQ((lengths[{1, 0}]), 1.5);
    // Density is length over cell area: 1.5 mm / (2 mm * 2 mm) = 0.375.
    DensityGrid grid{2, {{{0, 0}, {1.5, 1}}}};
    EXPECT_DOUBLE_EQ(grid.density(grid.cells.at({0, 0})), 0.375);

    // On a grid line: the cell on the positive side.
    DensityGrid::LengthMap onLine;
    DensityGrid::addSegment(onLine, 0.5, 2, 1.5, 2, 2);
    EXPECT_EQ(onLine.size(), 1u);
    EXPECT_EQ(onLine.count({0, 1}), 1u);

    // Through a corner: the two cells that only touch the corner get nothing.
    DensityGrid::LengthMap corner;
    // The diagonal meets the lines x = 2 and y = 2 at the same point, so only cells (0, 0) and (1,
    // 1) hold any of its length.
    DensityGrid::addSegment(corner, 1, 1, 3, 3, 2);
    EXPECT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner.count({1, 0}), 0u);
    EXPECT_EQ(corner.count({0, 1}), 0u);

    // Negative coordinates fall in negative cells.
    DensityGrid::LengthMap negative;
    // -0.5 / 2 must round down to -1; rounding towards zero would merge the cells on both sides of
    // the origin.
    DensityGrid::addSegment(negative, -1, -1, -0.5, -1, 2);
    EXPECT_EQ(negative.count({-1, -1}), 1u);
}

TEST(DensityGrid, Limits)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    DensityAccumulator accumulator;
    // 0.09 is just under the limit. NaN needs its own case because every ordered comparison with
    // it is false, so a plain size < 0.1 test would let it pass.
    for (double size : {0.09, 0.0, -1.0, inf, nan})
        EXPECT_EQ(failure([&] { accumulator.analyze(makeDesign({}), size); }),
                  "Density cell size must be at least 0.1 mm")
            << size;
    EXPECT_NO_THROW(accumulator.analyze(makeDesign({}), 0.1));
    DensityGrid::LengthMap lengths;
    // 60000 mm over 0.1 mm cells would cross about 600,000 cells.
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

    // Only the satin changes, so one object is recomputed. Comparing with a fresh accumulator
    // shows that the reused parts still add up to the full result.
    design.objects[1].as<SatinObject>()->parameters.density = 0.5;
    DensityGrid edited = accumulator.analyze(design, 2);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 1);
    DensityAccumulator fresh;
    EXPECT_EQ(edited, fresh.analyze(design, 2));

    // Hiding needs no new stitches: the satin's share has to drop out while the other two objects
    // are reused, so the count is 0.
    design.objects[1].modifyBase([](ObjectBase& base) { base.visible = false; });
    DensityGrid hidden = accumulator.analyze(design, 2);
    EXPECT_EQ(accumulator.recomputedObjectCount(), 0);
    DensityAccumulator fresh2;
    EXPECT_EQ(hidden, fresh2.analyze(design, 2));
    EXPECT_LT(total(hidden), total(edited));

    // Lengths split for 2 mm cells are useless at 1 mm, so both objects that are still visible are
    // recomputed; the hidden one isn't counted.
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
    // 5 mm for the first stitch, 1 mm from the jump's landing point at 100 to 110, and 2 mm from
    // 110 to 130. The trim's own (0, 0) must not become the pen position.
    EXPECT_NEAR(total(grid), 5 + 1 + 2, 1e-9);

    // A single object has no connection stitch, so its total must match the thread length of the
    // block itself.
    auto satin = makeSatin("S", 0, 30, 4);
    auto block = generateStitches(DesignObject(satin), {});
    auto satinGrid = DensityAccumulator().analyze(makeDesign({satin}), 2);
    EXPECT_NEAR(total(satinGrid), block.threadLengthMM(), 1e-6);
}

TEST(DensityAccumulator, ConnectionStitchBetweenObjectsOfOneColour)
{
    // The gap is in tenths of a millimetre, the connection in millimetres.
    struct Case {
        const char* name;
        std::int32_t gap;
        std::int64_t colour;
        Stitch::Kind start;
        double connection;
    };
    // The first object always gives 2 mm. With a gap of 8 the second runs from 28 to 60, or 3.2
    // mm, and the connection adds 0.8 for a total of 6 mm; with a gap of 12 it gives 2.8 mm and no
    // connection, 4.8 mm in all.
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

// The analysis written out step by step with a hash map per object and a full sort of the
// grid-line parameters: the accumulator must give exactly these sums.
void referenceSegment(DensityGrid::LengthMap& lengths, double x0, double y0, double x1, double y1, double s)
{
    double dx = x1 - x0, dy = y1 - y0;
    // Leaves out segments without length; the negated comparison also catches NaN.
    if (!(dx * dx + dy * dy > 0))
        return;
    auto cell = [&](double v) { return static_cast<std::int64_t>(std::floor(v / s)); };
    // Positions along the segment from 0 (start) to 1 (end) where it is cut.
    std::vector<double> ts{0, 1};
    // The test avoids dividing by a zero dx. For x from 0.5 to 3.5 and s = 2 only line i = 1 is
    // visited, giving t = (2 - 0.5) / 3 = 0.5.
    if (x0 != x1)
        for (auto i = cell(std::min(x0, x1)) + 1; i <= cell(std::max(x0, x1)); ++i)
            if (double t = (static_cast<double>(i) * s - x0) / dx; t > 0 && t < 1)
                ts.push_back(t);
    if (y0 != y1)
        for (auto j = cell(std::min(y0, y1)) + 1; j <= cell(std::max(y0, y1)); ++j)
            if (double t = (static_cast<double>(j) * s - y0) / dy; t > 0 && t < 1)
                ts.push_back(t);
    // Crossings of vertical and horizontal lines were collected separately, and backward segments
    // in descending order, so they have to be merged before neighbours form pieces.
    std::sort(ts.begin(), ts.end());
    double length = std::sqrt(dx * dx + dy * dy);
    // Equal neighbours, as when a corner puts the same t in twice, make no piece.
    for (std::size_t k = 0; k + 1 < ts.size(); ++k)
        if (ts[k] < ts[k + 1]) {
            // The middle of a piece lies inside its cell, while its ends lie on grid lines where
            // rounding could pick the wrong side.
            double tm = (ts[k] + ts[k + 1]) / 2;
            lengths[{cell(x0 + dx * tm), cell(y0 + dy * tm)}] += length * (ts[k + 1] - ts[k]);
        }
}

// Keeps the end and colour of the last visible object that moved the needle, because a connection
// stitch depends on two objects and can't be found from one alone.
DensityGrid referenceAnalysis(const Design& design, double s)
{
    std::unordered_map<DensityGrid::Index, DensityGrid::Cell, DensityGrid::IndexHash> cells;
    std::optional<Point> previousEnd;
    std::int64_t previousColor = 0;
    for (const auto& object : design.objects) {
        if (!object.base().visible)
            continue;
        StitchBlock generated = generateStitches(object, {});
        DensityGrid::LengthMap lengths;
        std::optional<Stitch> firstMove;
        std::optional<Point> pen;
        for (const auto& record : generated.stitches()) {
            // Records that don't move the needle leave the pen where it is, so the next stitch is
            // measured from the last real position.
            if (!record.movesNeedle())
                continue;
            if (!firstMove)
                firstMove = record;
            // A jump adds no length but still moves the pen below; the first move has no pen to
            // start from.
            if (record.kind == S && pen)
                referenceSegment(lengths, pen->x / 10.0, pen->y / 10.0, record.point.x / 10.0,
                                 record.point.y / 10.0, s);
            pen = record.point;
        }
        // A connection needs a stitch as first move, the same colour and at most 10 tenths, that
        // is 1 mm. It goes into this object's own lengths before they are merged, so a cell it
        // shares with the object's stitches counts the object once.
        if (firstMove && firstMove->kind == S && previousEnd && generated.colorIndex == previousColor &&
            std::hypot(double(firstMove->point.x) - previousEnd->x, double(firstMove->point.y) - previousEnd->y) <= 10)
            referenceSegment(lengths, previousEnd->x / 10.0, previousEnd->y / 10.0, firstMove->point.x / 10.0,
                             firstMove->point.y / 10.0, s);
        // An object without moves changes nothing here, so the next one may still connect to the
        // object before it.
        if (pen) {
            previousEnd = pen;
            previousColor = generated.colorIndex;
        }
        // Each index occurs once per object, so objectCount is the number of objects in the cell,
        // not of segments.
        for (const auto& [index, length] : lengths) {
            cells[index].lengthMM += length;
            cells[index].objectCount += 1;
        }
    }
    return DensityGrid{s, DensityGrid::CellMap({cells.begin(), cells.end()})};
}

// Objects of random stitches around the origin (negative coordinates included), some of
// them starting near the previous one's end so that connection stitches occur; one object
// spans far more cells than the others.
Design randomStitchDesign(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int32_t> step(-37, 37);
    std::vector<DesignObject> objects;
    Point pen{-150, 40};
    for (int object = 0; object < 12; ++object) {
        StitchBlock stitches(object % 3 == 2 ? 1 : 0);
        // Integer division leaves offsets of -6 to 6, at most about 8.5 tenths away and so within
        // connection range. Colours run 0, 0, 1, so only the first two objects of each group of
        // three connect.
        pen = Point{pen.x + step(random) / 6, pen.y + step(random) / 6};
        stitches.append(Stitch::stitchTo(pen));
        for (int i = 0; i < 300; ++i) {
            pen = Point{pen.x + step(random), pen.y + step(random)};
            // Grid-aligned runs and jumps mixed in.
            if (i % 50 == 7)
                pen = Point{pen.x - pen.x % 20, pen.y};
            stitches.append(i % 97 == 13 ? Stitch::jumpTo(pen) : Stitch::stitchTo(pen));
        }
        if (object == 5) {
            // Out 240 mm and 190 mm and back again, crossing over 4000 grid lines each way at 0.1
            // mm cells, yet it must stay under the span limit. Returning to pen keeps the next
            // object's start near this one's end.
            stitches.append(Stitch::stitchTo(Point{pen.x + 2400, pen.y - 1900}));
            stitches.append(Stitch::stitchTo(pen));
        }
        objects.emplace_back(makeImported("R" + std::to_string(object), std::move(stitches)));
    }
    return makeDesign(std::move(objects));
}

TEST(DensityAccumulator, EqualsTheStepByStepAnalysis)
{
    for (unsigned seed : {1u, 2u}) {
        for (double cellSize : {0.1, 0.3, 2.5}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", cells " + std::to_string(cellSize));
            Design design = randomStitchDesign(seed);
            DensityAccumulator accumulator;
            EXPECT_EQ(accumulator.analyze(design, cellSize), referenceAnalysis(design, cellSize));
            // Incremental: one object edited, one hidden.
            auto* edited = design.objects[3].as<ImportedStitchObject>();
            // This also moves the end of object 3, so the connection into object 4 must be judged
            // again although object 4 itself isn't recomputed.
            edited->block.append(Stitch::stitchTo(Point{-400, -333}));
            design.objects[7].modifyBase([](ObjectBase& base) { base.visible = false; });
            EXPECT_EQ(accumulator.analyze(design, cellSize), referenceAnalysis(design, cellSize));
            EXPECT_EQ(accumulator.recomputedObjectCount(), 1);
        }
    }
    // Generated stitches of the usual kinds.
    Design generated = makeDesign({makeFill("F", rectangle(-7, -3, 13, 9)), makeSatin("S", -20, 20, 4, 15),
                                   makeRun("C", {{-10, -10}, {25, 12}, {3, 30}})});
    // A new accumulator for each size, so nothing is reused between the runs.
    for (double cellSize : {0.3, 2.0})
        EXPECT_EQ(DensityAccumulator().analyze(generated, cellSize), referenceAnalysis(generated, cellSize));
}

// Rows of stitches as fills and satins make them: long horizontal and vertical runs, some
// of them on grid lines, and slanted ones; enough segments to spread on several threads.
Design rowStitchDesign(unsigned seed, int objects, int stitches)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int32_t> reach(-120, 120), slant(-7, 7), pick(0, 9);
    std::vector<DesignObject> design;
    Point pen{-1000, 333};
    for (int object = 0; object < objects; ++object) {
        StitchBlock block(object % 4 == 3 ? 1 : 0);
        for (int i = 0; i < stitches; ++i) {
            // Of ten equally likely picks, four go sideways, two go up or down, two snap one axis
            // to a multiple of 20 or 5 tenths, and two slant slightly.
            switch (pick(random)) {
            case 0: case 1: case 2: case 3: pen.x += reach(random); break;
            case 4: case 5: pen.y += reach(random); break;
            case 6: pen = Point{pen.x - pen.x % 20, pen.y + reach(random)}; break;
            case 7: pen = Point{pen.x + reach(random), pen.y - pen.y % 5}; break;
            default: pen = Point{pen.x + reach(random), pen.y + slant(random)};
            }
            // Kept within 15 cm of the origin.
            for (std::int32_t* v : {&pen.x, &pen.y})
                *v += *v > 1500 ? -1200 : *v < -1500 ? 1200 : 0;
            block.append(i % 500 == 250 ? Stitch::jumpTo(pen) : Stitch::stitchTo(pen));
        }
        design.emplace_back(makeImported("Rows" + std::to_string(object), std::move(block)));
    }
    return makeDesign(std::move(design));
}

TEST(DensityAccumulator, LargeDesignsEqualTheStepByStepAnalysis)
{
    const std::pair<unsigned, double> cases[] = {{11, 0.7}, {12, 2.0}, {13, 0.35}};
    for (const auto& [seed, cellSize] : cases) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", cells " + std::to_string(cellSize));
        Design design = rowStitchDesign(seed, 9, 2500);
        DensityAccumulator accumulator;
        EXPECT_EQ(accumulator.analyze(design, cellSize), referenceAnalysis(design, cellSize));
        // All nine are new to this accumulator, which makes the 3 below meaningful.
        EXPECT_EQ(accumulator.recomputedObjectCount(), 9);
        // Several objects edited at once, one hidden.
        for (int at : {1, 4, 8})
            design.objects[at].as<ImportedStitchObject>()->block.append(Stitch::stitchTo(Point{77, -61}));
        design.objects[6].modifyBase([](ObjectBase& base) { base.visible = false; });
        EXPECT_EQ(accumulator.analyze(design, cellSize), referenceAnalysis(design, cellSize));
        // Only the three edited objects count. Object 7, whose visible predecessor is now object
        // 5, is reused.
        EXPECT_EQ(accumulator.recomputedObjectCount(), 3);
    }
}

TEST(DensityAccumulator, FailureKeepsTheObjectsBeforeIt)
{
    Design design = rowStitchDesign(5, 9, 2500);
    // Taken before the append below so that the object can be put back later.
    const auto good = design.objects[3];
    // 200 m in one stitch at 0.35 mm cells.
    design.objects[3].as<ImportedStitchObject>()->block.append(Stitch::stitchTo(Point{2000000, 0}));
    DensityAccumulator accumulator;
    EXPECT_EQ(failure([&] { accumulator.analyze(design, 0.35); }), "Segment spans too many density cells");
    // Objects 0 to 2 come before the failing one and count as done, whatever was worked out for
    // later objects.
    EXPECT_EQ(accumulator.recomputedObjectCount(), 3);
    design.objects[3] = good;
    EXPECT_EQ(accumulator.analyze(design, 0.35), referenceAnalysis(design, 0.35));
    // The three kept objects are reused, so only objects 3 to 8 are computed now. Comparing with
    // the reference shows that the failed call left no partial sums behind.
    EXPECT_EQ(accumulator.recomputedObjectCount(), 6);
}

TEST(DensityGrid, CellsAreOrderedByRowThenColumn)
{
    using Cell = DensityGrid::Cell;
    // Given out of order, with (0, 0) twice under different values.
    const DensityGrid::CellMap cells{{{1, 0}, Cell{1, 1}}, {{-2, 1}, Cell{2, 1}}, {{0, 0}, Cell{3, 2}},
                                     {{5, -1}, Cell{4, 1}}, {{0, 0}, Cell{9, 9}}};
    std::vector<DensityGrid::Index> order;
    for (const auto& [index, cell] : cells)
        order.push_back(index);
    // The row decides first: (5, -1) leads despite its large x, and (-2, 1) comes last despite its
    // small one.
    EXPECT_EQ(order, (std::vector<DensityGrid::Index>{{5, -1}, {0, 0}, {1, 0}, {-2, 1}}));
    // Of a repeated index the first is kept.
    EXPECT_EQ(cells.at({0, 0}), (Cell{3, 2}));
    EXPECT_EQ(cells.count({-2, 1}), 1u);
    EXPECT_EQ(cells.find({1, 1}), cells.end());
    EXPECT_THROW(cells.at({2, 0}), std::out_of_range);
    // Equal whatever order the cells were given in.
    EXPECT_EQ(cells, (DensityGrid::CellMap{{{-2, 1}, Cell{2, 1}}, {{5, -1}, Cell{4, 1}}, {{1, 0}, Cell{1, 1}},
                                           {{0, 0}, Cell{3, 2}}}));
    // The same cells without (1, 0), so a missing cell alone makes two maps differ.
    EXPECT_NE(cells, (DensityGrid::CellMap{{{-2, 1}, Cell{2, 1}}, {{5, -1}, Cell{4, 1}}, {{0, 0}, Cell{3, 2}}}));

    // The analysis returns its cells in that order too.
    auto grid = DensityAccumulator().analyze(randomStitchDesign(3), 0.5);
    // Rows are compared by y, and x only decides within a row.
    EXPECT_TRUE(std::is_sorted(grid.cells.begin(), grid.cells.end(), [](const auto& a, const auto& b) {
        return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    }));
    // Guards the check above, which an empty or tiny grid would pass trivially.
    EXPECT_GT(grid.cells.size(), 100u);
}

TEST(DensityAccumulator, EmptyDesignHasNoCells)
{
    DensityAccumulator accumulator;
    EXPECT_TRUE(accumulator.analyze(makeDesign({}), 2).cells.empty());
    EXPECT_EQ(accumulator.recomputedObjectCount(), 0);
    // The cache takes the same arguments as the accumulator and must give cells on its first call,
    // with nothing stored yet.
    DensityAnalysisCache cache;
    auto fill = makeFill("F", rectangle(0, 0, 4, 4));
    EXPECT_FALSE(cache.analyze(makeDesign({fill}), 2).cells.empty());
}

} // namespace
} // namespace qm
