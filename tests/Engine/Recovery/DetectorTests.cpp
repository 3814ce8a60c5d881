/*
 * Feeds hand-built strokes to the run, satin, row fill and row band detectors and checks which
 * ones they take and what object they hand back. Small helpers produce the geometry in
 * millimetres: steps with given turns, zigzags between two edges, and stacks of parallel rows.
 * Limits are often pinned by pairs of inputs, one just accepted and one just beyond, so a changed
 * threshold in a detector shows up here. The tests share one constant object base and otherwise
 * keep their data local, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Engine/Recovery/RecoveryAnalysis.h"
#include "Engine/Recovery/RowBandDetector.h"
#include "Engine/Recovery/RowFillDetectors.h"
#include "Engine/Recovery/RunDetectors.h"
#include "Engine/Recovery/SatinDetectors.h"
#include "RecoveryTestSupport.h"

using namespace qm;
using namespace qm::recovery;
using qm::test::line;

namespace {

// Built during static initialisation, before main starts the tests, and const, so no test can
// alter what another one sees.
const ObjectBase base = preparedBase(qm::test::importedBase());

// ---- runs

TEST(RunDetectors, StraightRunNeedsFourCollinearForwardPoints)
{
    // The last argument of line counts stitches, not points: two stitches give three points, one
    // short of the four needed.
    EXPECT_FALSE(detectStraightRun(line({0, 0}, {4, 0}, 2), base));
    EXPECT_FALSE(detectCurvedRun(line({0, 0}, {4, 0}, 2), base));
    const auto found = detectStraightRun(line({0, 0}, {6, 0}, 3), base);
    ASSERT_TRUE(found);
    const auto* run = found->object.as<RunObject>();
    ASSERT_NE(run, nullptr);
    // The inner points at x = 2 and x = 4 are dropped and survive only as the stitch length, 6 / 3
    // = 2.0.
    EXPECT_EQ(run->path.points, (std::vector<FPoint>{{0, 0}, {6, 0}}));
    EXPECT_FALSE(run->path.closed);
    EXPECT_EQ(run->parameters.stitchLength, 2.0);
    EXPECT_EQ(run->parameters.passes, 1);
    EXPECT_FALSE(run->parameters.tieIn);
    EXPECT_FALSE(run->parameters.tieOff);
    EXPECT_EQ(run->parameters.tieLength, 1.0);
    EXPECT_EQ(run->base.provenance, Provenance::recoveredFromStitches);
    EXPECT_EQ(found->fitScore, 1.0);
    // A chord of exactly 0.5 mm is too short.
    EXPECT_FALSE(detectStraightRun(line({0, 0}, {0.5, 0}, 4), base));
}

TEST(RunDetectors, StraightnessBoundary)
{
    // The chord runs along x from (0, 0), so a point's distance is exactly its y.
    Stroke stroke{{0, 0}, {1, 0.12}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    const auto found = detectStraightRun(stroke, base);
    ASSERT_TRUE(found);
    // The score falls by the largest distance from the chord, here to 0.88. The test repeats the
    // subtraction instead of writing 0.88, because the comparison is exact.
    EXPECT_EQ(found->fitScore, 1.0 - 0.12);
    // This one step moves the stroke from the straight detector to the curved one, so the
    // straightness limit lies between 0.12 and 0.13.
    stroke[1].y = 0.13;
    EXPECT_FALSE(detectStraightRun(stroke, base));
    const auto curved = detectCurvedRun(stroke, base);
    ASSERT_TRUE(curved);
    // Unlike a straight run, which is reduced to its two ends, a curved run keeps all six
    // penetrations as its path.
    EXPECT_EQ(curved->object.as<RunObject>()->path.points, stroke);
    EXPECT_EQ(curved->fitScore, 0.9);
}

TEST(RunDetectors, Declines)
{
    // Out and back along one line.
    Stroke triple = line({0, 0}, {10, 0}, 5);
    // The way back starts at x = 8 because the first pass already ends at 10, so no penetration is
    // doubled. The stroke finishes where it began: its chord has no length and half of its ten
    // steps go backwards.
    for (const FPoint& p : line({8, 0}, {0, 0}, 4)) {
        triple.push_back(p);
    }
    EXPECT_FALSE(detectStraightRun(triple, base));
    EXPECT_FALSE(detectCurvedRun(triple, base));
    // Steps 2.5, 2.5, 2.5, 1.0.
    const Stroke uneven{{0, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {8.5, 0}};
    // The points are collinear and move forward, so the spacing is what counts against them: the
    // steps average 2.125 and the last is less than half of that.
    EXPECT_FALSE(detectStraightRun(uneven, base));
    EXPECT_FALSE(detectCurvedRun(uneven, base));
}

// Makes a stroke of steps 1 mm long whose direction changes by the given angles. The first step
// along x sets heading zero, so n turns give n + 2 points. Turns add up: {10, 10} heads at 10 and
// then 20 degrees.
Stroke turning(const std::vector<double>& turnsDegrees)
{
    Stroke stroke{{0, 0}};
    double heading = 0;
    stroke.push_back({1, 0});
    for (double turn : turnsDegrees) {
        heading += turn * std::numbers::pi / 180.0;
        stroke.push_back({stroke.back().x + std::cos(heading), stroke.back().y + std::sin(heading)});
    }
    return stroke;
}

TEST(RunDetectors, CurvedRunWantsSmoothTurns)
{
    // Here the headings swing 30, 0, 30, 0 and the net turn is zero, yet the stroke is declined.
    // The next one turns 60 degrees in total and passes, because it bends steadily one way.
    EXPECT_FALSE(detectCurvedRun(turning({30, -30, 30, -30, 30, -30}), base));
    EXPECT_TRUE(detectCurvedRun(turning({10, 10, 10, 10, 10, 10}), base));
    // A single 55 degree corner among gentle turns is enough to lose the whole run.
    EXPECT_FALSE(detectCurvedRun(turning({10, 10, 55, 10, 10}), base));
}

// ---- satins

// Penetrations alternating between y = 0 and y = width, advancing along x.
Stroke satinStroke(int points, double width, double advance)
{
    Stroke stroke;
    for (int i = 0; i < points; ++i) {
        // The advance applies to each penetration, so neighbours on the same edge are two advances
        // apart. An advance of 0.25 therefore comes back as a density of 0.5.
        stroke.push_back({i * advance, i % 2 == 0 ? 0.0 : width});
    }
    return stroke;
}

TEST(SatinDetectors, StraightColumn)
{
    // Eight penetrations are one too few; the ninth, added below, makes the same column
    // acceptable.
    EXPECT_FALSE(detectStraightRailSatin(satinStroke(8, 3, 0.25), base));
    EXPECT_FALSE(detectCurvedRailSatin(satinStroke(8, 3, 0.25), base));
    const auto found = detectStraightRailSatin(satinStroke(9, 3, 0.25), base);
    ASSERT_TRUE(found);
    const auto* satin = found->object.as<SatinObject>();
    ASSERT_NE(satin, nullptr);
    EXPECT_EQ(satin->rails.left.points, (std::vector<FPoint>{{0, 0}, {2, 0}}));
    // The penetrations at y = 3 lie between x = 0.25 and x = 1.75, but the rail is expected from 0
    // to 2: both rails cover the full length of the column.
    EXPECT_EQ(satin->rails.right.points, (std::vector<FPoint>{{0, 3}, {2, 3}}));
    EXPECT_EQ(satin->parameters.density, 0.5);
    EXPECT_EQ(satin->parameters.maxColumnWidth, 12.5);
    EXPECT_EQ(satin->parameters.corner, CornerStyle::miter);
    EXPECT_EQ(satin->parameters.pullCompensation, 0);
    EXPECT_TRUE(satin->parameters.underlay.kinds.empty());
    EXPECT_EQ(found->fitScore, 1.0);
}

TEST(SatinDetectors, WidthAndSpacingBoundaries)
{
    EXPECT_TRUE(detectStraightRailSatin(satinStroke(21, 12.0, 0.25), base));
    EXPECT_FALSE(detectStraightRailSatin(satinStroke(21, 12.1, 0.25), base));
    // Spacing 1.0 is not less than the width 1.0; 0.8 is.
    EXPECT_FALSE(detectStraightRailSatin(satinStroke(21, 1.0, 0.5), base));
    const auto found = detectStraightRailSatin(satinStroke(21, 1.0, 0.4), base);
    ASSERT_TRUE(found);
    // Multiples of 0.4 are not exact in binary, unlike the 0.25 used elsewhere, so this density
    // needs a tolerance.
    EXPECT_NEAR(found->object.as<SatinObject>()->parameters.density, 0.8, 1e-9);
}

TEST(SatinDetectors, NegativeSideAndFinalCrossing)
{
    const auto below = detectStraightRailSatin(satinStroke(11, -2.0, 0.25), base);
    ASSERT_TRUE(below);
    // The right rail is the one away from the first penetration, whether that is y = 3 as in
    // StraightColumn or y = -2 here.
    EXPECT_EQ(below->object.as<SatinObject>()->rails.right.points.front(), (FPoint{0, -2}));

    Stroke crossing = satinStroke(11, 2.0, 0.25);
    // The stroke ended at (2.5, 0), so this adds one crossing without progress along x. At the
    // very end that is tolerated; the square pattern below does it throughout and is declined.
    crossing.push_back({crossing.back().x, 2.0});
    EXPECT_TRUE(detectStraightRailSatin(crossing, base));

    // Every second penetration goes straight across without progress.
    Stroke square;
    for (int i = 0; i < 12; ++i) {
        // The points run (0, 0), (0, 2), (0.5, 2), (0.5, 0), (1, 0): straight across, then along
        // the edge, in turn.
        square.push_back({(i / 2) * 0.5, (i % 4 == 1 || i % 4 == 2) ? 2.0 : 0.0});
    }
    EXPECT_FALSE(detectStraightRailSatin(square, base));
}

TEST(SatinDetectors, CurvedColumn)
{
    Stroke stroke;
    // Forty penetrations at steps of 0.04 radians cover roughly a quarter circle, alternating
    // between radius 20 and radius 17, which makes a column 3 mm wide.
    for (int i = 0; i < 40; ++i) {
        const double a = i * 0.04;
        const double r = i % 2 == 0 ? 20.0 : 17.0;
        stroke.push_back({r * std::cos(a), r * std::sin(a)});
    }
    EXPECT_FALSE(detectStraightRailSatin(stroke, base));
    const auto found = detectCurvedRailSatin(stroke, base);
    ASSERT_TRUE(found);
    const auto* satin = found->object.as<SatinObject>();
    // Twenty points per rail means that no penetration is dropped, where a straight column keeps
    // just the two ends of a rail.
    EXPECT_EQ(satin->rails.left.points.size(), 20u);
    EXPECT_EQ(satin->rails.right.points.size(), 20u);
    EXPECT_EQ(found->fitScore, 0.9);
    // Eleven penetrations of this same curve are too few, although nine suffice for a straight
    // column.
    EXPECT_FALSE(detectCurvedRailSatin(Stroke(stroke.begin(), stroke.begin() + 11), base));
}

// ---- rows

std::vector<Stroke> rowsAt(const std::vector<double>& centres, double low, double high, int stitches,
                           bool alternate = false)
{
    std::vector<Stroke> rows;
    for (std::size_t r = 0; r < centres.size(); ++r) {
        Stroke row = line({low, centres[r]}, {high, centres[r]}, stitches);
        if (alternate && r % 2 == 1) {
            // Odd rows then run from high to low, as in sewing back and forth. Without the flag
            // all rows start at low.
            std::reverse(row.begin(), row.end());
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RowFillDetectors, RectangleOfRows)
{
    EXPECT_FALSE(detectRectangularRows(rowsAt({0, 0.5, 1}, 0, 10, 4), base));
    EXPECT_FALSE(detectRowsFollowingEnds(rowsAt({0, 0.5, 1}, 0, 10, 4), base));
    const auto found = detectRectangularRows(rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4, true), base);
    ASSERT_TRUE(found);
    const auto* fill = found->object.as<FillObject>();
    ASSERT_NE(fill, nullptr);
    // The outline reaches half a spacing beyond the outer rows: 0 - 0.25 and 1.5 + 0.25. Along the
    // rows it stops at the row ends.
    EXPECT_EQ(fill->outline.points, (std::vector<FPoint>{{0, -0.25}, {10, -0.25}, {10, 1.75}, {0, 1.75}}));
    EXPECT_TRUE(fill->outline.closed);
    EXPECT_EQ(fill->parameters.spacing, 0.5);
    EXPECT_EQ(fill->parameters.stitchLength, 2.5);
    EXPECT_EQ(fill->parameters.angle, 0.0);
    EXPECT_EQ(fill->parameters.patternID, "tatami-standard");
    EXPECT_TRUE(fill->parameters.underlay.kinds.empty());
    EXPECT_EQ(fill->parameters.underlay.density, 2.0);
    EXPECT_EQ(fill->parameters.underlay.inset, 0.3);

    std::vector<Stroke> doubling = rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4);
    // The third row now reaches x = 10 and turns back to 5. One backward step inside a row defeats
    // both detectors, even though the row stays on its line.
    doubling[2].push_back({5, 1});
    EXPECT_FALSE(detectRectangularRows(doubling, base));
    EXPECT_FALSE(detectRowsFollowingEnds(doubling, base));
}

TEST(RowFillDetectors, StaggeredEndsNeedTheSecondDetector)
{
    std::vector<Stroke> rows;
    for (int r = 0; r < 6; ++r) {
        rows.push_back(line({r * 1.0, r * 0.5}, {12, r * 0.5}, 4));
    }
    EXPECT_FALSE(detectRectangularRows(rows, base));
    const auto found = detectRowsFollowingEnds(rows, base);
    ASSERT_TRUE(found);
    const auto* fill = found->object.as<FillObject>();
    EXPECT_EQ(fill->outline.points.size(), 14u);
    // The left ends move by (1, 0.5) per row, and the outline begins half such a step before the
    // first row: (0, 0) less (0.5, 0.25).
    EXPECT_EQ(fill->outline.points.front(), (FPoint{-0.5, -0.25}));
    EXPECT_EQ(found->fitScore, 0.9);
}

TEST(RowFillDetectors, EvenSpacingBoundary)
{
    EXPECT_FALSE(detectRowsFollowingEnds(rowsAt({0, 0.4, 0.8, 1.2, 2.0}, 0, 10, 4), base));
    const auto found = detectRowsFollowingEnds(rowsAt({0, 0.4, 0.8, 1.2, 1.75}, 0, 10, 4), base);
    ASSERT_TRUE(found);
    // The spacing is the whole span divided by the number of gaps, 0.4375, and not the most
    // frequent gap of 0.4.
    EXPECT_EQ(found->object.as<FillObject>()->parameters.spacing, 1.75 / 4);
    // A row only 0.2 mm long.
    std::vector<Stroke> rows = rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4);
    rows[1] = {{3, 0.5}, {3.2, 0.5}};
    EXPECT_FALSE(detectRowsFollowingEnds(rows, base));
    // Rows shorter than 2 mm make no rectangle.
    EXPECT_FALSE(detectRectangularRows(rowsAt({0, 0.5, 1, 1.5}, 0, 1.9, 4), base));
}

TEST(RowFillDetectors, AngleFollowsTheFrameStroke)
{
    auto reversed = rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4);
    for (auto& row : reversed) {
        std::reverse(row.begin(), row.end());
    }
    const auto left = detectRectangularRows(reversed, base);
    ASSERT_TRUE(left);
    // Plus and minus 180 degrees are the same direction, and which one results can hang on the
    // sign of a zero, so the test compares the magnitude.
    EXPECT_EQ(std::abs(left->object.as<FillObject>()->parameters.angle), 180.0);

    std::vector<Stroke> upward;
    for (double x : {0.0, 0.5, 1.0, 1.5}) {
        upward.push_back(line({x, 0}, {x, 10}, 4));
    }
    const auto up = detectRectangularRows(upward, base);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->object.as<FillObject>()->parameters.angle, 90.0);
    // Single long stitches give at least 0.2 mm and the row length here.
    std::vector<Stroke> single;
    for (double y : {0.0, 0.5, 1.0, 1.5}) {
        single.push_back({{0, y}, {10, y}});
    }
    EXPECT_EQ(detectRowsFollowingEnds(single, base)->object.as<FillObject>()->parameters.stitchLength, 10.0);
}

// ---- row bands

TEST(RowBandDetector, Preconditions)
{
    EXPECT_FALSE(detectConnectedRowBands(rowsAt({0, 0.5, 1}, 0, 10, 4), base, 0.12));
    std::vector<double> many;
    for (int i = 0; i < 1025; ++i) {
        many.push_back(i * 0.5);
    }
    // These rows are equally long and evenly spaced, so it is their number that rules them out.
    EXPECT_FALSE(detectConnectedRowBands(rowsAt(many, 0, 10, 2), base, 0.12));
    auto onePoint = rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4);
    // A row of one point has neither length nor direction, and a single such row spoils the whole
    // set.
    onePoint[2] = {{1, 1}};
    EXPECT_FALSE(detectConnectedRowBands(onePoint, base, 0.12));
    EXPECT_FALSE(detectConnectedRowBands(rowsAt({0, 0.5, 1, 1.5}, 0, 0.5, 2), base, 0.12));
    const auto found = detectConnectedRowBands(rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4), base, 0.12);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fitScore, 0.8);
}

TEST(RowBandDetector, AcrossToleranceBoundary)
{
    // The reference row runs along x from (0, 0): a point's across distance is its y offset.
    // 0.125 and 0.25 are exact; 0.125 lies within 0.18 and beyond 0.12.
    auto rows = rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4);
    rows[1][2].y = 0.5 + 0.125;
    EXPECT_FALSE(detectConnectedRowBands(rows, base, 0.12));
    EXPECT_TRUE(detectConnectedRowBands(rows, base, 0.18));
    rows[1][2].y = 0.5 + 0.0625;
    // The point is off its row by exactly the tolerance and still passes: the limit is inclusive.
    // 0.0625 is a power of two, so no rounding blurs the comparison.
    EXPECT_TRUE(detectConnectedRowBands(rows, base, 0.0625));
}

TEST(RowBandDetector, SpacingLimits)
{
    // Spacings of 0.19 and 2.1 fall outside the accepted range, while 2 itself still belongs to
    // it.
    EXPECT_FALSE(detectConnectedRowBands(rowsAt({0, 0.19, 0.38, 0.57}, 0, 10, 4), base, 0.12));
    EXPECT_FALSE(detectConnectedRowBands(rowsAt({0, 2.1, 4.2, 6.3}, 0, 10, 4), base, 0.12));
    EXPECT_TRUE(detectConnectedRowBands(rowsAt({0, 2, 4, 6}, 0, 10, 4), base, 0.12));
    // Rows 0.4 apart: a line may sit 0.1 from its place, not 0.11.
    EXPECT_FALSE(detectConnectedRowBands(rowsAt({0, 0.4, 0.91, 1.2, 1.6}, 0, 10, 4), base, 0.12));
    // The third row should sit at 0.8. Here it is 0.075 away; the 0.91 above was 0.11 away.
    EXPECT_TRUE(detectConnectedRowBands(rowsAt({0, 0.4, 0.875, 1.2, 1.6}, 0, 10, 4), base, 0.12));
}

TEST(RowBandDetector, GapBecomesAHole)
{
    std::vector<Stroke> rows;
    for (int r = 0; r < 10; ++r) {
        const double y = r * 0.5;
        // Rows 3 to 6 are split and leave x = 4 to 6 free. The full rows before and after close
        // that gap on both sides, which makes it a hole and not a notch in the outline.
        if (r >= 3 && r <= 6) {
            rows.push_back(line({0, y}, {4, y}, 2));
            rows.push_back(line({6, y}, {10, y}, 2));
        } else {
            rows.push_back(line({0, y}, {10, y}, 5));
        }
    }
    const auto found = detectConnectedRowBands(rows, base, 0.12);
    ASSERT_TRUE(found);
    const auto* fill = found->object.as<FillObject>();
    ASSERT_EQ(fill->holes.size(), 1u);
    EXPECT_TRUE(fill->holes.front().closed);
    EXPECT_NE(found->reason.find("connected fill with 1 holes."), std::string::npos);
    EXPECT_EQ(fill->parameters.spacing, 0.5);

    // Two groups that do not touch.
    std::vector<Stroke> apart = rowsAt({0, 0.5, 1, 1.5}, 0, 4, 2);
    // The same 2 mm gap as above, but no full row bridges it, so the two halves never become one
    // connected shape.
    for (auto& row : rowsAt({0, 0.5, 1, 1.5}, 6, 10, 2)) {
        apart.push_back(row);
    }
    EXPECT_FALSE(detectConnectedRowBands(apart, base, 0.12));
    // Two spans on one line that overlap.
    auto overlapping = rowsAt({0, 0.5, 1, 1.5}, 0, 10, 4);
    overlapping.push_back(line({8, 1}, {12, 1}, 2));
    EXPECT_FALSE(detectConnectedRowBands(overlapping, base, 0.12));
}

} // namespace
