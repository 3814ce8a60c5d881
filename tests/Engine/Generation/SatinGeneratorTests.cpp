#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/SatinGenerator.h"
#include "Engine/Geometry/PathSimplification.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;
using namespace qm::generationtest;

namespace {

// A straight column along x from 0 to `length`, `width` wide (left rail at y = 0), with
// 1 mm row spacing, no pull compensation and no underlay.
SatinObject column(double length = 10, double width = 4)
{
    SatinObject satin;
    satin.base.colorIndex = 5;
    satin.rails = SatinRails(Polyline{{{0, 0}, {length, 0}}, false}, Polyline{{{0, width}, {length, width}}, false});
    satin.parameters = SatinParameters(1.0, 0.0, Underlay({}, 2.0, 0.3), CornerStyle::miter, 10.0);
    return satin;
}

SatinObject withUnderlay(std::set<UnderlayKind> kinds)
{
    SatinObject satin = column();
    satin.parameters.underlay.kinds = std::move(kinds);
    return satin;
}

using Points = std::vector<std::pair<int, int>>;

Points recordPoints(const StitchBlock& block, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    Points out;
    for (std::size_t i = from; i < block.stitches().size() && out.size() < count; ++i)
        out.emplace_back(block.stitches()[i].point.x, block.stitches()[i].point.y);
    return out;
}

std::vector<std::size_t> jumpIndices(const StitchBlock& block)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < block.stitches().size(); ++i)
        if (block.stitches()[i].kind == Stitch::Kind::jump)
            out.push_back(i);
    return out;
}

} // namespace

TEST(SatinGenerator, EvenCoverZigzagsFromTheLeftRail)
{
    const StitchBlock block = generateSatinStitches(column());
    EXPECT_EQ(block.colorIndex, 5);
    ASSERT_EQ(block.stitches().size(), 21u);
    EXPECT_TRUE(jumpIndices(block).empty());
    EXPECT_EQ(recordPoints(block, 0, 4), (Points{{0, 0}, {5, 40}, {10, 0}, {15, 40}}));
    EXPECT_EQ(recordPoints(block, 20), (Points{{100, 0}}));

    // An end spacing equal to the start spacing, and a blend at full coverage at both ends,
    // give the same even rows.
    SatinObject even = column();
    even.parameters.endDensity = 1.0;
    EXPECT_EQ(generateSatinStitches(even), block);
    SatinObject blend = column();
    blend.parameters.blendProfile = SatinBlendProfile{1, 1};
    EXPECT_EQ(generateSatinStitches(blend), block);
    // Half coverage: half as many rows over the same column.
    blend.parameters.blendProfile = SatinBlendProfile{0.5, 0.5};
    EXPECT_EQ(generateSatinStitches(blend).stitches().size(), 11u);
}

TEST(SatinGenerator, DensityGradientWidensRowsTowardsTheEnd)
{
    SatinObject satin = column(100);
    satin.parameters.endDensity = 2.0;
    const StitchBlock block = generateSatinStitches(satin);
    const auto& records = block.stitches();
    // Spacing grows from 1 mm to 2 mm: about 200·ln 2 ≈ 139 half-rows.
    EXPECT_GE(records.size(), 139u);
    EXPECT_LE(records.size(), 142u);
    EXPECT_EQ(records.front().point, (Point{0, 0}));
    EXPECT_EQ(records.back().point.x, 1000);
    EXPECT_EQ(records[1].point.x, 5);
    int previousStep = 0;
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        const int step = records[i].point.x - records[i - 1].point.x;
        EXPECT_GE(step, previousStep - 1) << i;
        EXPECT_LE(step, 11) << i;
        previousStep = step;
    }
    EXPECT_GE(records[records.size() - 2].point.x - records[records.size() - 3].point.x, 9);
}

