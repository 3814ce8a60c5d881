#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Model/SatinObject.h"

namespace qm {
namespace {

// A stem `width` wide from y = 0 up to y = −height, its rails as the built-in satin font draws
// them: both start on the top `off` beside its middle, part along the top to its corners, run
// down the sides and meet again on the foot, so that the column reaches the ink box.
SatinObject squareEndedStem(double width, double height, double off)
{
    const double half = width / 2;
    SatinRails rails(Polyline{{{off, -height}, {half, -height}, {half, 0}, {off, 0}}, false},
                     Polyline{{{off, -height}, {-half, -height}, {-half, 0}, {off, 0}}, false});
    return SatinObject(ObjectBase(), std::move(rails), SatinParameters());
}

// A stem a little narrower than lettering sews (the satin Sans's at 5 mm, 0.80 mm wide) is
// widened to the narrowest lettering sews all along, its ends still on the top and the foot.
// Its rows were set across a centre line taken from neighbouring middles that all lay on the
// square end, so that the end rows turned along the stroke: the column came out 0.3 mm at its
// narrowest, higher and lower than drawn, and was sewn as a run.
TEST(SatinWidth, WidenedSquareEndsKeepTheirRowsAcrossTheStroke)
{
    struct Case {
        const char* name;
        double width, height, off;
    } cases[] = {
        // The satin Sans's "I" at 5 mm: its rails start 0.03 mm left of the middle.
        {"a stem 0.80 mm wide, 5 mm tall", 0.80, 5, -0.031},
        {"a stem 0.60 mm wide, 5 mm tall", 0.60, 5, -0.05},
        {"a stem 0.80 mm wide, 2.5 mm tall, rails starting on the middle", 0.80, 2.5, 0},
        {"a stem 0.70 mm wide, 5 mm tall", 0.70, 5, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject stem = squareEndedStem(c.width, c.height, c.off);
        ASSERT_TRUE(widenNarrowSatin(stem, kNarrowestLetteringSatinMM));
        const auto narrowest = satinNarrowestWidthMM(stem);
        ASSERT_TRUE(narrowest);
        EXPECT_GE(*narrowest, kNarrowestLetteringSatinMM - 0.02);
        double top = std::numeric_limits<double>::infinity(), foot = -top;
        for (const auto* rail : {&stem.rails.left, &stem.rails.right})
            for (const FPoint& p : rail->points) {
                top = std::min(top, p.y);
                foot = std::max(foot, p.y);
            }
        EXPECT_NEAR(top, -c.height, 0.05);
        EXPECT_NEAR(foot, 0, 0.05);
    }
}

// A hairline leaving a stem at a small size: a column rising to the right at 30°, its end
// cut upright along the stem's edge, `endWidth` across there (0: its rails start together at
// a point), growing to 1 mm wide within 0.8 mm and running on to 4 mm.
SatinObject hairlineLeavingAStem(double endWidth)
{
    const FPoint along{std::cos(std::numbers::pi / 6), -std::sin(std::numbers::pi / 6)};
    const FPoint across{-along.y, along.x};
    std::vector<FPoint> left{{0, -endWidth / 2}}, right{{0, endWidth / 2}};
    for (double s = 0.25; s <= 4.0 + 1e-9; s += 0.25) {
        const double w = endWidth + (1.0 - endWidth) * std::min(s / 0.8, 1.0);
        left.push_back({s * along.x - across.x * w / 2, s * along.y - across.y * w / 2});
        right.push_back({s * along.x + across.x * w / 2, s * along.y + across.y * w / 2});
    }
    return SatinObject(ObjectBase(), SatinRails(Polyline{left, false}, Polyline{right, false}), SatinParameters());
}

// Barlow's "m" at 10 mm: the first arch where it leaves its stem, 0.71 mm wide there and cut
// aslant along the stem; set across the centre line, the rows by that end crossed.
SatinObject barlowArchLeavingItsStem()
{
    const std::vector<FPoint> left{{2.042, -6.549}, {2.086, -6.572}, {2.238, -6.752}, {2.411, -6.907}, {2.603, -7.038},
                                   {2.814, -7.143}, {3.039, -7.224}, {3.272, -7.282}, {3.511, -7.317}, {3.757, -7.328},
                                   {4.062, -7.311}, {4.346, -7.257}, {4.612, -7.168}, {4.857, -7.043}, {5.078, -6.886},
                                   {5.272, -6.700}, {5.436, -6.486}, {5.572, -6.243}, {5.604, -6.207}, {5.643, -6.243},
                                   {5.675, -6.296}, {6.083, -5.838}, {6.031, -5.766}, {5.911, -5.493}, {5.838, -5.180},
                                   {5.817, -4.867}};
    const std::vector<FPoint> right{{2.324, -5.895}, {2.400, -6.000}, {2.609, -6.194}, {2.850, -6.332}, {3.123, -6.415},
                                    {3.428, -6.443}, {3.720, -6.415}, {3.982, -6.332}, {4.213, -6.194}, {4.414, -6.000},
                                    {4.583, -5.759}, {4.704, -5.478}, {4.776, -5.159}, {4.796, -4.867}};
    return SatinObject(ObjectBase(), SatinRails(Polyline{left, false}, Polyline{right, false}), SatinParameters());
}

// An end only narrower than lettering sews, not pointed, where a hairline meets the next
// column of its stroke, is widened with the rest of the column and still reaches the column
// it meets; a pointed end is still left off, as widened it would stick out of the letter. The
// narrow end was left off as far as the column grew to the narrowest satin: Barlow's "n" arch
// stopped 0.7 mm short of its stem at 10 mm.
TEST(SatinWidth, NarrowEndsThatAreNotPointedAreWidenedNotLeftOff)
{
    struct Case {
        const char* name;
        SatinObject column;
        bool reachesTheEnd;
    } cases[] = {
        {"an end 0.60 mm wide", hairlineLeavingAStem(0.60), true},
        {"an end 0.45 mm wide", hairlineLeavingAStem(0.45), true},
        {"Barlow's m arch at 10 mm", barlowArchLeavingItsStem(), true},
        {"a pointed end", hairlineLeavingAStem(0.0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject column = c.column;
        ASSERT_TRUE(widenNarrowSatin(column, kNarrowestLetteringSatinMM));
        const auto narrowest = satinNarrowestWidthMM(column);
        ASSERT_TRUE(narrowest);
        EXPECT_GE(*narrowest, kNarrowestLetteringSatinMM - 0.02);
        // Where the column starts, drawn and widened: the middle of its first row.
        auto start = [](const SatinObject& satin) {
            return FPoint{(satin.rails.left.points.front().x + satin.rails.right.points.front().x) / 2,
                          (satin.rails.left.points.front().y + satin.rails.right.points.front().y) / 2};
        };
        const double shortOfTheEnd = start(column).distance(start(c.column));
        if (c.reachesTheEnd)
            EXPECT_LE(shortOfTheEnd, 0.05);
        else
            EXPECT_GE(shortOfTheEnd, 0.3);
        // The far end, wide enough, stays where it was.
        EXPECT_LE(column.rails.left.points.back().distance(c.column.rails.left.points.back()), 0.01);
        EXPECT_LE(column.rails.right.points.back().distance(c.column.rails.right.points.back()), 0.01);
    }
}

// A serif or an arm standing on the baseline or the cap line, narrower than lettering sews
// along all of it, widened within the lines keeps to them: its foot on the baseline, its top
// on the cap line. Widened about its middle, the catalog fonts' serifs at 5 mm sewed 0.3 mm
// below the baseline and their arms above the cap line. Both ends are pointed where the
// conversion draws the serif, as the fonts do.
TEST(SatinWidth, ColumnsWidenedWithinTheLinesStayOnThem)
{
    const HeightBand lines{-5, 0};
    struct Case {
        const char* name;
        std::vector<FPoint> left, right;
        double topMM, footMM; // where the column stood as drawn
    } cases[] = {
        // Noto Sans's "I" at 5 mm: the foot serif, its upper rail stepping up to the stem.
        {"a foot serif on the baseline",
         {{0.28, -0.21}, {0.28, -0.36}, {0.87, -0.50}, {0.87, -0.71}, {1.50, -0.71}, {1.50, -0.50}, {2.09, -0.36},
          {2.09, -0.21}},
         {{0.28, -0.21}, {0.28, 0.00}, {2.09, 0.00}, {2.09, -0.21}},
         -0.71,
         0},
        // The same serif hung from the cap line.
        {"a head serif on the cap line",
         {{0.28, -4.79}, {0.28, -4.64}, {0.87, -4.50}, {0.87, -4.29}, {1.50, -4.29}, {1.50, -4.50}, {2.09, -4.64},
          {2.09, -4.79}},
         {{0.28, -4.79}, {0.28, -5.00}, {2.09, -5.00}, {2.09, -4.79}},
         -5,
         -4.29},
        // An arm 0.6 mm deep along the cap line, its rails along its edges.
        {"an arm on the cap line", {{0, -5}, {2.5, -5}}, {{0, -4.4}, {2.5, -4.4}}, -5, -4.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject column(ObjectBase(), SatinRails(Polyline{c.left, false}, Polyline{c.right, false}),
                           SatinParameters());
        ASSERT_TRUE(widenNarrowSatin(column, kNarrowestLetteringSatinMM, lines));
        const auto narrowest = satinNarrowestWidthMM(column);
        ASSERT_TRUE(narrowest);
        EXPECT_GE(*narrowest, kNarrowestLetteringSatinMM - 0.02);
        double top = std::numeric_limits<double>::infinity(), foot = -top;
        for (const auto* rail : {&column.rails.left, &column.rails.right})
            for (const FPoint& p : rail->points) {
                top = std::min(top, p.y);
                foot = std::max(foot, p.y);
            }
        // On its line, and grown away from it: the other side further from it than drawn.
        if (c.footMM == 0) {
            EXPECT_NEAR(foot, 0, 0.01);
            EXPECT_LT(top, c.topMM);
        } else {
            EXPECT_NEAR(top, -5, 0.01);
            EXPECT_GT(foot, c.footMM);
        }
    }
}

// Widened, a column drawn between the cap line and the baseline stays between them, to half a
// needle step:
// - a hairline standing on both lines (the diagonal of an "M" at 5 mm, run on from its pointed
//   top on the cap line down to the vertex on the baseline) could not be moved back whole onto
//   one line without leaving the other, and rose 0.24 mm past the cap line (Noto Sans's "M",
//   its vertex parted between its legs, 0.16 mm);
// - with the band's scaleWidenedBetween, so does a leg wide enough along most of it (Barlow's
//   "V" at 10 mm, its vertex parted between its legs), its top cut aslant along the cap line a
//   hair over the narrowest satin across and its foot narrow by the vertex: set square to the
//   stroke, its top row turned up 0.22 mm past the cap line, as it still does without.
TEST(SatinWidth, AColumnBetweenTheLinesWidenedStaysBetweenThem)
{
    const std::vector<FPoint> vLeft{{1.317, -10.000}, {1.414, -10.000}, {1.525, -9.968}, {1.572, -9.872},
                                    {3.657, -1.700},  {3.680, -1.677},  {3.667, -1.680}, {3.665, -1.672},
                                    {3.667, -1.524},  {3.681, -0.145},  {3.683, -0.032}};
    const std::vector<FPoint> vRight{{0.501, -9.880}, {0.526, -9.788}, {0.555, -9.679}, {0.582, -9.578},
                                     {2.715, -1.621}, {2.723, -1.590}, {2.726, -1.578}, {2.729, -1.570},
                                     {2.766, -1.430}, {3.114, -0.128}, {3.168, -0.032}};
    const std::vector<FPoint> hairLeft{{1.0, -5.0}, {1.4, -4.0}, {2.8, 0.0}};
    const std::vector<FPoint> hairRight{{1.0, -5.0}, {1.9, -4.0}, {3.3, 0.0}};
    struct Case {
        const char* name;
        HeightBand lines;
        std::vector<FPoint> left, right;
        bool staysBetween;
    } cases[] = {
        {"a hairline on both lines", {-5, 0}, hairLeft, hairRight, true},
        {"a hairline on both lines, scaled between", {-5, 0, true}, hairLeft, hairRight, true},
        {"Barlow's \"V\" leg at 10 mm", {-10, 0}, vLeft, vRight, false},
        {"Barlow's \"V\" leg at 10 mm, scaled between", {-10, 0, true}, vLeft, vRight, true},
    };
    auto heightOf = [](const std::vector<FPoint>& a, const std::vector<FPoint>& b) {
        double top = std::numeric_limits<double>::infinity(), foot = -top;
        for (const auto* rail : {&a, &b})
            for (const FPoint& p : *rail) {
                top = std::min(top, p.y);
                foot = std::max(foot, p.y);
            }
        return std::pair{top, foot};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject leg(ObjectBase(), SatinRails(Polyline{c.left, false}, Polyline{c.right, false}), SatinParameters());
        ASSERT_TRUE(widenNarrowSatin(leg, kNarrowestLetteringSatinMM, c.lines));
        const auto narrowest = satinNarrowestWidthMM(leg);
        ASSERT_TRUE(narrowest);
        EXPECT_GE(*narrowest, kNarrowestLetteringSatinMM - 0.02);
        const auto [top, foot] = heightOf(leg.rails.left.points, leg.rails.right.points);
        const auto [drawnTop, drawnFoot] = heightOf(c.left, c.right);
        EXPECT_EQ(top >= c.lines.topMM - 0.05 && foot <= c.lines.bottomMM + 0.05, c.staysBetween)
            << top << " " << foot;
        // (No shorter than drawn.)
        EXPECT_GE(foot - top, drawnFoot - drawnTop - 0.02);
    }
}

// The right half of Noto Sans's "O" at 5 mm, 0.55 mm wide, as the font draws it: from its foot
// round to its top, its left rail the inner edge.
SatinObject halfOfO()
{
    const std::vector<FPoint> inner{
        {2.74, -0.48}, {2.96, -0.49}, {3.16, -0.52}, {3.34, -0.56}, {3.51, -0.63}, {3.66, -0.72},
        {3.80, -0.83}, {3.92, -0.95}, {4.03, -1.09}, {4.12, -1.25}, {4.20, -1.42}, {4.26, -1.61},
        {4.31, -1.81}, {4.35, -2.03}, {4.37, -2.26}, {4.38, -2.51}, {4.37, -2.81}, {4.33, -3.09},
        {4.28, -3.35}, {4.20, -3.58}, {4.10, -3.80}, {3.98, -3.98}, {3.84, -4.15}, {3.67, -4.28},
        {3.48, -4.39}, {3.26, -4.46}, {3.02, -4.51}, {2.73, -4.52}};
    const std::vector<FPoint> outer{
        {2.74, 0.07}, {2.96, 0.06}, {3.17, 0.04}, {3.37, 0.00}, {3.56, -0.05}, {3.73, -0.11}, {3.90, -0.19},
        {4.06, -0.28}, {4.20, -0.39}, {4.33, -0.51}, {4.45, -0.64}, {4.57, -0.78}, {4.67, -0.93},
        {4.75, -1.09}, {4.83, -1.27}, {4.90, -1.45}, {4.95, -1.64}, {4.99, -1.85}, {5.02, -2.06},
        {5.04, -2.28}, {5.04, -2.51}, {5.03, -2.76}, {5.01, -3.00}, {4.98, -3.23}, {4.92, -3.45},
        {4.86, -3.66}, {4.78, -3.86}, {4.68, -4.04}, {4.58, -4.22}, {4.45, -4.37}, {4.32, -4.52},
        {4.17, -4.64}, {4.01, -4.75}, {3.83, -4.85}, {3.64, -4.93}, {3.43, -5.00}, {3.22, -5.04},
        {2.99, -5.07}, {2.73, -5.08}};
    return SatinObject(ObjectBase(), SatinRails(Polyline{inner, false}, Polyline{outer, false}), SatinParameters());
}

// A bowl narrower than lettering sews is widened as a satin: its rows turn round with the
// stroke, and at its foot and top stand square to what they point to together, which turned
// them over there and crossed the rails (the "O" came out 0.05 mm at its narrowest and sewed
// as a run).
TEST(SatinWidth, BowlsWidenAsSatins)
{
    SatinObject bowl = halfOfO();
    std::pair<double, double> kept{-1, -1};
    widenNarrowSatin(bowl, kNarrowestLetteringSatinMM, HeightBand{-5, 0}, &kept);
    const auto narrowest = satinNarrowestWidthMM(bowl);
    ASSERT_TRUE(narrowest);
    EXPECT_GE(*narrowest, kNarrowestLetteringSatinMM - 0.02);
    // Widened with its rows turned to their drawn sides, keeping all of it (no pointed end).
    EXPECT_EQ(kept, std::make_pair(0.0, 1.0));
}

// Lora's "C" at 10 mm: the arc from the top terminal (0.86 mm across, cut square) round the
// bowl to the tail, which tapers to a point; 0.58–0.86 mm wide along the top and 0.45–0.64 mm
// in the tail, nowhere reaching the narrowest satin near the point.
SatinObject loraCArc()
{
    const std::vector<FPoint> left{{7.933, -8.697}, {7.743, -8.900}, {7.410, -9.168}, {7.041, -9.376}, {6.636, -9.524},
                                   {6.193, -9.613}, {5.714, -9.643}, {5.341, -9.622}, {4.978, -9.561}, {4.627, -9.458},
                                   {4.286, -9.314}, {3.967, -9.139}, {3.668, -8.928}, {3.388, -8.682}, {3.128, -8.400},
                                   {2.937, -8.150}, {2.763, -7.881}, {2.606, -7.592}, {2.466, -7.284}, {2.343, -6.957},
                                   {2.240, -6.612}, {2.160, -6.248}, {2.103, -5.868}, {2.068, -5.472}, {2.057, -5.057},
                                   {2.072, -4.618}, {2.114, -4.197}, {2.186, -3.793}, {2.286, -3.406}, {2.414, -3.037},
                                   {2.572, -2.686}, {2.792, -2.292}, {3.040, -1.936}, {3.317, -1.616}, {3.623, -1.332},
                                   {3.957, -1.086}, {4.313, -0.880}, {4.684, -0.720}, {5.070, -0.606}, {5.470, -0.537},
                                   {5.886, -0.514}, {6.256, -0.531}, {6.624, -0.580}, {6.990, -0.664}, {7.353, -0.780},
                                   {7.714, -0.928}, {8.061, -1.115}, {8.382, -1.331}, {8.676, -1.576}, {8.944, -1.852},
                                   {9.186, -2.157}, {9.364, -2.013}};
    const std::vector<FPoint> right{{8.335, -9.462}, {7.965, -9.675}, {7.691, -9.806}, {7.412, -9.920},
                                    {7.128, -10.014}, {6.840, -10.092}, {6.544, -10.152}, {6.240, -10.194},
                                    {5.931, -10.220}, {5.614, -10.228}, {5.129, -10.210}, {4.668, -10.156},
                                    {4.231, -10.064}, {3.818, -9.936}, {3.428, -9.772}, {3.070, -9.576},
                                    {2.736, -9.356}, {2.428, -9.110}, {2.144, -8.839}, {1.886, -8.543}, {1.652, -8.227},
                                    {1.442, -7.896}, {1.256, -7.550}, {1.095, -7.190}, {0.957, -6.814}, {0.849, -6.429},
                                    {0.765, -6.040}, {0.705, -5.645}, {0.669, -5.246}, {0.657, -4.843}, {0.671, -4.420},
                                    {0.712, -4.008}, {0.780, -3.608}, {0.876, -3.220}, {1.000, -2.843}, {1.154, -2.486},
                                    {1.332, -2.146}, {1.532, -1.823}, {1.754, -1.517}, {2.000, -1.228}, {2.272, -0.966},
                                    {2.562, -0.728}, {2.871, -0.514}, {3.198, -0.324}, {3.543, -0.157}, {3.910, -0.018},
                                    {4.290, 0.090}, {4.684, 0.167}, {5.092, 0.213}, {5.514, 0.228}, {5.814, 0.218},
                                    {6.128, 0.186}, {6.457, 0.132}, {6.800, 0.057}, {7.086, -0.018}, {7.372, -0.116},
                                    {7.657, -0.240}, {7.943, -0.386}, {8.228, -0.557}, {8.510, -0.756}, {8.784, -0.984},
                                    {9.050, -1.244}, {9.308, -1.536}, {9.557, -1.857}, {9.364, -2.013}};
    return SatinObject(ObjectBase(), SatinRails(Polyline{left, false}, Polyline{right, false}), SatinParameters());
}

// Lora's "t" at 10 mm: the hook, from the foot of the stem (1.26 mm across) round to its
// point.
SatinObject loraTHook()
{
    const std::vector<FPoint> left{{2.638, -2.231}, {2.685, -1.726}, {2.728, -1.486}, {2.819, -1.214}, {2.938, -0.990},
                                   {3.086, -0.814}, {3.264, -0.687}, {3.473, -0.611}, {3.714, -0.586}, {3.975, -0.611},
                                   {4.222, -0.687}, {4.457, -0.814}, {4.630, -0.939}, {4.793, -1.086}, {4.945, -1.254},
                                   {5.086, -1.443}, {5.250, -1.309}};
    const std::vector<FPoint> right{{1.378, -2.154}, {1.382, -1.992}, {1.414, -1.625}, {1.468, -1.299}, {1.543, -1.014},
                                    {1.636, -0.772}, {1.743, -0.561}, {1.864, -0.380}, {2.000, -0.228}, {2.205, -0.068},
                                    {2.419, 0.051}, {2.643, 0.128}, {2.870, 0.184}, {3.094, 0.218}, {3.314, 0.228},
                                    {3.436, 0.224}, {3.728, 0.186}, {3.895, 0.154}, {4.072, 0.097}, {4.257, 0.014},
                                    {4.449, -0.087}, {4.644, -0.221}, {4.843, -0.386}, {5.000, -0.534}, {5.157, -0.707},
                                    {5.314, -0.905}, {5.472, -1.128}, {5.250, -1.309}};
    return SatinObject(ObjectBase(), SatinRails(Polyline{left, false}, Polyline{right, false}), SatinParameters());
}

// A hairline narrower than lettering sews along a long stretch and tapering to a point is
// widened to a satin, only its point left off; its other end stays where it is drawn. The
// point was kept while the column never grew to the narrowest satin near it, the rows crossed
// there, and the whole arc of the "C" (0.04 mm at its narrowest once widened) and the hook of
// the "t" (0.10 mm) sewed as thin runs.
TEST(SatinWidth, LongHairlinesTaperingToAPointAreWidened)
{
    struct Case {
        const char* name;
        SatinObject column;
    } cases[] = {
        {"Lora's C arc at 10 mm", loraCArc()},
        {"Lora's t hook at 10 mm", loraTHook()},
    };
    auto middle = [](const SatinObject& satin, bool front) {
        const FPoint a = front ? satin.rails.left.points.front() : satin.rails.left.points.back();
        const FPoint b = front ? satin.rails.right.points.front() : satin.rails.right.points.back();
        return FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject column = c.column;
        ASSERT_TRUE(widenNarrowSatin(column, kNarrowestLetteringSatinMM, HeightBand{-10, 0}));
        const auto narrowest = satinNarrowestWidthMM(column);
        ASSERT_TRUE(narrowest);
        EXPECT_GE(*narrowest, kNarrowestLetteringSatinMM - 0.02);
        EXPECT_LE(middle(column, true).distance(middle(c.column, true)), 0.01);
        // Only the point is left off, where it is under half the minimum.
        EXPECT_LE(middle(column, false).distance(middle(c.column, false)), 0.15);
    }
}

// A column beside a small counter keeps its pull compensation and the thread's spread out of
// it: the rail facing the counter is set back where the column is wide enough to narrow, and
// where it is not the column moves away from the counter, as wide as before, only as far as
// keeps its pull compensation out (or the thread's spread too, when asked, no further than
// the most it may move); the rows a millimetre along it stay where they were. It never moves
// towards another counter, and one further off than it keeps clear of is left alone.
TEST(SatinWidth, ColumnsKeepTheirPullCompensationOutOfSmallCounters)
{
    constexpr double kClearMM = 0.4, kMovedClearMM = 0.2, kTaperMM = 0.8;
    constexpr double kAnyMove = std::numeric_limits<double>::infinity();
    auto square = [](double x0, double x1) {
        return Polyline{{{x0, -3}, {x1, -3}, {x1, -1}, {x0, -1}}, true};
    };
    // The rail's x where it crosses `y`.
    auto xAt = [](const Polyline& rail, double y) {
        for (std::size_t i = 1; i < rail.points.size(); ++i) {
            const FPoint a = rail.points[i - 1], b = rail.points[i];
            if ((a.y - y) * (b.y - y) <= 0 && a.y != b.y)
                return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        }
        return std::numeric_limits<double>::quiet_NaN();
    };
    struct Case {
        const char* name;
        double width, gap;
        bool counterOnTheOtherSide;
        bool moved;
        double left, right;
        double movedClearMM = kMovedClearMM, mostMoveMM = kAnyMove;
    } cases[] = {
        {"wide enough to narrow", 1.4, 0, false, true, 0, 1.0},
        {"narrowed part of the way, moved the rest", 1.0, 0, false, true, -0.02, 0.80},
        {"at the narrowest satin", 0.82, 0, false, true, -0.2, 0.62},
        {"the counter 0.1 mm off", 0.82, 0.1, false, true, -0.1, 0.72},
        {"the counter 0.3 mm off, wide enough to narrow", 1.4, 0.3, false, true, 0, 1.3},
        {"the counter 0.3 mm off, at the narrowest satin", 0.82, 0.3, false, false, 0, 0.82},
        {"the counter further off than it keeps clear of", 1.4, 0.45, false, false, 0, 1.4},
        {"between two counters, at the narrowest satin", 0.82, 0, true, false, 0, 0.82},
        {"at the narrowest satin, clear of the thread's spread too", 0.82, 0, false, true, -0.4, 0.42, kClearMM},
        {"at the narrowest satin, clear of the spread, moved no more than 0.1 mm", 0.82, 0, false, true, -0.1, 0.72,
         kClearMM, 0.1},
        {"clear of the spread between two counters", 0.82, 0, true, false, 0, 0.82, kClearMM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SatinObject column(ObjectBase(),
                           SatinRails(Polyline{{{0, 0}, {0, -4}}, false}, Polyline{{{c.width, 0}, {c.width, -4}}, false}),
                           SatinParameters());
        const std::vector<Polyline> counters{square(c.width + c.gap, c.width + c.gap + 0.6)};
        const std::vector<Polyline> others =
            c.counterOnTheOtherSide ? std::vector<Polyline>{square(-0.6, 0)} : std::vector<Polyline>{};
        EXPECT_EQ(keepOffCounters(column, counters, others, kClearMM, c.movedClearMM, kNarrowestLetteringSatinMM,
                                  kTaperMM, 1, c.mostMoveMM),
                  c.moved);
        EXPECT_NEAR(xAt(column.rails.left, -2), c.left, 0.01);
        EXPECT_NEAR(xAt(column.rails.right, -2), c.right, 0.01);
        // (A millimetre along the column, beyond the rows that follow, nothing moves.)
        EXPECT_NEAR(xAt(column.rails.left, -0.1), 0, 1e-9);
        EXPECT_NEAR(xAt(column.rails.right, -0.1), c.width, 1e-9);
        const auto narrowest = satinNarrowestWidthMM(column);
        ASSERT_TRUE(narrowest);
        EXPECT_GE(*narrowest, std::min(c.width, kNarrowestLetteringSatinMM) - 1e-9);
    }
}

} // namespace
} // namespace qm
