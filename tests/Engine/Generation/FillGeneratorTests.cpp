/*
 * Checks the stitches laid for filled shapes: rows, stagger, compensation, holes, jitter,
 * underlay, limits and refused input. A typical test takes the plain fixture fill, edits a
 * parameter or two, generates a StitchBlock and has filltest::rows cut it back into sewn rows,
 * with turns and travel left out. Geometry goes in as millimetres and comes back as whole tenths,
 * so a 10 mm side reads as 100. Refused input is compared by its failure text, where an empty text
 * means the fill was accepted. A few tests go below generateFillStitches to the row fill, the span
 * cutting and the jitter source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/FillRows.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "tests/Engine/Generation/FillTestSupport.h"

using namespace qm;
using namespace qm::filltest;
using namespace qm::generationtest;

namespace {

// Keeps the points in sewing order, so a row sewn right to left gives falling values and a
// comparison checks the direction as well as the positions.
std::vector<int> xs(const std::vector<Point>& run)
{
    std::vector<int> out;
    for (const auto& p : run)
        out.push_back(p.x);
    return out;
}

} // namespace

TEST(RowFill, TenMillimetreSquareRowsAndStagger)
{
    const auto fill = plainFill(square(0, 10));
    const auto block = generateFillStitches(fill);
    EXPECT_EQ(block.colorIndex, 3);
    const auto rows = filltest::rows(block, fill);
    ASSERT_EQ(rows.size(), 25u);
    // One thread: each row turns into the next with a stitch along the edge.
    EXPECT_EQ(block.jumpCount(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Rows sit in the middle of their pitch: the first is 0.2 mm up, or 2 tenths, and each
        // next one is 4 tenths higher. Row 24 lands at 98, as far from the top edge as row 0 is
        // from the bottom.
        const int y = static_cast<int>(std::lround(2 + 4 * static_cast<double>(i)));
        for (const auto& p : rows[i])
            EXPECT_EQ(p.y, y) << "row " << i;
        // Even rows run left to right with phase 0: a point every 3.5 mm, the last step cut short
        // at the edge (70 to 100). Odd rows run back with phase 0.5, which moves the inner points
        // by half a stitch, while the span ends stay at 0 and 100.
        if (i % 2 == 0)
            EXPECT_EQ(xs(rows[i]), (std::vector<int>{0, 35, 70, 100})) << "row " << i;
        else // 1.75, 5.25 and 8.75 mm round half away from zero
            EXPECT_EQ(xs(rows[i]), (std::vector<int>{100, 88, 53, 18, 0})) << "row " << i;
    }
}

TEST(RowFill, RowCountUsesTheSmallestPitchNotAboveTheSpacing)
{
    const struct {
        double spacing;
        std::size_t rows;
    } cases[] = {{0.4, 25}, {0.3, 34}, {10, 1}, {20, 1}, {3, 4}};
    // The count is the height over the spacing, rounded up: 10 / 0.3 = 33.3 gives 34 rows, about
    // 0.294 mm each. A spacing equal to or above the height still gives one row.
    for (const auto& c : cases) {
        auto fill = plainFill(square(0, 10));
        fill.parameters.spacing = c.spacing;
        EXPECT_EQ(rows(generateFillStitches(fill), fill).size(), c.rows) << c.spacing;
    }
}

TEST(RowFill, CompensationWidensEverySpan)
{
    const struct {
        double compensation;
        std::optional<double> percent;
        int left;
        int right;
    } cases[] = {
        {0.2, std::nullopt, -2, 102},
        {0, 10.0, -5, 105},
        {0.2, 10.0, -7, 107},
        {0, 100.0, -50, 150},
    };
    // The fixed amount goes on at each end, while the percentage is taken of the span and shared
    // between both ends: 10 % of 10 mm is 1 mm, so 5 tenths a side. Together they add up, 2 + 5 =
    // 7 tenths.
    for (const auto& c : cases) {
        auto fill = plainFill(square(0, 10));
        fill.parameters.pullCompensation = c.compensation;
        fill.parameters.pullCompensationPercent = c.percent;
        const auto rows = filltest::rows(generateFillStitches(fill), fill);
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(rows[0].front().x, c.left);
        EXPECT_EQ(rows[0].back().x, c.right);
        // Row 1 is sewn back, so its first point is the right end.
        EXPECT_EQ(rows[1].front().x, c.right);
        EXPECT_EQ(rows[1].back().x, c.left);
    }
}

TEST(RowFill, HoleSplitsRowsIntoTwoRuns)
{
    const auto fill = plainFill(square(0, 10), {square(4, 6)});
    const auto rows = filltest::rows(generateFillStitches(fill), fill);
    // 25 rows; the five at y = 4.2 ... 5.8 cross the hole.
    ASSERT_EQ(rows.size(), 30u);
    std::size_t split = 0;
    // Twenty rows miss the hole and run the full width, and five are cut in two, which makes 20 +
    // 2 * 5 = 30 runs, ten of them short.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& run = rows[k];
        // A run may go either way, so its extent is taken from the smaller and larger end.
        const int minX = std::min(run.front().x, run.back().x);
        const int maxX = std::max(run.front().x, run.back().x);
        if (maxX - minX < 100) {
            ++split;
            EXPECT_TRUE((minX == 0 && maxX == 40) || (minX == 60 && maxX == 100));
            EXPECT_GT(run.front().y, 40);
            EXPECT_LT(run.front().y, 60);
        }
    }
    EXPECT_EQ(split, 10u);
    // Each side of the hole is sewn as its own serpentine section: after rows 0-9 the
    // left side's rows 10-14 follow, [0 → 40], [40 → 0], ... (the 11th to 15th runs).
    EXPECT_EQ(rows[12].front().x, 0);
    EXPECT_EQ(rows[12].back().x, 40);
    EXPECT_EQ(rows[13].front().x, 40);
    EXPECT_EQ(rows[13].back().x, 0);
}

TEST(RowFill, AngleRotatesTheRows)
{
    auto fill = plainFill(square(0, 10));
    fill.parameters.angle = 90;
    const auto rows = filltest::rows(generateFillStitches(fill), fill);
    ASSERT_EQ(rows.size(), 25u);
    // Rows run along y; row 0 at x = 0.2 mm from the lowest rotated y (which is -x).
    for (const auto& row : rows) {
        for (const auto& p : row)
            EXPECT_EQ(p.x, row.front().x);
    }
    // The lowest rotated y is -10, at x = 10 mm, so row 0 lies at -9.8, which is x = 9.8 mm. Later
    // rows step towards x = 0, and the last one is 0.2 mm from that side.
    EXPECT_EQ(rows[0].front().x, 98);
    EXPECT_EQ(rows[24].front().x, 2);
}

TEST(RowFill, JitterFollowsTheSeed)
{
    auto fill = plainFill(square(0, 20));
    const auto plain = generateFillStitches(fill);
    fill.parameters.jitterAmount = 0.5;
    // An amount without a seed must leave the block unchanged, so `plain` stays the reference for
    // the rest of the test.
    EXPECT_EQ(generateFillStitches(fill), plain) << "seed 0 never jitters";

    fill.parameters.jitterSeed = 42;
    const auto first = generateFillStitches(fill);
    // One seed must repeat its block record for record, and another seed must give a different
    // one.
    EXPECT_EQ(generateFillStitches(fill), first);
    EXPECT_NE(first, plain);
    fill.parameters.jitterSeed = 43;
    EXPECT_NE(generateFillStitches(fill), first);

    // Interior points move by at most half a stitch length and stay inside the span.
    const auto rows = filltest::rows(first, fill);
    const auto plainRows = filltest::rows(plain, fill);
    // Jitter slides points along their rows and may not add or lose a row. The bounds below are
    // the 20 mm span in tenths.
    ASSERT_EQ(rows.size(), plainRows.size());
    for (const auto& row : rows)
        for (const auto& p : row) {
            EXPECT_GE(p.x, 0);
            EXPECT_LE(p.x, 200);
        }
    // With amount 0 and a seed, values are drawn but nothing moves.
    fill.parameters.jitterAmount = 0;
    EXPECT_EQ(generateFillStitches(fill), plain);
}

TEST(RowFill, JitterSourceIsSplitMix64)
{
    // Reference outputs of SplitMix64 for seed 0 and seed 1234567.
    const struct {
        std::uint64_t seed;
        std::uint64_t outputs[2];
    } cases[] = {
        {0, {0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL}},
        {1234567, {6457827717110365317ULL, 3203168211198807973ULL}},
    };
    for (const auto& c : cases) {
        // One source serves both expected outputs of a case, so the second matches only if the
        // first draw advanced its state.
        detail::JitterSource source{c.seed};
        for (std::uint64_t z : c.outputs) {
            // The top 53 bits become a fraction of 2^53 in [0, 1), which is then stretched to [-1,
            // 1). A double holds 53 bits exactly and no step here rounds, so plain equality is the
            // right comparison.
            const double expected = 2 * (static_cast<double>(z >> 11) / 9007199254740992.0) - 1;
            EXPECT_EQ(source.next(), expected);
        }
    }
}

TEST(FillParameters, RangeChecksAndMessages)
{
    const std::string numbers = "Fill parameters";
    const std::string percent = "Fill pull compensation percentage must be 0–100";
    // The stagger ids run from tatami-3 to tatami-19 and the two-step pattern is called
    // tatami-standard, which is why tatami-2 is refused along with tatami-1 and tatami-20.
    const std::string pattern = "Unknown fill pattern";
    const std::string contour = "Contour fill does not support span-percentage compensation or stagger jitter";
    // Several cases sit on either side of a limit: jitter 0.5 passes and 0.6 fails, percentage 100
    // passes and 100.5 fails. NaN compares false with every bound, so a check written as x < 0 ||
    // x > 100 would let it through; the NaN cases make sure it is refused.
    const struct {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so an edit can't refer
        // to the test's local variables.
        void (*edit)(FillParameters&);
        std::string expected;
    } cases[] = {
        {"jitter 0.6", [](FillParameters& p) { p.jitterAmount = 0.6; }, numbers},
        {"jitter 0.5", [](FillParameters& p) { p.jitterAmount = 0.5; }, ""},
        {"negative jitter", [](FillParameters& p) { p.jitterAmount = -0.1; }, numbers},
        {"spacing 0", [](FillParameters& p) { p.spacing = 0; }, numbers},
        {"stitch NaN", [](FillParameters& p) { p.stitchLength = kNaN; }, numbers},
        {"negative compensation", [](FillParameters& p) { p.pullCompensation = -0.1; }, numbers},
        {"infinite angle", [](FillParameters& p) { p.angle = kInf; }, numbers},
        {"underlay density 0", [](FillParameters& p) { p.underlay.density = 0; }, numbers},
        {"underlay inset negative", [](FillParameters& p) { p.underlay.inset = -0.5; }, numbers},
        {"percentage 100", [](FillParameters& p) { p.pullCompensationPercent = 100; }, ""},
        {"percentage 100.5", [](FillParameters& p) { p.pullCompensationPercent = 100.5; }, percent},
        {"percentage -1", [](FillParameters& p) { p.pullCompensationPercent = -1; }, percent},
        {"percentage NaN", [](FillParameters& p) { p.pullCompensationPercent = kNaN; }, percent},
        {"tatami-19", [](FillParameters& p) { p.patternID = "tatami-19"; }, ""},
        {"tatami-2", [](FillParameters& p) { p.patternID = "tatami-2"; }, pattern},
        {"tatami-20", [](FillParameters& p) { p.patternID = "tatami-20"; }, pattern},
        {"tatami-1", [](FillParameters& p) { p.patternID = "tatami-1"; }, pattern},
        {"contour jitter",
         [](FillParameters& p) {
             p.patternID = "contour-echo";
             // 0.1 is a valid jitter amount for the other patterns, as 5 is a valid percentage in
             // the next case. Only the pairing with the contour pattern is refused, and the amount
             // alone is enough, with no seed set.
             p.jitterAmount = 0.1;
         },
         contour},
        {"contour percentage",
         [](FillParameters& p) {
             p.patternID = "contour-echo";
             p.pullCompensationPercent = 5;
         },
         contour},
        {"duplicate overrides",
         [](FillParameters& p) {
             // Each override would pass alone, with spacing 1, inset 0 and stitch length 2; the
             // repeated kind is what gets refused.
             p.underlay.overrides = {{UnderlayKind::zigzag, 1, 0, 2}, {UnderlayKind::zigzag, 1, 0, 2}};
         },
         "Underlay overrides must have unique types, positive spacing/length and nonnegative inset"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh fill, so one edit can't reach the next.
        auto fill = plainFill(square(0, 10));
        c.edit(fill.parameters);
        EXPECT_EQ(failureText([&] { generateFillStitches(fill); }), c.expected) << c.name;
    }
}

TEST(FillParameters, RingsMustBeClosedWithThreePoints)
{
    const std::string closed = "Fill outlines must be closed polygons with at least three points";
    auto openButCoinciding = square(0, 10);
    // The closed flag decides, not the points: repeating the first point at the end doesn't turn
    // an open line into a ring.
    openButCoinciding.closed = false;
    openButCoinciding.points.push_back(openButCoinciding.points.front());
    // The flag is set here, so this case fails on its point count alone.
    const Polyline twoPoints{{{0, 0}, {10, 0}}, true};
    auto openHole = square(4, 6);
    openHole.closed = false;
    auto nanPoint = square(0, 10);
    nanPoint.points[2].x = kNaN;
    auto farPoint = square(0, 10);
    // This value is finite, so it is refused for its size alone; the NaN point covers the other
    // half of the message.
    farPoint.points[1].x = 3e8;
    const struct {
        const char* name;
        FillObject fill;
        std::string expected;
    } cases[] = {
        {"open outline with coinciding ends", plainFill(openButCoinciding), closed},
        {"two points", plainFill(twoPoints), closed},
        {"open hole", plainFill(square(0, 10), {openHole}), closed},
        {"non-finite point", plainFill(nanPoint), "Non-finite or out-of-range geometry"},
        {"out of range point", plainFill(farPoint), "Non-finite or out-of-range geometry"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { generateFillStitches(c.fill); }), c.expected) << c.name;
}

TEST(RowFill, GenerationLimits)
{
    const std::string spacingLimit = "Spacing would exceed the generation limit";
    const struct {
        const char* name;
        double spacing;
        double stitchLength;
        std::string expected;
    } cases[] = {
        {"rows", 0.000001, 3.5, spacingLimit},
        {"stitches per span", 0.4, 0.000001, spacingLimit},
    };
    // Each case breaks one limit and keeps the other setting ordinary: 10 mm / 0.000001 mm is ten
    // million rows in the first, and ten million stitches in a single row in the second.
    for (const auto& c : cases) {
        auto fill = plainFill(square(0, 10));
        fill.parameters.spacing = c.spacing;
        fill.parameters.stitchLength = c.stitchLength;
        EXPECT_EQ(failureText([&] { generateFillStitches(fill); }), c.expected) << c.name;
    }
    // 10,000 rows of 1,000 stitches pass every per-row limit but not the record limit.
    auto big = plainFill(square(0, 100));
    big.parameters.spacing = 0.01;
    big.parameters.stitchLength = 0.1;
    EXPECT_EQ(failureText([&] { generateFillStitches(big); }), "Too many generated stitches");
}

TEST(RowFill, WorkBudgetBoundsRowsTimesOutlinePoints)
{
    // A 20,000-point circle at 0.001 mm spacing: 200,000 rows each scanning every edge.
    Polyline circle;
    circle.closed = true;
    const int n = 20000;
    for (int k = 0; k < n; ++k) {
        // Dividing by n leaves the last point one step short of the first, so the closing edge is
        // as long as the others and not zero.
        const double a = 2 * std::numbers::pi * k / n;
        circle.points.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    auto fill = plainFill(circle);
    fill.parameters.spacing = 0.001;
    // 200,000 rows times 20,000 edges would be four billion edge visits.
    EXPECT_EQ(failureText([&] { generateFillStitches(fill); }), kRowFillTooComplexMessage);

    // At a sane spacing the same outline generates.
    fill.parameters.spacing = 2;
    // With 100 rows over the same edges the work is two million visits, which the budget must
    // still allow.
    fill.parameters.stitchLength = 7;
    EXPECT_GT(generateFillStitches(fill).stitchCount(), 0);
}

TEST(RowFill, WorkBudgetCountsHoleCuts)
{
    // A comb outline with 3,000 teeth and a comb hole across them: few rows and points,
    // but every row cuts 3,000 spans by 3,000 hole spans.
    auto comb = [](double y0, double y1, double toothWidth, int teeth) {
        // A tooth is four points: the foot at y0, up the left side, across the top, and down to
        // 0.5 above the base. The next tooth starts 2 * toothWidth further on, and the closing
        // edge runs back along y0.
        Polyline ring;
        ring.closed = true;
        for (int k = 0; k < teeth; ++k) {
            const double x = k * 2 * toothWidth;
            ring.points.push_back({x, y0});
            ring.points.push_back({x, y1});
            ring.points.push_back({x + toothWidth, y1});
            ring.points.push_back({x + toothWidth, y0 + 0.5});
        }
        ring.points.push_back({teeth * 2 * toothWidth, y0});
        return ring;
    };
    // The first ring is the outline and the second the hole. Ten rows over 24,002 points is about
    // 240,000 edge visits, far below the two million that pass in the test above, so the nine
    // million span pairs in a row have to be what exceeds the budget.
    std::vector<Polyline> rings{comb(0, 10, 1, 3000), comb(-1, 9, 1, 3000)};
    // With the shift a hole tooth covers x = 0.5 to 1.5 against 0 to 1 for the outline tooth, so
    // it cuts the tooth in half and neither misses it nor removes it whole.
    for (auto& p : rings[1].points)
        p.x += 0.5;
    StitchBlock block;
    EXPECT_EQ(failureText([&] {
                  generateRowFill(rings, {0, 0.5}, 0, false, 0, 1, 3.5, 0, 0, 0, block);
              }),
              kRowFillTooComplexMessage);
}

TEST(RowFill, IncludeCoverFalseAndCrossStitch)
{
    auto fill = plainFill(square(0, 10));
    fill.parameters.underlay = Underlay({UnderlayKind::zigzag}, 2.0, 0.5);
    const auto underlayOnly = generateFillStitches(fill, false);
    const auto full = generateFillStitches(fill, true);
    ASSERT_FALSE(underlayOnly.isEmpty());
    // std::equal below reads as many records from `full` as `underlayOnly` has, so `full` must be
    // known to be longer first. The match shows that the underlay is sewn before the cover and
    // isn't changed by it.
    ASSERT_GT(full.stitches().size(), underlayOnly.stitches().size());
    EXPECT_TRUE(std::equal(underlayOnly.stitches().begin(), underlayOnly.stitches().end(), full.stitches().begin()));

    auto cross = plainFill(square(0, 10));
    cross.parameters.crossStitchCellSizeMM = 2.0;
    // The fixture has no underlay, so without the cover nothing is left to sew, but the block
    // still carries the thread colour.
    const auto empty = generateFillStitches(cross, false);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.colorIndex, 3);
    // Without cover no cross-stitch check runs either.
    cross.parameters.jitterAmount = 0.3;
    EXPECT_TRUE(generateFillStitches(cross, false).isEmpty());
}

TEST(FillUnderlay, EdgeRunThenTatamiAcrossTheRows)
{
    auto fill = plainFill(square(0, 10));
    // Tatami is listed first and still sewn second: the order of the passes doesn't follow the
    // order of this list.
    fill.parameters.underlay = Underlay({UnderlayKind::tatami, UnderlayKind::edgeRun}, 2.0, 0.5);
    const auto block = generateFillStitches(fill, false);
    auto edgeOnly = fill;
    // Only the kinds change. Density and inset stay the same, so this edge run must equal the
    // start of the full block.
    edgeOnly.parameters.underlay.kinds = {UnderlayKind::edgeRun};
    const auto edgeBlock = generateFillStitches(edgeOnly, false);
    // The edge run comes first: a closed loop 0.5 mm inside the outline.
    const auto& records = block.stitches();
    ASSERT_GT(records.size(), edgeBlock.stitches().size());
    EXPECT_TRUE(std::equal(edgeBlock.stitches().begin(), edgeBlock.stitches().end(), records.begin()));
    const auto edge = runs(edgeBlock).front();
    EXPECT_EQ(edge.front(), edge.back());
    for (const auto& p : edge) {
        EXPECT_TRUE(p.x == 5 || p.x == 95 || p.y == 5 || p.y == 95) << p.x << "," << p.y;
    }
    // Tatami rows at 0 + 90 degrees: vertical, ends pulled in by the inset, 5 rows at
    // 2 mm pitch with none nearer than 0.5 mm to the sides.
    StitchBlock tatami;
    // The edge run is left out because its vertical sides, 0.5 mm inside the outline, would be
    // read as rows too.
    for (std::size_t k = edgeBlock.stitches().size(); k < records.size(); ++k)
        tatami.append(records[k]);
    // The angle is passed explicitly because the fill's own angle is 0, and these rows run across
    // it.
    const auto rows = filltest::rows(tatami, fill, 90);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        for (const auto& p : rows[k])
            EXPECT_EQ(p.x, rows[k].front().x);
        EXPECT_EQ(std::min(rows[k].front().y, rows[k].back().y), 5);
        EXPECT_EQ(std::max(rows[k].front().y, rows[k].back().y), 95);
    }
}

TEST(FillUnderlay, PassesUseTheirOwnSettings)
{
    auto fill = plainFill(square(0, 10));
    fill.parameters.underlay = Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.5, 1.0);
    // The centre run has no override and keeps the shared inset of 1.0, so it ends at 10 and 90.
    // The zigzag reaches the sides at 0 and 100, and its second row runs back from the right.
    fill.parameters.underlay.overrides = {{UnderlayKind::zigzag, 5.0, 0.0, 6.0}};
    const auto rows = filltest::rows(generateFillStitches(fill, false), fill);
    // Centre run: one row at y = 5 from x = 1 to 9, 3 mm stitches (3 steps over 8 mm).
    // Zigzag: override spacing 5 (2 rows at 2.5 and 7.5), inset 0, 6 mm stitches.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].front(), Point(10, 50));
    EXPECT_EQ(rows[0].back(), Point(90, 50));
    EXPECT_EQ(rows[1].front(), Point(0, 25));
    EXPECT_EQ(rows[1].back(), Point(100, 25));
    EXPECT_EQ(rows[2].front(), Point(100, 75));
    EXPECT_EQ(rows[2].back(), Point(0, 75));
}

TEST(FillUnderlay, InsetDropsRowsNearTheExtremes)
{
    const struct {
        double height;
        std::size_t runs;
    } cases[] = {{0.8, 0}, {1.2, 1}};
    // The single row lies at half the height. At 0.8 mm that is 0.4 mm from the edges, nearer than
    // the 0.5 mm inset, so the row is dropped; at 1.2 mm it is 0.6 mm away and stays.
    for (const auto& c : cases) {
        auto fill = plainFill(rectangle(0, 0, 10, c.height));
        fill.parameters.underlay = Underlay({UnderlayKind::centerRun}, 2.0, 0.5);
        EXPECT_EQ(rows(generateFillStitches(fill, false), fill).size(), c.runs) << c.height;
    }
}

TEST(FillUnderlay, EdgeRunInsetLimit)
{
    auto fill = plainFill(square(0, 10));
    fill.parameters.underlay = Underlay({UnderlayKind::edgeRun}, 2.0, 1000.5);
    // The expected failure is the polygon code's own type, so it is checked by type and not by
    // text.
    EXPECT_THROW(generateFillStitches(fill), PolygonGeometry::Failure);
}

TEST(ScanlineSpans, CrossingRules)
{
    const std::vector<FPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A U shape: two prongs above y = 5.
    const std::vector<FPoint> u{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 5}, {3, 5}, {3, 10}, {0, 10}};
    const struct {
        const char* name;
        const std::vector<FPoint>* ring;
        double y;
        std::vector<FillSpan> expected;
    } cases[] = {
        {"middle", &square, 5, {{0, 10}}},
        {"lower edge counts", &square, 0, {{0, 10}}},
        {"upper edge excluded", &square, 10, {}},
        {"outside", &square, 11, {}},
        {"below the notch", &u, 4, {{0, 10}}},
        {"at the notch floor", &u, 5, {{0, 3}, {7, 10}}},
        {"prongs", &u, 8, {{0, 3}, {7, 10}}},
    };
    // An edge counts from its lower end up to, but not including, its upper end, so a vertex
    // between two rising edges is met once. At the notch floor, y = 5, the upright edges cross at
    // 0, 3, 7 and 10, which pair up as {0, 3} and {7, 10}; the level floor adds no crossing.
    for (const auto& c : cases)
        EXPECT_EQ(scanlineSpans(*c.ring, c.y), c.expected) << c.name;
    EXPECT_TRUE(scanlineSpans({}, 0).empty());
}

// Row spans of a star with two holes, against shapely's line-polygon intersections
// (tests/data/generation/fill/make_row_spans.py).
TEST(RowFill, SpansMatchPolygonIntersections)
{
    std::ifstream file(QM_TEST_DATA_DIR "/generation/fill/row_spans.json");
    ASSERT_TRUE(file) << "row_spans.json";
    std::stringstream text;
    text << file.rdbuf();
    const Json data = parseJson(text.str());
    auto ring = [](const Json& points) {
        Polyline out;
        out.closed = true;
        for (const auto& p : points)
            out.points.push_back({p[0].get<double>(), p[1].get<double>()});
        return out;
    };
    std::vector<Polyline> rings{ring(data["outline"])};
    for (const auto& hole : data["holes"])
        rings.push_back(ring(hole));

    // With no rotation the spans come out in the coordinates of the data and can be compared
    // directly.
    const detail::RotatedRings frame(rings, 0);
    detail::RowSpanner spanner(frame);
    std::vector<FillSpan> spans;
    std::size_t expectedRuns = 0;
    for (const auto& row : data["rows"]) {
        spanner.spans(row["y"].get<double>(), spans);
        const auto& expected = row["spans"];
        // The vector is reused for each row, and the loop below indexes both lists with k, so the
        // sizes must agree first.
        ASSERT_EQ(spans.size(), expected.size()) << row["y"].get<double>();
        for (std::size_t k = 0; k < spans.size(); ++k) {
            EXPECT_NEAR(spans[k].startX, expected[k][0].get<double>(), 1e-9);
            EXPECT_NEAR(spans[k].endX, expected[k][1].get<double>(), 1e-9);
        }
        expectedRuns += spans.size();
    }

    // The row fill lays exactly those rows: each span (but a tiny one) is one stitch from end
    // to end (the stitch length exceeds every span), sewn once; the turns and travel between them are
    // stitches too, so the spans are found among all stitches.
    StitchBlock block;
    generateRowFill(rings, {0}, 0, false, 0, data["spacing"].get<double>(), 1000, 0, 0, 0, block);
    // A multiset keeps repeats, so a span sewn twice gives two matches and fails; a set would hide
    // it.
    std::multiset<std::tuple<long, long, long>> sewn; // y, left x, right x of every stitch
    const auto& records = block.stitches();
    // A stitch is a record and the one before it, hence the start at 1. Pairs at different heights
    // are turns or sloping travel and can't be a row span.
    for (std::size_t k = 1; k < records.size(); ++k)
        if (records[k].kind == Stitch::Kind::stitch && records[k - 1].movesNeedle() &&
            records[k].point.y == records[k - 1].point.y)
            sewn.emplace(records[k].point.y, std::min(records[k].point.x, records[k - 1].point.x),
                         std::max(records[k].point.x, records[k - 1].point.x));
    EXPECT_EQ(block.jumpCount(), 0);
    std::size_t found = 0;
    for (const auto& row : data["rows"])
        for (const auto& span : row["spans"]) {
            const std::tuple<long, long, long> key{std::lround(row["y"].get<double>() * 10),
                                                   std::lround(span[0].get<double>() * 10),
                                                   std::lround(span[1].get<double>() * 10)};
            // A span shorter than 0.3 mm would sew only one stitch too short to keep. A span
            // that starts a hair from where the one before it in its row ended is sewn on from
            // there (no stitch shorter than the shortest): its stitch may start a tenth away.
            const bool tiny = span[1].get<double>() - span[0].get<double>() < 0.3;
            std::size_t matches = 0;
            // The height must match exactly, while each end may be off by a tenth.
            for (const auto& [y, left, right] : sewn)
                matches += y == std::get<0>(key) && std::abs(left - std::get<1>(key)) <= 1 &&
                           std::abs(right - std::get<2>(key)) <= 1;
            EXPECT_EQ(matches, tiny ? 0u : 1u) << row["y"].get<double>() << " " << span[0].get<double>();
            ++found;
        }
    EXPECT_EQ(found, expectedRuns);
}

TEST(RowFill, DefaultSettingsStayNearTheOutline)
{
    // Default parameters: 45 degrees, tatami underlay, 0.15 mm compensation.
    FillObject fill;
    // Built directly and not with plainFill, which would replace the defaults this test is about.
    fill.outline = Polyline{{{0, 0}, {30, 0}, {15, 25}}, true};
    fill.holes = {Polyline{{{12, 5}, {18, 5}, {15, 10}}, true}};
    const auto block = generateFillStitches(fill);
    ASSERT_GT(block.stitchCount(), 100);
    // Compensation moves span ends at most a little outside the outline.
    EXPECT_GE(block.bounds().minX, -5);
    // The triangle spans 0 to 300 by 0 to 250 tenths, and each side is allowed 5 tenths more.
    EXPECT_LE(block.bounds().maxX, 305);
    EXPECT_GE(block.bounds().minY, -5);
    EXPECT_LE(block.bounds().maxY, 255);
}