TEST(SatinGenerator, UnderlayPassesInFixedOrderEachAfterAJump)
{
    const struct {
        UnderlayKind kind;
        std::size_t records;
    } passes[] = {
        {UnderlayKind::centerRun, 5},  // 9.4 mm at 2.5 mm along the middle
        {UnderlayKind::edgeRun, 11},   // up the left inset edge, across, back down the right
        {UnderlayKind::zigzag, 11},    // 1 mm half-spacing, stitches shorter than the 10 mm limit
        {UnderlayKind::tatami, 21},    // the same rows split at 3 mm
    };
    // The column's returns are up to 10.6 mm: asked to jump them (a limit above their
    // length), every pass after the first begins with a jump. A zigzag pass begun where the
    // one before ended, at the column's far end, is sewn from there back to its start (the
    // tatami after the zigzag here, its rows the zigzag's in reverse).
    constexpr double kJumpAll = 1000;
    std::vector<Stitch> expected;
    for (const auto& pass : passes) {
        const StitchBlock alone = generateSatinStitches(withUnderlay({pass.kind}), false);
        EXPECT_EQ(alone.stitches().size(), pass.records) << enumText(pass.kind);
        EXPECT_TRUE(jumpIndices(alone).empty());
        std::vector<Stitch> records = alone.stitches();
        if (pass.kind == UnderlayKind::tatami)
            std::reverse(records.begin(), records.end());
        if (!expected.empty())
            expected.push_back(Stitch::jumpTo(records.front().point));
        expected.insert(expected.end(), records.begin(), records.end());
    }
    const SatinObject every =
        withUnderlay({UnderlayKind::tatami, UnderlayKind::zigzag, UnderlayKind::edgeRun, UnderlayKind::centerRun});
    EXPECT_EQ(generateSatinStitches(every, false, kJumpAll).stitches(), expected);
    // By default no return is sewn: the 9.7 mm one after the centre run, the short one across
    // the column's start after the edge run and the tatami's start where the zigzag ended
    // stay jumps.
    EXPECT_EQ(jumpIndices(generateSatinStitches(every, false)).size(), 3u);

    // The centre run stops the underlay's inset short of each end.
    EXPECT_EQ(recordPoints(generateSatinStitches(withUnderlay({UnderlayKind::centerRun}), false)),
              (Points{{3, 20}, {25, 20}, {50, 20}, {75, 20}, {97, 20}}));
    EXPECT_EQ(recordPoints(generateSatinStitches(withUnderlay({UnderlayKind::edgeRun}), false)),
              (Points{{0, 3}, {25, 3}, {50, 3}, {75, 3}, {100, 3}, {100, 20}, {100, 37}, {75, 37}, {50, 37}, {25, 37},
                      {0, 37}}));
    EXPECT_EQ(recordPoints(generateSatinStitches(withUnderlay({UnderlayKind::zigzag}), false), 0, 3),
              (Points{{0, 3}, {10, 37}, {20, 3}}));

    // The cover follows the underlay after a jump; no underlay and no cover is an empty block.
    const StitchBlock withCover = generateSatinStitches(withUnderlay({UnderlayKind::centerRun}), true, kJumpAll);
    EXPECT_EQ(jumpIndices(withCover), (std::vector<std::size_t>{5}));
    EXPECT_EQ(withCover.stitches()[5].point, (Point{0, 0}));
    const StitchBlock none = generateSatinStitches(column(), false);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.colorIndex, 5);
}

// A pass's return to the column's start longer than the quality check's jump limit is sewn
// back along the centre line, under the cover to come, with no jump record: on a long
// column that jump was the whole column, loose thread inside the satin that the check
// reports and that machines reading jumps in a row as a trim cut untied. Short returns
// stay jumps; a caller may ask for sewn returns from a shorter length.
TEST(SatinGenerator, LongReturnsAreSewnBackUnderTheColumn)
{
    const struct {
        double length, width;
        std::optional<double> limit;
        std::size_t jumps;
    } cases[] = {
        {40, 4, std::nullopt, 0}, // the return 40 mm: sewn
        {8, 4, std::nullopt, 1},  // an 8 mm return stays a jump
        {8, 4, 2.0, 0},           // lettering's limit: sewn
        {1.5, 2, 2.0, 1},         // shorter than that: a jump
    };
    for (const auto& c : cases) {
        SatinObject satin = column(c.length, c.width);
        satin.parameters.underlay.kinds = {UnderlayKind::zigzag};
        const StitchBlock block = c.limit ? generateSatinStitches(satin, true, *c.limit) : generateSatinStitches(satin);
        const std::string where = std::to_string(c.length) + " mm column";
        EXPECT_EQ(jumpIndices(block).size(), c.jumps) << where;
        const auto& r = block.stitches();
        // No jump or stitch longer than the limit (the zigzag's own stitches are 4 mm
        // across), and the stitches back towards the start run along the middle.
        std::size_t back = 0;
        for (std::size_t i = 1; i < r.size(); ++i) {
            const double d = r[i].point.distance(r[i - 1].point) / 10;
            EXPECT_LE(d, std::max(4.2, c.limit.value_or(10.0))) << where << " record " << i;
            if (r[i].kind == Stitch::Kind::stitch && r[i].point.x < r[i - 1].point.x - 5) {
                ++back;
                EXPECT_EQ(r[i].point.y, int(c.width * 5)) << where << " record " << i;
            }
        }
        if (c.jumps == 0) {
            EXPECT_GE(back, 1u) << where;
        }
        // The passes themselves are unchanged: the cover still ends at the column's end.
        EXPECT_EQ(r.back().point.x, int(c.length * 10)) << where;
    }
}

