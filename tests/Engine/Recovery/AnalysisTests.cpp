/*
 * Checks the measuring tools that recovery uses to read shapes out of bare stitches. strokes cuts
 * a block into runs of points in millimetres; the step, turn and zigzag functions judge how even
 * such points are; directionRows finds the parallel rows of a fill sewn in one go. When the input
 * does not fit, these splitters and step tests return an empty optional instead of a partial
 * answer, and the tests look for that as much as for the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Recovery/RecoveryAnalysis.h"
#include "RecoveryTestSupport.h"

using namespace qm;
using namespace qm::recovery;

namespace {

Stitch S(int x, int y)
{
    return Stitch::stitchTo(Point(x, y));
}
Stitch J(int x, int y)
{
    return Stitch::jumpTo(Point(x, y));
}

// One row of the table below. allowingRepeats permits points that repeat the one before, but it
// does not excuse trims, stops or colour changes.
struct StrokeCase {
    const char* name;
    std::vector<Stitch> records;
    bool allowingRepeats;
    // Number of strokes, or -1 when the split fails.
    int strokes;
};

TEST(RecoveryStrokes, SplitsAtJumpsAndRefusesWhatItCannotSplit)
{
    // An empty optional means the block could not be split, while an empty block splits into zero
    // strokes. A jump has to be followed by a stitch. One repeat of the landing point is dropped
    // without the allowance; later repeats need it.
    const std::vector<StrokeCase> cases{
        {"no records", {}, false, 0},
        {"first stitch starts a stroke", {S(0, 0), S(10, 0), S(20, 0)}, false, 1},
        {"jump starts strokes", {J(0, 0), S(10, 0), J(0, 10), S(10, 10)}, false, 2},
        {"first repeat after a landing is dropped", {J(0, 0), S(0, 0), S(10, 0)}, false, 1},
        {"second repeat after a landing fails", {J(0, 0), S(0, 0), S(0, 0), S(10, 0)}, false, -1},
        {"second repeat allowed", {J(0, 0), S(0, 0), S(0, 0), S(10, 0)}, true, 1},
        {"repeat inside a stroke fails", {J(0, 0), S(10, 0), S(10, 0), S(20, 0)}, false, -1},
        {"repeat inside a stroke allowed", {J(0, 0), S(10, 0), S(10, 0), S(20, 0)}, true, 1},
        {"repeat of a first stitch needs the allowance", {S(0, 0), S(0, 0), S(10, 0)}, false, -1},
        {"trim fails", {J(0, 0), S(10, 0), Stitch::trim, J(0, 10), S(10, 10)}, true, -1},
        {"stop fails", {J(0, 0), S(10, 0), Stitch::stop}, true, -1},
        {"colour change fails", {J(0, 0), S(10, 0), Stitch::colorChange}, true, -1},
        {"end as the last record", {J(0, 0), S(10, 0), Stitch::end}, false, 1},
        {"end before the last record fails", {J(0, 0), S(10, 0), Stitch::end, S(20, 0)}, false, -1},
        {"two jumps in a row fail", {J(0, 0), J(5, 5), S(10, 0)}, false, -1},
        {"a trailing jump fails", {J(0, 0), S(10, 0), J(50, 50)}, false, -1},
        {"jumps only fail", {J(0, 0)}, false, -1},
    };
    for (const auto& c : cases) {
        const auto result = strokes(StitchBlock(0, c.records), c.allowingRepeats);
        if (c.strokes < 0) {
            EXPECT_FALSE(result.has_value()) << c.name;
        } else {
            ASSERT_TRUE(result.has_value()) << c.name;
            EXPECT_EQ(static_cast<int>(result->size()), c.strokes) << c.name;
        }
    }
}

TEST(RecoveryStrokes, StrokesBeginAtTheLandingPointInMillimetres)
{
    // J(10, 20) followed by S(10, 20) is a landing and its repeat, so the first stroke has two
    // points, not three. Tenths become millimetres: 10 and 20 turn into 1.0 and 2.0.
    const auto result = strokes(StitchBlock(0, {J(10, 20), S(10, 20), S(30, 20), J(-5, 7), S(15, 7)}), false);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0], (Stroke{{1.0, 2.0}, {3.0, 2.0}}));
    EXPECT_EQ((*result)[1], (Stroke{{-0.5, 0.7}, {1.5, 0.7}}));
}

TEST(RecoveryAnalysis, StepTests)
{
    EXPECT_FALSE(regularStep({}).has_value());
    // The median is 0.5 and the tolerance 0.2 × 0.5 = 0.1; 0.62 is 0.12 away, so the steps are not
    // regular.
    EXPECT_FALSE(regularStep({0.5, 0.5, 0.62}).has_value());
    // With an even count the upper middle value is the median: 0.62. Its tolerance is 0.124, and
    // 0.5 is 0.12 away, so the same two values now pass.
    EXPECT_EQ(regularStep({0.5, 0.5, 0.62, 0.62}), 0.62);
    // A step exactly 0.2 × median away passes (2.5 and 3.0 are exact; 0.2 × 2.5 rounds to 0.5).
    EXPECT_EQ(regularStep({2.5, 2.5, 3.0}), 2.5);
    // 3.0625 is 0.5625 from the median, just over the tolerance of 0.5.
    EXPECT_FALSE(regularStep({2.5, 2.5, 3.0625}).has_value());
    EXPECT_FALSE(regularStep({0.5, 0.5, 0.04}).has_value());
    EXPECT_FALSE(regularStep({2.5, 2.5, 2.5, 1.0}).has_value());
    // A NaN compares false with everything, so it has to be refused on purpose.
    EXPECT_FALSE(regularStep({1.0, NAN, 1.0}).has_value());

    // steadyStep needs at least four steps. Unlike regularStep it accepts one step three times as
    // long as the rest.
    EXPECT_FALSE(steadyStep({1, 1, 1}).has_value());
    EXPECT_EQ(steadyStep({1, 1, 1, 3}), 1.0);
    EXPECT_FALSE(steadyStep({1, 1, 1, 1, 1, 1, 1, 1, 1, 3.5, 3.5}).has_value());
    // Perfectly even steps still fail when they are too short or too long: 0.05 and 3.5 are both
    // refused.
    EXPECT_FALSE(steadyStep({0.05, 0.05, 0.05, 0.05}).has_value());
    EXPECT_FALSE(steadyStep({3.5, 3.5, 3.5, 3.5}).has_value());
}

TEST(RecoveryAnalysis, TurnsAndZigzags)
{
    // Two points have no corner between them, so the largest turn is 0.
    EXPECT_EQ(maxTurnDegrees({{0, 0}, {1, 0}}), 0.0);
    EXPECT_NEAR(maxTurnDegrees({{0, 0}, {1, 0}, {1, 1}}), 90.0, 1e-9);
    EXPECT_NEAR(maxTurnDegrees({{0, 0}, {1, 0}, {0, 0}}), 180.0, 1e-9);
    // Folding: from 170° to −170° is a turn of 20°.
    EXPECT_NEAR(maxTurnDegrees({{1, 0}, {0, 0.17632698}, {-1, 0}}), 20.0, 1e-6);

    // Alternating ±30° turns: every turn recorded with changing sign.
    std::vector<FPoint> zigzag{{0, 0}};
    double heading = 0;
    // The heading goes 30°, 0°, 30°, 0° and so on. Eight unit steps give nine points and seven
    // turns, each of opposite sign to the one before.
    for (int i = 0; i < 8; ++i) {
        heading += (i % 2 == 0 ? 30.0 : -30.0) * M_PI / 180.0;
        zigzag.push_back({zigzag.back().x + std::cos(heading), zigzag.back().y + std::sin(heading)});
    }
    EXPECT_EQ(zigzagRatio(zigzag), 1.0);
    EXPECT_LE(maxTurnDegrees(zigzag), 60.0 + 1e-9);
    EXPECT_EQ(zigzagRatio({{0, 0}, {1, 0}, {2, 0}}), 0.0);
}

TEST(RecoveryAnalysis, ListHelpers)
{
    EXPECT_EQ(differences({1, 4, 2}), (std::vector<double>{3, -2}));
    EXPECT_TRUE(differences({1}).empty());
    EXPECT_EQ(stepLengths({{0, 0}, {3, 4}, {3, 5}}), (std::vector<double>{5, 1}));
    // The lists are paired by position and the longer one's surplus is ignored.
    EXPECT_EQ(pairDistances({{0, 0}, {1, 0}}, {{0, 2}}), (std::vector<double>{2}));
    const std::vector<Row> rows{{2, 5, 0}, {1, 0, 1}, {2, 1, 2}};
    const auto byCentre = sortedByCenter(rows);
    // The two rows with centre 2 are in the order they came in, although their second values are 5
    // and 1. Sorting by low puts the 1 first.
    EXPECT_EQ(byCentre, (std::vector<Row>{{1, 0, 1}, {2, 5, 0}, {2, 1, 2}}));
    EXPECT_EQ(sortedByLow(rows), (std::vector<Row>{{1, 0, 1}, {2, 1, 2}, {2, 5, 0}}));
    // Differences follow the order given, without sorting: 1 - 2 = -1, then 2 - 1 = 1.
    EXPECT_EQ(centerDifferences(rows), (std::vector<double>{-1, 1}));
    // Cosine 0 and sine 1 are a quarter turn: (1, 2) becomes (-2, 1), and adding the origin (10,
    // 10) gives (8, 11).
    const auto points = framePoints({{1, 2}}, {10, 10}, 0, 1);
    EXPECT_NEAR(points[0].x, 8, 1e-12);
    EXPECT_NEAR(points[0].y, 11, 1e-12);
}

// A serpentine fill sewn as one stroke: rows along x joined by short turning stitches.
std::vector<FPoint> serpentine(int rows, double length, double spacing, double step)
{
    std::vector<FPoint> points;
    // Rounded down, so length should be a multiple of step; otherwise the odd rows, which start at
    // the far end, would not line up with the even ones.
    const int stitches = static_cast<int>(length / step);
    for (int r = 0; r < rows; ++r) {
        const double y = r * spacing;
        for (int i = 0; i <= stitches; ++i) {
            const double x = (r % 2 == 0) ? i * step : length - i * step;
            points.push_back({x, y});
        }
    }
    return points;
}

TEST(RecoveryDirectionRows, FindsTheRowsOfAConnectedFill)
{
    // Each row has 10 / 2 + 1 = 6 points, 36 in all, joined by steps of 0.5 at the turns.
    const auto rows = directionRows(serpentine(6, 10, 0.5, 2));
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 6u);
    EXPECT_EQ(rows->front().size(), 6u);
    // Three long rows: fewer than four rows found.
    EXPECT_FALSE(directionRows(serpentine(3, 30, 0.5, 2)).has_value());
    // 15 points are too few.
    EXPECT_FALSE(directionRows(qm::test::line({0, 0}, {14, 0}, 14)).has_value());
}

TEST(RecoveryDirectionRows, CancelledGivesNothing)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    // The same fill gives six rows when nothing is cancelled. Cancellation shows as an empty
    // result, not as an exception.
    EXPECT_FALSE(directionRows(serpentine(6, 10, 0.5, 2)).has_value());
}

} // namespace