// Centre run and zigzag go up the column and back, as a digitizer lays them, and the cover
// follows from the start: no pass runs back along the column first. The centre run stops the
// underlay's inset short of each end, so that two columns butted end to end (a stem and the
// head cut square above it) no longer pile their underlay at the joint: it piled 11 layers
// in Noto Serif's "i" at 25 mm, where each column's centre run and the returns after its
// passes all met the joint's middle.
TEST(SatinGenerator, UnderlayGoesUpAndBackAndStopsShortOfTheEnds)
{
    SatinObject satin = withUnderlay({UnderlayKind::centerRun, UnderlayKind::zigzag});
    const StitchBlock block = generateSatinStitches(satin, true, 2.0);
    const auto& r = block.stitches();
    ASSERT_FALSE(r.empty());
    // Centre run from 0.3 mm in to 0.3 mm short of the end, then the zigzag from the end.
    EXPECT_EQ(recordPoints(block, 0, 6), (Points{{3, 20}, {25, 20}, {50, 20}, {75, 20}, {97, 20}, {100, 3}}));
    // The zigzag ends at the start, where the cover begins, and the cover ends at the end.
    std::size_t backwards = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
        backwards += r[i].point.x < r[i - 1].point.x - 5 && r[i].point.y == 20;
    EXPECT_EQ(backwards, 0u);
    EXPECT_EQ(r.back().point.x, 100);

    // Two columns butted end to end: the stitches through the joint's middle are the covers'
    // rows and the zigzags' end rows, not every pass of both columns.
    SatinObject next = satin;
    next.rails = SatinRails(Polyline{{{10, 0}, {20, 0}}, false}, Polyline{{{10, 4}, {20, 4}}, false});
    int through = 0;
    for (const auto& column : {satin, next}) {
        const StitchBlock sewn = generateSatinStitches(column, true, 2.0);
        const auto& records = sewn.stitches();
        for (std::size_t i = 1; i < records.size(); ++i) {
            const FPoint a{records[i - 1].point.x / 10.0, records[i - 1].point.y / 10.0};
            const FPoint b{records[i].point.x / 10.0, records[i].point.y / 10.0};
            if (distanceToSegment(FPoint{10, 2}, a, b) <= 0.1)
                ++through;
        }
    }
    EXPECT_LE(through, 4);
}

// A return shorter than the limit still is not jumped where its straight line would leave the
// column: beside a bent column the chord crosses bare fabric, a loose thread in plain sight.
// Along a straight column the chord lies under the cover and stays a jump.
TEST(SatinGenerator, ReturnsThatWouldShowBesideABentColumnAreSewnUnderIt)
{
    const struct {
        const char* name;
        SatinRails rails;
        std::size_t jumps;
    } cases[] = {
        {"straight, 8 mm", SatinRails(Polyline{{{0, 0}, {8, 0}}, false}, Polyline{{{0, 2}, {8, 2}}, false}), 1},
        // An L of 6 mm legs: the 7.8 mm chord back to the start cuts across the inside corner.
        {"bent, 7.8 mm chord outside",
         SatinRails(Polyline{{{0, 0}, {6, 0}, {6, 6}}, false}, Polyline{{{0, 2}, {4, 2}, {4, 6}}, false}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject satin = withUnderlay({UnderlayKind::centerRun});
        satin.rails = c.rails;
        const StitchBlock block = generateSatinStitches(satin);
        EXPECT_EQ(jumpIndices(block).size(), c.jumps);
        // Nothing is left as a stitch longer than the return's own steps either.
        const auto& r = block.stitches();
        for (std::size_t i = 1; i < r.size(); ++i)
            if (r[i].kind == Stitch::Kind::stitch) {
                EXPECT_LE(r[i].point.distance(r[i - 1].point) / 10, 3.5) << "record " << i;
            }
    }
}

// No stitch of a column is shorter than 0.2 mm, where the thread piles up in one hole: a
// penetration that would land nearer the one before is merged into its neighbour, and the
// pass still ends where it did. They came at a column's point sewn at close rows, on a nub
// shorter than the centre run's stitch, and at the last step of a zigzag underlay whose
// inset rows close up on a narrow hooked serif (a serif font's "t" at 5 mm); a split that
// would leave a piece that short is not made.
TEST(SatinGenerator, NoStitchShorterThanTheMachineSewsCleanly)
{
    using enum UnderlayKind;
    const struct {
        const char* name;
        SatinRails rails;
        double density, pull;
        std::set<UnderlayKind> underlay;
        Point last;
        std::vector<double> splits = {};
    } cases[] = {
        {"a point at 0.2 mm rows", SatinRails(Polyline{{{0, 0}, {3, 1}}, false}, Polyline{{{0, 2}, {3, 1}}, false}),
         0.2, 0, {}, Point{30, 10}},
        {"a 0.12 mm nub", SatinRails(Polyline{{{0, 0}, {0.12, 0}}, false}, Polyline{{{0, 1}, {0.12, 1}}, false}), 1, 0,
         {centerRun}, Point{1, 10}},
        {"a hooked serif",
         SatinRails(Polyline{{{36.762, -3.876}, {37.862, -3.883}, {37.541, -3.741}, {37.429, -3.444}}, false},
                    Polyline{{{36.768, -2.975}, {37.876, -2.981}, {38.218, -3.145}, {38.331, -3.444}}, false}),
         0.4, 0.2, {centerRun, zigzag}, Point{385, -34}},
        // Split in half, down to 0.3 mm wide: the narrow end's stitches are not split.
        {"a split column narrowing", SatinRails(Polyline{{{0, 0}, {4, 0.85}}, false}, Polyline{{{0, 2}, {4, 1.15}}, false}),
         1, 0, {}, Point{40, 12}, {0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject satin = withUnderlay(c.underlay);
        satin.rails = c.rails;
        satin.parameters.density = c.density;
        satin.parameters.pullCompensation = c.pull;
        if (!c.splits.empty())
            satin.parameters.splitFractions = c.splits;
        const StitchBlock block = generateSatinStitches(satin);
        const auto& r = block.stitches();
        ASSERT_FALSE(r.empty());
        for (std::size_t i = 1; i < r.size(); ++i)
            if (r[i].kind == Stitch::Kind::stitch && r[i - 1].kind == Stitch::Kind::stitch &&
                r[i].point != r[i - 1].point) {
                EXPECT_GE(r[i].point.distance(r[i - 1].point), 2.0) << "record " << i;
            }
        EXPECT_EQ(r.back().point, c.last);
    }
    // A split 0.12 mm from a rail is not made, rather than the rail's penetration left out:
    // the column sews as if unsplit.
    SatinObject split = column(10, 3);
    split.parameters.splitFractions = std::vector<double>{0.96};
    EXPECT_EQ(recordPoints(generateSatinStitches(split)), recordPoints(generateSatinStitches(column(10, 3))));
}

TEST(SatinGenerator, UnderlayOverridesAndRailMatching)
{
    // An override replaces spacing, inset and stitch length of its pass together.
    SatinObject satin = withUnderlay({UnderlayKind::zigzag});
    satin.parameters.underlay.overrides = {UnderlayOverride{UnderlayKind::zigzag, 4.0, 0.0, 1.0}};
    EXPECT_EQ(recordPoints(generateSatinStitches(satin, false), 0, 6),
              (Points{{0, 0}, {4, 8}, {8, 16}, {12, 24}, {16, 32}, {20, 40}}));

    // Rails of different lengths are matched by fraction: halfway along the centre run lies
    // between the two rail midpoints.
    SatinObject uneven = withUnderlay({UnderlayKind::centerRun});
    uneven.rails.right = Polyline{{{0, 4}, {20, 4}}, false};
    const StitchBlock run = generateSatinStitches(uneven, false);
    ASSERT_EQ(run.stitches().size(), 7u);
    EXPECT_EQ(run.stitches()[3].point, (Point{75, 20}));

    // A wide inset never crosses the middle of the row.
    SatinObject inset = withUnderlay({UnderlayKind::zigzag});
    inset.parameters.underlay.inset = 5;
    const StitchBlock middle = generateSatinStitches(inset, false);
    for (const auto& s : middle.stitches())
        EXPECT_EQ(s.point.y, 20);
}

TEST(SatinGenerator, RailCornerTreatment)
{
    const std::vector<FPoint> corner{{0, 0}, {8, 0}, {8, 4}};
    EXPECT_EQ(treatSatinRailCorners(corner, false, CornerStyle::miter), (Polyline{corner, false}));
    EXPECT_EQ(treatSatinRailCorners(corner, true, CornerStyle::miter), (Polyline{corner, true}));
    EXPECT_EQ(treatSatinRailCorners({{0, 0}, {8, 0}}, true, CornerStyle::capped), (Polyline{{{0, 0}, {8, 0}}, true}));
    EXPECT_EQ(treatSatinRailCorners(corner, true, CornerStyle::capped),
              (Polyline{{{0, 0}, {7, 0}, {8, 1}, {8, 4}}, false}));
    EXPECT_EQ(treatSatinRailCorners({{0, 0}, {8, 0}, {8, 0}, {8, 4}}, false, CornerStyle::capped),
              (Polyline{{{0, 0}, {8, 0}, {8, 0}, {8, 4}}, false}));
    const Polyline rounded = treatSatinRailCorners(corner, false, CornerStyle::rounded);
    ASSERT_EQ(rounded.points.size(), 11u);
    EXPECT_EQ(rounded.points[1], (FPoint{7, 0}));
    EXPECT_EQ(rounded.points[5], (FPoint{7.75, 0.25}));
    EXPECT_EQ(rounded.points[9], (FPoint{8, 1}));

    // The generator sews along the treated rails.
    SatinObject bent = withUnderlay({UnderlayKind::centerRun});
    bent.rails = SatinRails(Polyline{{{0, 0}, {8, 0}, {8, 8}}, false}, Polyline{{{0, 0.5}, {7.5, 0.5}, {7.5, 8}}, false});
    const StitchBlock mitred = generateSatinStitches(bent, false);
    bent.parameters.corner = CornerStyle::capped;
    EXPECT_NE(generateSatinStitches(bent, false), mitred);
}

TEST(SatinGenerator, PullAndEndpointCompensation)
{
    const struct {
        const char* name;
        double pull;
        std::optional<double> percent;
        Points firstTwo;
    } pulls[] = {
        {"none", 0, std::nullopt, {{0, 0}, {5, 40}}},
        {"fixed per side", 0.2, std::nullopt, {{0, -2}, {5, 42}}},
        {"100 percent doubles the width", 0, 100.0, {{0, -20}, {5, 60}}},
        {"negative zero percent", 0, -0.0, {{0, 0}, {5, 40}}},
        {"both", 0.5, 50.0, {{0, -15}, {5, 55}}},
    };
    for (const auto& c : pulls) {
        SatinObject satin = column();
        satin.parameters.pullCompensation = c.pull;
        satin.parameters.pullCompensationPercent = c.percent;
        EXPECT_EQ(recordPoints(generateSatinStitches(satin), 0, 2), c.firstTwo) << c.name;
    }

    // Endpoint compensation lengthens the cover only; the underlay keeps the rails.
    SatinObject satin = withUnderlay({UnderlayKind::centerRun});
    satin.parameters.startCompensationMM = 2;
    satin.parameters.endCompensationMM = -1;
    // (Returns jumped, as asked by a limit above their length.)
    const StitchBlock block = generateSatinStitches(satin, true, 1000);
    EXPECT_EQ(block.stitches().front().point, (Point{3, 20}));
    EXPECT_EQ(block.stitches()[4].point, (Point{97, 20}));
    EXPECT_EQ(block.stitches()[5], Stitch::jumpTo(Point{-20, 0}));
    EXPECT_EQ(block.stitches().back().point.x, 90);
    satin.parameters.startCompensationMM = 100;
    satin.parameters.endCompensationMM = 0;
    EXPECT_EQ(generateSatinStitches(satin, true, 1000).stitches()[5], Stitch::jumpTo(Point{-1000, 0}));
}

TEST(SatinGenerator, LongCoverStitchesAndFixedSplits)
{
    SatinObject wide = column(10, 10);
    wide.parameters.maxColumnWidth = 7;
    const StitchBlock divided = generateSatinStitches(wide);
    ASSERT_EQ(divided.stitches().size(), 41u);
    EXPECT_EQ(recordPoints(divided, 0, 3), (Points{{0, 0}, {3, 50}, {5, 100}}));

    SatinObject half = column();
    half.parameters.splitFractions = std::vector<double>{0.5};
    const StitchBlock halves = generateSatinStitches(half);
    ASSERT_EQ(halves.stitches().size(), 41u);
    EXPECT_EQ(recordPoints(halves, 0, 5), (Points{{0, 0}, {3, 20}, {5, 40}, {8, 20}, {10, 0}}));

    // Right-to-left stitches are split at the same distances from the left rail.
    SatinObject quarters = column();
    quarters.parameters.splitFractions = std::vector<double>{0.25, 0.75};
    const StitchBlock q = generateSatinStitches(quarters);
    std::vector<int> ys;
    for (std::size_t i = 0; i < 7; ++i)
        ys.push_back(q.stitches()[i].point.y);
    EXPECT_EQ(ys, (std::vector<int>{0, 10, 30, 40, 30, 10, 0}));
}

TEST(SatinGenerator, SeamSplits)
{
    // A seam through the ends of two cover stitches splits nothing; one through the middle
    // of a stitch adds one needle point there.
    SatinObject atEnds = column();
    atEnds.parameters.splitPaths = std::vector<Polyline>{Polyline{{{5, -1}, {5, 5}}, false}};
    EXPECT_EQ(generateSatinStitches(atEnds), generateSatinStitches(column()));
    SatinObject through = column();
    through.parameters.splitPaths = std::vector<Polyline>{Polyline{{{5.25, -1}, {5.25, 5}}, false}};
    const StitchBlock split = generateSatinStitches(through);
    ASSERT_EQ(split.stitches().size(), 22u);
    EXPECT_EQ(split.stitches()[10].point, (Point{50, 0}));
    EXPECT_EQ(split.stitches()[11].point, (Point{53, 20}));
    EXPECT_EQ(split.stitches()[12].point, (Point{55, 40}));

    const FPoint a{0, 0};
    const FPoint b{0, 4};
    auto seam = [](FPoint p, FPoint q) { return SatinSeamSegment{p, q}; };
    const struct {
        const char* name;
        std::vector<SatinSeamSegment> seams;
        std::vector<double> fixed;
        std::vector<double> expected;
    } cases[] = {
        {"fixed only", {}, {0.25, 0.75}, {0.25, 0.75}},
        {"crossing", {seam({-1, 2}, {1, 2})}, {}, {0.5}},
        {"touching the start", {seam({-1, 0}, {1, 0})}, {}, {}},
        {"touching the end", {seam({-1, 4}, {1, 4})}, {}, {}},
        {"parallel", {seam({1, 0}, {1, 4})}, {}, {}},
        {"seam ending on the stitch", {seam({-1, 2}, {0, 2})}, {}, {0.5}},
        {"seam ending short of the stitch", {seam({-1, 2}, {-0.1, 2})}, {}, {}},
        {"same place as a fixed split", {seam({-1, 2}, {1, 2})}, {0.5}, {0.5}},
        {"sorted with the fixed splits", {seam({-1, 3.5}, {1, 3.5}), seam({-1, 1}, {1, 1})}, {0.5}, {0.25, 0.5, 0.875}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(satinSplitParameters(c.seams, c.fixed, a, b), c.expected) << c.name;

    EXPECT_EQ(prepareSatinSplitPaths({Polyline{{{0, 0}, {1, 0}, {1, 0}, {2, 0}}, false}, Polyline{{{5, 5}, {6, 6}}, false}}),
              (std::vector<SatinSeamSegment>{seam({0, 0}, {1, 0}), seam({1, 0}, {2, 0}), seam({5, 5}, {6, 6})}));
    EXPECT_TRUE(prepareSatinSplitPaths({}).empty());
    std::vector<Polyline> eight(8, Polyline{std::vector<FPoint>(64, FPoint{1, 1}), false});
    EXPECT_TRUE(prepareSatinSplitPaths(eight).empty());
}

TEST(SatinGenerator, ParameterChecksInOrder)
{
    const std::string paths = "Use up to eight satin split paths with at most 512 points in total.";
    const std::string openPaths = "Satin split paths must be open paths with at least two points.";
    const std::string positions = "Use up to eight increasing satin split positions strictly between 0 and 100 percent.";
    const std::string percent = "Satin pull compensation percentage must be 0–100";
    const std::string endpoint = "Satin endpoint compensation must be within ±100 mm";
    const std::string geometry = "Non-finite or out-of-range geometry";
    using Edit = std::function<void(SatinObject&)>;
    const struct {
        const char* name;
        Edit edit;
        std::string message;
    } cases[] = {
        {"duplicate overrides before everything",
         [](SatinObject& s) {
             s.parameters.underlay.overrides = {UnderlayOverride{UnderlayKind::zigzag, 1, 0, 1},
                                                UnderlayOverride{UnderlayKind::zigzag, 1, 0, 1}};
             s.parameters.density = 0;
         },
         "Underlay overrides must have unique types, positive spacing/length and nonnegative inset"},
        {"nine split paths", [](SatinObject& s) { s.parameters.splitPaths = std::vector<Polyline>(9, Polyline{{{0, 0}, {1, 1}}, false}); }, paths},
        {"513 split points",
         [](SatinObject& s) {
             s.parameters.splitPaths = std::vector<Polyline>{Polyline{std::vector<FPoint>(257, FPoint{1, 1}), false},
                                                             Polyline{std::vector<FPoint>(256, FPoint{1, 1}), false}};
         },
         paths},
        {"closed split path", [](SatinObject& s) { s.parameters.splitPaths = std::vector<Polyline>{Polyline{{{0, 0}, {1, 1}}, true}}; }, openPaths},
        {"one-point split path", [](SatinObject& s) { s.parameters.splitPaths = std::vector<Polyline>{Polyline{{{0, 0}}, false}}; }, openPaths},
        {"split path not finite", [](SatinObject& s) { s.parameters.splitPaths = std::vector<Polyline>{Polyline{{{0, 0}, {kNaN, 1}}, false}}; }, geometry},
        {"split paths before split fractions",
         [](SatinObject& s) {
             s.parameters.splitPaths = std::vector<Polyline>{Polyline{{{0, 0}}, false}};
             s.parameters.splitFractions = std::vector<double>{2};
         },
         openPaths},
        {"nine fractions", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{.1, .2, .3, .4, .5, .6, .7, .8, .9}; }, positions},
        {"repeated fraction", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{0.3, 0.3}; }, positions},
        {"decreasing", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{0.5, 0.4}; }, positions},
        {"zero", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{0}; }, positions},
        {"one", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{1}; }, positions},
        {"fraction not a number", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{kNaN}; }, positions},
        {"eight fractions accepted", [](SatinObject& s) { s.parameters.splitFractions = std::vector<double>{.1, .2, .3, .4, .5, .6, .7, .8}; }, ""},
        {"density", [](SatinObject& s) { s.parameters.density = 0; }, "Satin parameters"},
        {"density infinite", [](SatinObject& s) { s.parameters.density = kInf; }, "Satin parameters"},
        {"pull", [](SatinObject& s) { s.parameters.pullCompensation = -0.1; }, "Satin parameters"},
        {"pull not a number", [](SatinObject& s) { s.parameters.pullCompensation = kNaN; }, "Satin parameters"},
        {"max width", [](SatinObject& s) { s.parameters.maxColumnWidth = 0; }, "Satin parameters"},
        {"underlay inset", [](SatinObject& s) { s.parameters.underlay.inset = -1; }, "Satin parameters"},
        {"underlay density", [](SatinObject& s) { s.parameters.underlay.density = 0; }, "Satin parameters"},
        {"percent above 100", [](SatinObject& s) { s.parameters.pullCompensationPercent = 100.5; }, percent},
        {"percent negative", [](SatinObject& s) { s.parameters.pullCompensationPercent = -1; }, percent},
        {"percent not a number", [](SatinObject& s) { s.parameters.pullCompensationPercent = kNaN; }, percent},
        {"end density zero", [](SatinObject& s) { s.parameters.endDensity = 0; }, "Satin end density"},
        {"end density infinite", [](SatinObject& s) { s.parameters.endDensity = kInf; }, "Satin end density"},
        {"blend weights", [](SatinObject& s) { s.parameters.blendProfile = SatinBlendProfile{0, 0}; },
         "Use satin blend weights from 0 to 100 percent with some coverage along the column."},
        {"blend with gradient",
         [](SatinObject& s) {
             s.parameters.blendProfile = SatinBlendProfile{1, 0.5};
             s.parameters.endDensity = 1;
         },
         "A satin blend uses its coverage profile; turn off the separate density gradient."},
        {"rail not finite", [](SatinObject& s) { s.rails.right.points[1].y = kNaN; }, geometry},
        {"rail out of range", [](SatinObject& s) { s.rails.left.points[1].x = 3e8; }, geometry},
        {"one-point rail", [](SatinObject& s) { s.rails.left.points.pop_back(); }, "A rail needs at least two points"},
        {"zero-length rail", [](SatinObject& s) { s.rails.right.points[1] = s.rails.right.points[0]; }, "A rail must have nonzero length"},
        {"start compensation 100.1", [](SatinObject& s) { s.parameters.startCompensationMM = 100.1; }, endpoint},
        {"end compensation not a number", [](SatinObject& s) { s.parameters.endCompensationMM = kNaN; }, endpoint},
        {"trimmed away",
         [](SatinObject& s) {
             s.parameters.startCompensationMM = -6;
             s.parameters.endCompensationMM = -6;
         },
         "Endpoint trimming would remove the whole path"},
        {"compensating a closed rail",
         [](SatinObject& s) {
             s.rails.left.closed = true;
             s.parameters.startCompensationMM = 1;
         },
         "Endpoint compensation requires an open path and amounts within ±100 mm"},
        {"cover spacing too fine", [](SatinObject& s) { s.parameters.density = 1e-6; }, "Spacing would exceed the generation limit"},
        {"gradient end spacing too fine", [](SatinObject& s) { s.parameters.endDensity = 1e-6; }, "Spacing would exceed the generation limit"},
        {"underlay spacing too fine",
         [](SatinObject& s) {
             s.parameters.underlay.kinds = {UnderlayKind::zigzag};
             s.parameters.underlay.density = 1e-6;
         },
         "Spacing would exceed the generation limit"},
    };
    for (const auto& c : cases) {
        SatinObject satin = column();
        c.edit(satin);
        EXPECT_EQ(failureText([&] { generateSatinStitches(satin); }), c.message) << c.name;
    }

    // The cover checks do not apply when only the underlay is asked for.
    SatinObject fine = withUnderlay({UnderlayKind::centerRun});
    fine.parameters.density = 1e-6;
    EXPECT_EQ(generateSatinStitches(fine, false).stitches().size(), 5u);
}

TEST(SatinGenerator, WorkAndRecordLimits)
{
    // 250,001 cover points with eight fixed splits would need 2,250,000 records.
    SatinObject fractions = column(1000);
    fractions.parameters.density = 0.008;
    fractions.parameters.splitFractions = std::vector<double>{.1, .2, .3, .4, .5, .6, .7, .8};
    EXPECT_EQ(failureText([&] { generateSatinStitches(fractions); }), "Satin splits exceed the stitch record limit.");

    // 511 seam segments against 10,001 cover points exceed the intersection budget.
    SatinObject seams = column(100);
    seams.parameters.density = 0.02;
    std::vector<FPoint> seamPoints;
    for (int i = 0; i < 512; ++i)
        seamPoints.push_back(FPoint{static_cast<double>(i), 50.0 + (i % 2)});
    seams.parameters.splitPaths = std::vector<Polyline>{Polyline{seamPoints, false}};
    EXPECT_EQ(failureText([&] { generateSatinStitches(seams); }),
              "Simplify the satin split paths or increase row spacing; the seam intersection work limit was exceeded.");
    seams.parameters.density = 0.0205;  // 9,757 cover points
    EXPECT_EQ(failureText([&] { generateSatinStitches(seams); }), "");

    // Eight seams and eight fixed splits cross each of 150,001 cover stitches.
    SatinObject crossed = column(1500);
    crossed.parameters.density = 0.02;
    crossed.parameters.splitFractions = std::vector<double>{.1, .2, .3, .4, .5, .6, .7, .8};
    std::vector<Polyline> lines;
    for (int j = 0; j < 8; ++j)
        lines.push_back(Polyline{{{-1, 0.2 + 0.4 * j}, {1501, 0.2 + 0.4 * j}}, false});
    crossed.parameters.splitPaths = lines;
    EXPECT_EQ(failureText([&] { generateSatinStitches(crossed); }), "Satin split paths exceed the stitch record limit.");

    // An edge run of 3,000,002 points is refused before it is laid out.
    SatinObject edge = withUnderlay({UnderlayKind::edgeRun});
    edge.parameters.underlay.overrides = {UnderlayOverride{UnderlayKind::edgeRun, 1, 0.3, 10.0 / 1500000}};
    EXPECT_EQ(failureText([&] { generateSatinStitches(edge, false); }), "Too many generated stitches");

    // Cover stitches divided into hundreds of pieces each overflow the block.
    SatinObject pieces = column(2500);
    pieces.parameters.maxColumnWidth = 0.01;
    EXPECT_EQ(failureText([&] { generateSatinStitches(pieces); }), "Too many generated stitches");
}

TEST(SatinGenerator, StopsWhenCancelled)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(generateSatinStitches(column()), CancellationError);
}
