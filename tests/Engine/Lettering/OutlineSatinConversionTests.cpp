#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Lettering/TrueTypeConversion.h"
#include "Engine/Model/DesignObject.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

Polyline rectangle(double x0, double y0, double x1, double y1)
{
    return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
}

// A bar of `width` centred on the origin, `length` long, turned `degrees` from the x axis.
Polyline centredBar(double degrees, double length, double width)
{
    const double a = degrees * std::numbers::pi / 180;
    const FPoint u{std::cos(a) * length / 2, std::sin(a) * length / 2}, v{-std::sin(a) * width / 2, std::cos(a) * width / 2};
    return Polyline{{{-u.x + v.x, -u.y + v.y}, {u.x + v.x, u.y + v.y}, {u.x - v.x, u.y - v.y}, {-u.x - v.x, -u.y - v.y}}, true};
}

Polyline circle(double cx, double cy, double r, int n = 72)
{
    Polyline ring;
    ring.closed = true;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / n;
        ring.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

std::vector<PolygonGeometry::Region> shape(const std::vector<Polyline>& rings,
                                           PolygonGeometry::Winding winding = PolygonGeometry::Winding::nonZero)
{
    return PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0, PolygonGeometry::Join::round,
                                    winding);
}

double area(const std::vector<FPoint>& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - a.y * b.x;
    }
    return std::fabs(twice) / 2;
}

double regionArea(const std::vector<PolygonGeometry::Region>& regions)
{
    double total = 0;
    for (const auto& region : regions) {
        total += area(region.outline.points);
        for (const auto& hole : region.holes)
            total -= area(hole.points);
    }
    return total;
}

// The area a satin covers: its left rail out and its right rail back.
double satinArea(const SatinObject& satin)
{
    auto ring = satin.rails.left.points;
    ring.insert(ring.end(), satin.rails.right.points.rbegin(), satin.rails.right.points.rend());
    return area(ring);
}

// The point at a fraction of a rail's length.
FPoint pointAt(const Polyline& rail, double fraction)
{
    const double target = rail.length() * fraction;
    double travelled = 0;
    for (std::size_t i = 1; i < rail.points.size(); ++i) {
        const double step = rail.points[i].distance(rail.points[i - 1]);
        if (travelled + step >= target && step > 0) {
            const double t = (target - travelled) / step;
            return FPoint{rail.points[i - 1].x + t * (rail.points[i].x - rail.points[i - 1].x),
                          rail.points[i - 1].y + t * (rail.points[i].y - rail.points[i - 1].y)};
        }
        travelled += step;
    }
    return rail.points.back();
}

// The widest span between the rails, sampled at equal fractions of their lengths.
double widestSpan(const SatinRails& rails)
{
    double widest = 0;
    for (int k = 0; k <= 50; ++k)
        widest = std::max(widest, pointAt(rails.left, k / 50.0).distance(pointAt(rails.right, k / 50.0)));
    return widest;
}

double widestSpan(const SatinObject& satin)
{
    return widestSpan(satin.rails);
}

// Open rails through the points given.
SatinRails openRails(std::vector<FPoint> left, std::vector<FPoint> right)
{
    return SatinRails(Polyline{std::move(left), false}, Polyline{std::move(right), false});
}

// Open rails through the points given, as one of a letter's columns.
std::optional<SatinRails> openColumn(std::vector<FPoint> left, std::vector<FPoint> right)
{
    return openRails(std::move(left), std::move(right));
}

// The rails run the other way, end to start.
SatinRails runBackwards(SatinRails rails)
{
    std::reverse(rails.left.points.begin(), rails.left.points.end());
    std::reverse(rails.right.points.begin(), rails.right.points.end());
    return rails;
}

// Two pieces that part `column` once: the first starts where the column starts, the second ends
// where it ends, and each rail runs on from one piece into the other at the seam.
void expectPartedOnce(const std::vector<SatinRails>& pieces, const SatinRails& column)
{
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].left.points.front(), column.left.points.front());
    EXPECT_EQ(pieces[0].right.points.front(), column.right.points.front());
    EXPECT_EQ(pieces[0].left.points.back(), pieces[1].left.points.front());
    EXPECT_EQ(pieces[0].right.points.back(), pieces[1].right.points.front());
    EXPECT_EQ(pieces[1].left.points.back(), column.left.points.back());
    EXPECT_EQ(pieces[1].right.points.back(), column.right.points.back());
}

// The worst satin row off both level and upright (a fanned row stands off both), in degrees,
// over rows sampled at 41 equal fractions of their rails, leaving out rows 0.5 long or shorter
// and those `skipped`; `longest` the longest row read.
double worstRowOffSquare(const OutlineSatinConversion::Result& result, double& longest,
                         bool (*skipped)(FPoint, FPoint) = nullptr)
{
    double worst = 0;
    longest = 0;
    for (const auto& object : result.objects) {
        const auto* satin = object.as<SatinObject>();
        if (!satin)
            continue;
        for (int k = 0; k <= 40; ++k) {
            const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
            const double row = a.distance(b);
            if (row <= 0.5 || (skipped && skipped(a, b)))
                continue;
            longest = std::max(longest, row);
            const double offLevel = std::asin(std::min(1.0, std::fabs(b.y - a.y) / row)) * 180 / std::numbers::pi;
            worst = std::max(worst, std::min(offLevel, 90 - offLevel));
        }
    }
    return worst;
}

struct Counts {
    int satins = 0;
    int fills = 0;
    double area = 0;
};

Counts counted(const OutlineSatinConversion::Result& result)
{
    Counts counts;
    for (const auto& object : result.objects) {
        if (const auto* satin = object.as<SatinObject>()) {
            ++counts.satins;
            counts.area += satinArea(*satin);
        } else if (const auto* fill = object.as<FillObject>()) {
            ++counts.fills;
            double holes = 0;
            for (const auto& hole : fill->holes)
                holes += area(hole.points);
            counts.area += area(fill->outline.points) - holes;
        }
    }
    return counts;
}

// Crossing strokes converted with crossings run straight through or not: all satin, nothing lost.
OutlineSatinConversion::Result convertedCrossing(const std::vector<PolygonGeometry::Region>& regions, bool straight)
{
    OutlineSatinConversion::Options options;
    options.straightThroughCrossings = straight;
    auto result = OutlineSatinConversion::convert(regions, options, "x");
    const Counts counts = counted(result);
    EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
    EXPECT_NEAR(counts.area, regionArea(regions), 0.03 * regionArea(regions));
    return result;
}

// How far a conversion's satin rows lean off square to their stroke: the mean (degrees) over
// the rows read at `samples` shares of each satin's rails for which `strokeAt(a, b)` gives the
// stroke's direction (a unit vector along it); a row it gives none for is not counted. `rows`
// and `columns` count the rows read and the satins.
template <typename StrokeAt>
double meanRowLean(const OutlineSatinConversion::Result& result, int samples, StrokeAt strokeAt, int& rows,
                   int& columns)
{
    double sum = 0;
    rows = columns = 0;
    for (const auto& object : result.objects) {
        const auto* satin = object.as<SatinObject>();
        if (!satin)
            continue;
        ++columns;
        for (int k = 1; k < samples; ++k) {
            const double share = double(k) / samples;
            const FPoint a = pointAt(satin->rails.left, share), b = pointAt(satin->rails.right, share);
            const double row = a.distance(b);
            if (row <= 0)
                continue;
            const std::optional<FPoint> along = strokeAt(a, b);
            if (!along)
                continue;
            sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * along->x + (b.y - a.y) * along->y) / row)) * 180 /
                   std::numbers::pi;
            ++rows;
        }
    }
    return rows > 0 ? sum / rows : 90.0;
}

// Appends to `ring` the quarter round of radius `r` joining a stem's left side (x = 0) to a
// ledge left of it at height `ledge`: under the ledge (a spur above the round), from the
// ledge down to the side; over it (a foot below the round), from the side down to the ledge.
void appendInsideRound(Polyline& ring, double ledge, double r, bool under)
{
    const double pi = std::numbers::pi;
    for (int k = 0; k <= 12; ++k) {
        const double a = under ? k * pi / 24 : pi / 2 - k * pi / 24;
        const double y = under ? ledge - r + r * std::cos(a) : ledge + r - r * std::cos(a);
        ring.points.push_back({-r + r * std::sin(a), y});
    }
}

// The regions converted, checked to be sewn wholly as satin.
OutlineSatinConversion::Result convertedAsSatin(const std::vector<PolygonGeometry::Region>& regions,
                                                const OutlineSatinConversion::Options& options = {},
                                                const std::string& name = "x")
{
    auto result = OutlineSatinConversion::convert(regions, options, name);
    const Counts counts = counted(result);
    EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
    EXPECT_NEAR(counts.area, regionArea(regions), 0.03 * regionArea(regions));
    return result;
}

TEST(OutlineSatinConversion, LetterShapes)
{
    using W = PolygonGeometry::Winding;
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        int satins;
        int fills;
        std::vector<std::string> fallbacks;
        std::int64_t necks;
    };
    const std::string wider = "Wider than the widest satin: sewn as fill.";
    const std::vector<Case> cases = {
        {"I bar", shape({rectangle(0, 0, 3.2, 40)}), 1, 0, {}, 0},
        {"O ring", shape({circle(0, 0, 10), circle(0, 0, 6.8)}, W::evenOdd), 2, 0, {}, 0},
        {"L", shape({rectangle(0, 0, 3.2, 30), rectangle(0, 26.8, 20, 30)}), 2, 0, {}, 0},
        {"T", shape({rectangle(0, 0, 30, 3.2), rectangle(13.4, 0, 16.6, 30)}), 2, 0, {}, 0},
        // Its feet are cut level, slanted to the legs: one leg's foot is cut off square where
        // its straight stretch ends.
        {"V", shape({Polyline{{{0, 0}, {3.5, 0}, {10, 26}, {16.5, 0}, {20, 0}, {11.8, 30}, {8.2, 30}}, true}}), 3, 0,
         {}, 0},
        // Both legs cut square across at the inner corner, the round apex between them a
        // satin of its own.
        {"V stroke", PolygonGeometry::stroke(Polyline{{{0, 0}, {6.2, 16.8}, {12.4, 0}}, false}, 3.2,
                                             PolygonGeometry::Join::round, PolygonGeometry::Cap::butt),
         3, 0, {}, 0},
        {"wide blob", shape({circle(0, 0, 12)}), 0, 1, {wider}, 0},
        {"wide bar", shape({rectangle(0, 0, 10, 40)}), 0, 1, {wider}, 0},
        {"dot", shape({circle(0, 0, 1.6)}), 1, 0, {}, 0},
        {"hairline", shape({rectangle(0, 0, 0.3, 20)}), 0, 1, {"Narrower than the narrowest satin: sewn as fill."}, 0},
        {"dumbbell", shape({circle(0, 0, 5), circle(20, 0, 5), rectangle(3, -0.75, 17, 0.75)}), 1, 2, {wider, wider}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = OutlineSatinConversion::convert(c.regions, {}, "x");
        const Counts counts = counted(result);
        if (c.satins >= 0) {
            EXPECT_EQ(counts.satins, c.satins);
            EXPECT_EQ(counts.fills, c.fills);
            EXPECT_EQ(result.fallbacks, c.fallbacks);
        }
        EXPECT_EQ(result.necks, c.necks);
        EXPECT_EQ(std::size_t(counts.fills), result.fallbacks.size());
        // The pieces cover the shape: nothing lost, nothing sewn twice.
        EXPECT_NEAR(counts.area, regionArea(c.regions), 0.03 * regionArea(c.regions));
        for (std::size_t i = 0; i < result.objects.size(); ++i) {
            const auto& base = result.objects[i].base();
            EXPECT_EQ(base.name, i == 0 ? "x" : "x " + std::to_string(i + 1));
            EXPECT_EQ(base.trimBefore.value_or(false), i == 0);
            EXPECT_EQ(base.provenance, Provenance::authored);
            if (const auto* satin = result.objects[i].as<SatinObject>()) {
                EXPECT_GE(satin->rails.left.points.size(), 2u);
                EXPECT_GE(satin->rails.right.points.size(), 2u);
                EXPECT_LE(widestSpan(*satin), 7.0 + 0.3);
            }
        }
    }
}

TEST(OutlineSatinConversion, BarRailsFollowItsLongSides)
{
    const auto result = OutlineSatinConversion::convert(shape({rectangle(0, 0, 3.2, 40)}), {}, "I");
    ASSERT_EQ(result.objects.size(), 1u);
    const auto* satin = result.objects[0].as<SatinObject>();
    ASSERT_TRUE(satin);
    // One rail along each side and about half of each end; they meet near the middle of
    // the ends.
    EXPECT_NEAR(satin->rails.left.length() + satin->rails.right.length(), 2 * 40 + 2 * 3.2, 1e-9);
    for (const Polyline* rail : {&satin->rails.left, &satin->rails.right}) {
        EXPECT_NEAR(rail->length(), 40 + 3.2, 0.4);
        const double side = rail->points[rail->points.size() / 2].x;
        EXPECT_TRUE(std::fabs(side) < 1e-6 || std::fabs(side - 3.2) < 1e-6) << side;
    }
    EXPECT_NE(satin->rails.left.points[1].x, satin->rails.right.points[1].x);
    EXPECT_NEAR(widestSpan(*satin), 3.2, 0.05);
}

// The regions converted to one satin: how many of its rows (at 401 equal shares of its rails)
// lie along one of the level lines `ends`, and in `apart` how far apart its rails start; -1
// where the conversion gives no single satin.
int rowsAlongLevelEnds(const std::vector<PolygonGeometry::Region>& regions, const OutlineSatinConversion::Options& options,
                       const std::vector<double>& ends, double& apart)
{
    const auto result = OutlineSatinConversion::convert(regions, options, "x");
    EXPECT_EQ(result.objects.size(), 1u);
    const auto* satin = result.objects.empty() ? nullptr : result.objects[0].as<SatinObject>();
    if (!satin)
        return -1;
    apart = satin->rails.left.points.front().distance(satin->rails.right.points.front());
    int rows = 0;
    for (int k = 0; k <= 400; ++k) {
        const FPoint a = pointAt(satin->rails.left, k / 400.0), b = pointAt(satin->rails.right, k / 400.0);
        for (const double end : ends)
            if (a.distance(b) > 0.05 && std::fabs(a.y - end) < 1e-6 && std::fabs(b.y - end) < 1e-6)
                ++rows;
    }
    return rows;
}

// A slab-serif "I", one serif reaching out unevenly: the serifs are cut off the stem and
// sewn across their thickness, so no column pairs a serif's tip on one rail with the stem
// on the other. As one column its stitches swept from serif to serif, 7 mm across a 3 mm
// stem.
// A free end cut flat across its stroke (a stem's top and foot, a square dot): with
// `flatEnds` the rails start at its corners, so that one row lies along the end; rails
// meeting at its middle laid row upon row along it (at 25 mm Oswald's "I" piled 11 layers
// there, its "." had 12 of 29 rows along its top and foot). A round end keeps its tip.
TEST(OutlineSatinConversion, FlatEndsStartTheRailsAtTheirCorners)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        double top, foot, width; // the flat ends' lines and the stroke's width; no width for a round end
    };
    const std::vector<Case> cases = {
        {"stem", shape({rectangle(0, 0, 3.2, 40)}), 0, 40, 3.2},
        {"square dot", shape({rectangle(0, 0, 3.3, 3.7)}), 0, 3.7, 3.3},
        {"round ends", shape({rectangle(0, 2, 4, 38), circle(2, 2, 2), circle(2, 38, 2)}), 0, 40, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The satin's rows (at equal shares of its rails) lying along a flat end.
        auto alongTheEnds = [&](const OutlineSatinConversion::Options& options, double& apart) {
            return rowsAlongLevelEnds(c.regions, options, {c.top, c.foot}, apart);
        };
        OutlineSatinConversion::Options flat;
        flat.flatEnds = true;
        double apart = 0, apartAtTips = 0;
        const int rows = alongTheEnds(flat, apart), rowsAtTips = alongTheEnds({}, apartAtTips);
        EXPECT_NEAR(apartAtTips, 0, 1e-9);
        if (c.width > 0) {
            EXPECT_GE(rowsAtTips, 10);
            EXPECT_LE(rows, 2);
            EXPECT_NEAR(apart, c.width, 1e-6);
        } else {
            EXPECT_NEAR(apart, 0, 1e-9);
        }
    }
}

// A stem whose free end is cut further off square than a flat end may be (the top of the leg of
// a "k" where it is cut where its rows lean, 21 degrees off, the foot of an arm of an "x") was
// split at its tip, its end piece's rows meeting there; sewn small they were widened along
// themselves past the baseline (Oswald's "k" 0.6 mm at 10 mm). With `slantedFlatEnds` an end up
// to 30 degrees off square is flat, its rails starting at its corners, one row along it.
TEST(OutlineSatinConversion, SlantedFlatEndsTakeInEndsCutFurtherOffSquare)
{
    struct Case {
        double cutDegrees;
        bool flat, flatWhenSlanted;
    };
    for (const auto& c : {Case{10, true, true}, Case{25, false, true}, Case{40, false, false}}) {
        SCOPED_TRACE(c.cutDegrees);
        constexpr double kWidth = 3.0, kHeight = 12.0;
        const double rise = kWidth * std::tan(c.cutDegrees * std::numbers::pi / 180);
        const auto stem = shape({Polyline{{{0, 0}, {kWidth, rise}, {kWidth, kHeight}, {0, kHeight}}, true}});
        // How far apart the column's rails start or end on the slanted top.
        auto apartOnTheTop = [&](bool slanted) {
            OutlineSatinConversion::Options options;
            options.squareSlantedEnds = false;
            options.flatEnds = true;
            options.slantedFlatEnds = slanted;
            const auto result = OutlineSatinConversion::convert(stem, options, "stem");
            EXPECT_EQ(result.objects.size(), 1u);
            const auto* satin = result.objects.empty() ? nullptr : result.objects[0].as<SatinObject>();
            if (!satin)
                return -1.0;
            const auto& [left, right] = satin->rails;
            const bool top =
                left.points.front().y + right.points.front().y < left.points.back().y + right.points.back().y;
            return top ? left.points.front().distance(right.points.front())
                       : left.points.back().distance(right.points.back());
        };
        const double along = std::hypot(kWidth, rise);
        for (const auto& [slanted, flat] : {std::pair{false, c.flat}, std::pair{true, c.flatWhenSlanted}}) {
            if (flat)
                EXPECT_NEAR(apartOnTheTop(slanted), along, 0.05) << slanted;
            else
                EXPECT_LT(apartOnTheTop(slanted), 0.5 * along) << slanted;
        }
    }
}

// A leaning leg cut flat along the baseline and the cap line (the top of a "W" or a "y"'s arm,
// a hook's cut terminal): its ends lie 20-30 degrees off square to the stroke, where flat ends
// split them at their tips and the rails ran along the end from its middle, laying row upon
// row there (Noto Sans's "y" piled 8 layers at 25 mm). With `slantedFlatEnds` the rails start
// at the ends' corners and at most one row lies along each end; a round end keeps its tip.
TEST(OutlineSatinConversion, SlantedFlatEndsStartTheRailsAtTheirCorners)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        double width; // the flat ends' length; none for round ends
    };
    auto leaning = [](double degrees) {
        const double run = 30 * std::tan(degrees * std::numbers::pi / 180);
        return shape({Polyline{{{0, 0}, {3.4, 0}, {3.4 + run, 30}, {run, 30}}, true}});
    };
    const std::vector<Case> cases = {
        {"leaning 22 degrees", leaning(22), 3.4},
        {"leaning 26 degrees", leaning(26), 3.4},
        {"round ends", shape({rectangle(0, 2, 4, 38), circle(2, 2, 2), circle(2, 38, 2)}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alongTheEnds = [&](const OutlineSatinConversion::Options& options, double& apart) {
            return rowsAlongLevelEnds(c.regions, options, {0.0, c.width > 0 ? 30.0 : 40.0}, apart);
        };
        OutlineSatinConversion::Options flat;
        flat.flatEnds = true;
        flat.squareSlantedEnds = false;
        OutlineSatinConversion::Options slanted = flat;
        slanted.slantedFlatEnds = true;
        double apartFlat = 0, apart = 0;
        const int rowsFlat = alongTheEnds(flat, apartFlat), rows = alongTheEnds(slanted, apart);
        if (c.width > 0) {
            EXPECT_GE(rowsFlat, 10);
            EXPECT_LE(rows, 2);
            EXPECT_NEAR(apart, c.width, 1e-6);
        } else {
            EXPECT_NEAR(apart, 0, 1e-9);
        }
    }
}

// A stem whose ends bulge a little (the stem of Bree Serif's "?" over its dot, 0.27 mm across
// 3.6 mm at 25 mm): split at the tip, its rails ran out along the end nearly across the stroke
// and the rows piled 9 layers there. With `slantedFlatEnds` the rails start where the end
// turns off square to the stroke; a round end (above) keeps its tip.
TEST(OutlineSatinConversion, SlantedFlatEndsTakeInBluntEnds)
{
    std::vector<FPoint> outline;
    for (int k = 0; k <= 16; ++k) {
        const double x = 3.4 * k / 16, bulge = 0.25 * (1 - std::pow(2 * x / 3.4 - 1, 2));
        outline.push_back({x, -bulge});
    }
    for (int k = 16; k >= 0; --k) {
        const double x = 3.4 * k / 16, bulge = 0.25 * (1 - std::pow(2 * x / 3.4 - 1, 2));
        outline.push_back({x, 30 + bulge});
    }
    const auto regions = shape({Polyline{outline, true}});
    OutlineSatinConversion::Options flat;
    flat.flatEnds = true;
    OutlineSatinConversion::Options slanted = flat;
    slanted.slantedFlatEnds = true;
    for (const auto& [options, apart] : {std::pair{flat, 0.0}, std::pair{slanted, 3.4}}) {
        const auto result = OutlineSatinConversion::convert(regions, options, "x");
        ASSERT_EQ(result.objects.size(), 1u);
        const auto* satin = result.objects[0].as<SatinObject>();
        ASSERT_TRUE(satin);
        EXPECT_NEAR(satin->rails.left.points.front().distance(satin->rails.right.points.front()), apart, 1e-6);
        EXPECT_NEAR(satin->rails.left.points.back().distance(satin->rails.right.points.back()), apart, 1e-6);
    }
}

// A tapered wedge (an apostrophe, a comma's tail) whose flat top is wider than its foot:
// thinning runs the centre line off into a corner of the top, so that split at its tip one
// rail ran on across the whole top and every row leaned (Oswald's apostrophe leaned 31°).
// With `flatEnds` both flat ends are the column's ends and its rows lie across the wedge.
TEST(OutlineSatinConversion, WedgesSewRowsAcrossTheirAxis)
{
    struct Case {
        const char* name;
        std::vector<FPoint> outline;
    };
    const std::vector<Case> cases = {
        {"one side upright", {{2.407, 7.654}, {0.617, 7.654}, {0.617, 0}, {3.611, 0}}},
        {"mirrored", {{-2.407, 7.654}, {-3.611, 0}, {-0.617, 0}, {-0.617, 7.654}}},
        {"both sides slanted", {{1.0, 8.0}, {3.0, 8.0}, {5.5, 0}, {2.3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineSatinConversion::Options options;
        options.flatEnds = true;
        const auto result = convertedAsSatin(shape({Polyline{c.outline, true}}), options);
        ASSERT_EQ(result.objects.size(), 1u);
        const auto* satin = result.objects[0].as<SatinObject>();
        ASSERT_TRUE(satin);
        // Rows at equal shares of the rails, off level (square to the wedge's upright axis).
        double sum = 0, worst = 0;
        constexpr int kRows = 40;
        for (int k = 0; k <= kRows; ++k) {
            const FPoint a = pointAt(satin->rails.left, k / double(kRows)), b = pointAt(satin->rails.right, k / double(kRows));
            const double lean = std::atan2(std::fabs(b.y - a.y), std::fabs(b.x - a.x)) * 180 / std::numbers::pi;
            sum += lean;
            worst = std::max(worst, lean);
        }
        EXPECT_LT(sum / (kRows + 1), 5.0);
        EXPECT_LT(worst, 10.0);
    }
}

// An accent's wedge, level at its top and its foot and leaning 23 degrees (Oswald's grave
// accent at 25 mm, its top 3.3 mm across, its foot 1.6): squared, it was cut into an end piece
// longer than the rest, whose rows fanned from a point on its top to the far side, longer
// than the wedge is wide. With `wedgesBetweenParallelEnds` it is a column square across it
// from the corner of its top to the corner of its foot, and the slivers beyond (sewn without
// underlay) hold rows no longer than the wedge is wide; a stem with square ends keeps its one
// column.
TEST(OutlineSatinConversion, AccentWedgesSewSquareBetweenTheirLevelEnds)
{
    struct Case {
        const char* name;
        std::vector<FPoint> outline;
        std::size_t satins; // with wedges sewn between their ends
    };
    const std::vector<Case> cases = {
        {"grave", {{3.395, 0}, {6.698, 0}, {8.457, 6.112}, {6.821, 6.112}}, 3},
        {"acute", {{-3.395, 0}, {-6.821, 6.112}, {-8.457, 6.112}, {-6.698, 0}}, 3},
        {"square ends", {{0, 0}, {2.5, 0}, {2.5, 7}, {0, 7}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regions = shape({Polyline{c.outline, true}});
        OutlineSatinConversion::Options options;
        options.flatEnds = true;
        options.squareHookedEnds = true;
        OutlineSatinConversion::Options wedges = options;
        wedges.wedgesBetweenParallelEnds = true;
        // The wedge's width square to its axis, from the middle of its top to that of its foot.
        const FPoint top = {(c.outline[0].x + c.outline[1].x) / 2, 0};
        const FPoint foot = {(c.outline[2].x + c.outline[3].x) / 2, 6.112};
        const double axisAngle = std::atan2(foot.y - top.y, foot.x - top.x);
        const double widest = 3.303 * std::fabs(std::sin(axisAngle));
        auto longestRow = [&](const OutlineSatinConversion::Result& result) {
            double longest = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    longest = std::max(longest, widestSpan(*satin));
            return longest;
        };
        // How far a row leans off square to the wedge's axis (degrees), and the mean of the rows
        // at equal shares of each satin that span more than half the wedge.
        auto offSquare = [&](FPoint a, FPoint b) {
            return 90 - std::fabs(std::remainder(std::atan2(b.y - a.y, b.x - a.x) - axisAngle, std::numbers::pi)) *
                            180 / std::numbers::pi;
        };
        auto meanLean = [&](const OutlineSatinConversion::Result& result) {
            double sum = 0;
            int rows = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    for (int r = 0; r <= 20; ++r) {
                        const FPoint a = pointAt(satin->rails.left, r / 20.0);
                        const FPoint b = pointAt(satin->rails.right, r / 20.0);
                        if (a.distance(b) > 0.5 * widest) {
                            sum += offSquare(a, b);
                            ++rows;
                        }
                    }
            return rows > 0 ? sum / rows : 0.0;
        };
        const auto before = convertedAsSatin(regions, options), after = convertedAsSatin(regions, wedges);
        ASSERT_EQ(after.objects.size(), c.satins);
        if (c.satins == 1) {
            EXPECT_EQ(counted(before).satins, 1);
            continue;
        }
        EXPECT_GT(meanLean(before), 8.0);
        EXPECT_LT(meanLean(after), 3.0);
        EXPECT_LE(longestRow(after), 1.02 * widest);
        // The middle column's rows stand square to the wedge; the slivers have no underlay.
        for (std::size_t k = 0; k < after.objects.size(); ++k) {
            const auto* satin = after.objects[k].as<SatinObject>();
            ASSERT_TRUE(satin);
            const bool column = widestSpan(*satin) > 0.8 * widest && satin->rails.left.length() > widest;
            EXPECT_EQ(satin->parameters.underlay.kinds.empty(), !column) << k;
            if (!column)
                continue;
            for (int r = 0; r <= 20; ++r)
                EXPECT_LT(offSquare(pointAt(satin->rails.left, r / 20.0), pointAt(satin->rails.right, r / 20.0)), 6.0)
                    << r;
        }
    }
}

// With `wedgeFeetLevel` too, the sliver beyond the cut at the foot (the lower end) lays its
// rows level with the foot, so that lettering, widening its short rows at a small size, does not
// stand them on end past the foot towards the letter below; the sliver at the top lays its rows
// on square to the wedge as the column does. The column between the cuts is as without it.
TEST(OutlineSatinConversion, AccentWedgeFeetSewLevel)
{
    struct Case {
        const char* name;
        std::vector<FPoint> outline;
    };
    const std::vector<Case> cases = {
        {"grave", {{3.395, 0}, {6.698, 0}, {8.457, 6.112}, {6.821, 6.112}}},
        {"acute", {{-3.395, 0}, {-6.821, 6.112}, {-8.457, 6.112}, {-6.698, 0}}},
        {"grave, drawn the other way round", {{6.821, 6.112}, {8.457, 6.112}, {6.698, 0}, {3.395, 0}}},
    };
    constexpr double kFootY = 6.112;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regions = shape({Polyline{c.outline, true}});
        OutlineSatinConversion::Options options;
        options.flatEnds = true;
        options.squareHookedEnds = true;
        options.wedgesBetweenParallelEnds = true;
        OutlineSatinConversion::Options level = options;
        level.wedgeFeetLevel = true;
        const auto across = convertedAsSatin(regions, options), levelled = convertedAsSatin(regions, level);
        ASSERT_EQ(levelled.objects.size(), 3u);
        ASSERT_EQ(across.objects.size(), 3u);
        // The wedge's axis, from the middle of its top to that of its foot.
        FPoint topMiddle{0, 0}, footMiddle{0, 0};
        for (const FPoint& p : c.outline) {
            FPoint& middle = p.y < kFootY / 2 ? topMiddle : footMiddle;
            middle = {middle.x + p.x / 2, middle.y + p.y / 2};
        }
        const double axisAngle = std::atan2(footMiddle.y - topMiddle.y, footMiddle.x - topMiddle.x);
        auto degreesOff = [](FPoint a, FPoint b, double angle) {
            return std::fabs(std::remainder(std::atan2(b.y - a.y, b.x - a.x) - angle, std::numbers::pi)) * 180 /
                   std::numbers::pi;
        };
        int feet = 0, tops = 0;
        for (const auto& object : levelled.objects) {
            const auto* satin = object.as<SatinObject>();
            ASSERT_TRUE(satin);
            double lowest = 0, highest = kFootY;
            for (const auto* rail : {&satin->rails.left, &satin->rails.right})
                for (const FPoint& p : rail->points) {
                    lowest = std::max(lowest, p.y);
                    highest = std::min(highest, p.y);
                }
            const bool bare = satin->parameters.underlay.kinds.empty();
            if (!bare) {
                // The column: as sewn without the feet level.
                bool same = false;
                for (const auto& other : across.objects)
                    same = same || other.as<SatinObject>()->rails == satin->rails;
                EXPECT_TRUE(same);
                continue;
            }
            for (int r = 1; r < 20; ++r) {
                const FPoint a = pointAt(satin->rails.left, r / 20.0), b = pointAt(satin->rails.right, r / 20.0);
                if (a.distance(b) < 0.2)
                    continue;
                if (lowest > kFootY - 1e-6)
                    EXPECT_LT(degreesOff(a, b, 0), 6.0) << "foot row " << r;
                else
                    EXPECT_LT(std::fabs(degreesOff(a, b, axisAngle) - 90), 6.0) << "top row " << r;
            }
            (lowest > kFootY - 1e-6 ? feet : tops) += 1;
            EXPECT_TRUE(lowest > kFootY - 1e-6 || highest < 1e-6);
        }
        EXPECT_EQ(feet, 1);
        EXPECT_EQ(tops, 1);
    }
}

TEST(OutlineSatinConversion, SlabSerifsAreColumnsOfTheirOwn)
{
    const auto letter = shape({rectangle(0, 0, 3, 30), rectangle(-2, 0, 5, 2.5), rectangle(-1.5, 27.5, 5.5, 30)});
    const auto result = OutlineSatinConversion::convert(letter, {}, "I");
    const auto counts = counted(result);
    EXPECT_EQ(counts.satins, 3);
    EXPECT_EQ(counts.fills, 0);
    EXPECT_NEAR(counts.area, regionArea(letter), 0.02 * regionArea(letter));
    for (const auto& object : result.objects)
        if (const auto* satin = object.as<SatinObject>()) {
            const auto bounds = satin->rails.left.bounds();
            ASSERT_TRUE(bounds);
            // The stem sews across its 3 mm; a serif across its 2.5 mm thickness (where the
            // cut reaches into the stem, a little more).
            EXPECT_LE(widestSpan(*satin), 4.0) << bounds->minY;
        }
}

// A slab serif cut off its stem keeps its flat ends whole as its column's ends: its rails
// run along its top and bottom, and its rows stand square across it. Split at one corner of
// each end (a slab's ends tie for the furthest points along the cut), the rails paired the
// slab's top and bottom a whole end's height apart: Bree Serif's feet leaned 43°.
TEST(OutlineSatinConversion, SlabSerifRowsStandSquareAcrossTheSlab)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> letter;
    };
    const std::vector<Case> cases = {
        {"an I whose serifs reach out evenly",
         shape({rectangle(0, 0, 3, 30), rectangle(-3, 0, 6, 3), rectangle(-3, 27, 6, 30)})},
        {"an I whose serifs reach out unevenly",
         shape({rectangle(0, 0, 3, 30), rectangle(-2, 0, 5, 2.5), rectangle(-1.5, 27.5, 5.5, 30)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = OutlineSatinConversion::convert(c.letter, {}, "I");
        int serifs = 0;
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            std::vector<FPoint> points = satin->rails.left.points;
            points.insert(points.end(), satin->rails.right.points.begin(), satin->rails.right.points.end());
            const auto bounds = Polyline{points, false}.bounds();
            ASSERT_TRUE(bounds);
            if (bounds->minY < 10 && bounds->maxY > 20) // the stem
                continue;
            ++serifs;
            // The mean lean of its rows off upright, across the slab.
            double sum = 0;
            for (int k = 1; k < 40; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                sum += std::atan2(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) * 180 / 3.14159265358979323846;
            }
            EXPECT_LE(sum / 39, 5.0) << bounds->minY;
        }
        EXPECT_EQ(serifs, 2);
    }
}

// Parts drawn apart are set apart: a dot resting under a bar (as in "!") cuts the bar back
// around it, a mark above a letter moves up, and parts side by side stay where they are.
TEST(OutlineSatinConversion, PartsDrawnApartAreSetApart)
{
    OutlineSatinConversion::Options options;
    options.partGapMM = 2.0;
    // The vertical gap between the pieces lying above `splitY` and those below it.
    auto gapBetween = [](const OutlineSatinConversion::Result& result, double splitY) {
        double upperFoot = -std::numeric_limits<double>::infinity();
        double lowerTop = std::numeric_limits<double>::infinity();
        for (const auto& object : result.objects) {
            std::vector<FPoint> points;
            if (const auto* satin = object.as<SatinObject>()) {
                points = satin->rails.left.points;
                points.insert(points.end(), satin->rails.right.points.begin(), satin->rails.right.points.end());
            } else if (const auto* fill = object.as<FillObject>()) {
                points = fill->outline.points;
            }
            const auto bounds = Polyline{points, false}.bounds();
            if (!bounds)
                continue;
            if (bounds->maxY <= splitY)
                upperFoot = std::max(upperFoot, bounds->maxY);
            else
                lowerTop = std::min(lowerTop, bounds->minY);
        }
        return lowerTop - upperFoot;
    };
    // "!": a bar from −25 to −4.5 and a dot from −4 to 0 (y grows downwards, baseline 0).
    const auto bang = shape({rectangle(0, -25, 3, -4.5), rectangle(0, -4, 3, 0)});
    EXPECT_NEAR(gapBetween(OutlineSatinConversion::convert(bang, {}, "!"), -4.2), 0.5, 0.05);
    const auto apart = OutlineSatinConversion::convert(bang, options, "!");
    EXPECT_NEAR(gapBetween(apart, -4.2), 2.0, 0.1);
    // The dot stays on the baseline.
    double dotFoot = -std::numeric_limits<double>::infinity();
    for (const auto& object : apart.objects)
        if (const auto* satin = object.as<SatinObject>(); satin && satin->rails.left.bounds()->minY > -4.2)
            dotFoot = std::max({dotFoot, satin->rails.left.bounds()->maxY, satin->rails.right.bounds()->maxY});
        else if (const auto* fill = object.as<FillObject>(); fill && fill->outline.bounds()->minY > -4.2)
            dotFoot = std::max(dotFoot, fill->outline.bounds()->maxY);
    EXPECT_NEAR(dotFoot, 0, 0.01);
    // "É"-like: a mark 0.5 mm above a bar moves up to a sixth more than the 2 mm above it.
    const auto accent = shape({rectangle(0, -25, 20, -21), rectangle(6, -28, 12, -25.5)});
    EXPECT_NEAR(gapBetween(OutlineSatinConversion::convert(accent, options, "É"), -25.2), 2.0 * 7 / 6, 0.05);
    EXPECT_NEAR(gapBetween(OutlineSatinConversion::convert(accent, {}, "É"), -25.2), 0.5, 0.05);
    // Side by side (the dots of "ä") nothing moves.
    const auto dots = shape({rectangle(0, 0, 3, 3), rectangle(3.5, 0, 6.5, 3)});
    EXPECT_EQ(counted(OutlineSatinConversion::convert(dots, options, "¨")).area, counted(OutlineSatinConversion::convert(dots, {}, "¨")).area);
}

// Where strokes meet without one running straight through (a "Y"), or a stub is too short
// to be a column (the arms of a "t" crossbar), a neighbouring column sews it: the letter is
// all satin, nothing lost and nothing sewn twice, and no stitch runs much longer than the
// stroke is wide. These were fill patches among the columns.
TEST(OutlineSatinConversion, JunctionsAndStubsSewAsSatin)
{
    auto bar = [](double angleDegrees, double length, double width) {
        const double a = angleDegrees * 3.14159265358979323846 / 180;
        const FPoint u{std::cos(a), std::sin(a)}, v{-u.y * width / 2, u.x * width / 2};
        const FPoint tip{u.x * length, u.y * length};
        return Polyline{{{v.x, v.y}, {tip.x + v.x, tip.y + v.y}, {tip.x - v.x, tip.y - v.y}, {-v.x, -v.y}}, true};
    };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        int satins;
    };
    const std::vector<Case> cases = {
        {"Y", shape({bar(90, 15, 3.2), bar(210, 15, 3.2), bar(330, 15, 3.2)}), 3},
        {"t", shape({rectangle(0, 0, 3.2, 30), rectangle(-5, 8, 8.2, 11.2)}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = OutlineSatinConversion::convert(c.regions, {}, "x");
        const Counts counts = counted(result);
        EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
        EXPECT_GE(counts.satins, c.satins);
        EXPECT_NEAR(counts.area, regionArea(c.regions), 0.03 * regionArea(c.regions));
        for (const auto& object : result.objects) {
            if (const auto* satin = object.as<SatinObject>()) {
                EXPECT_LE(widestSpan(*satin), 1.6 * 3.2 + 0.05);
            }
        }
    }
}

// Where a bar crosses a stem (a "t", a "+"), the stroke running straight through the crossing
// sews it while the others end at its sides. Ended past the crossing's widest circle, which
// reaches its inner corners, they leave the through stroke a block longer than it is wide,
// its rows running up and down the stem; ended at its sides, its rows are as long as it is wide.
TEST(OutlineSatinConversion, BranchesEndAtTheSidesOfTheStrokeThroughTheirCrossing)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        double width; // of both strokes
    };
    const std::vector<Case> cases = {
        {"t", shape({rectangle(0, 0, 3.2, 30), rectangle(-5, 18, 8.2, 21.2)}), 3.2},
        {"plus", shape({rectangle(0, 0, 3, 20), rectangle(-7, 8.5, 10, 11.5)}), 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widest = [&](bool toThroughStroke) {
            OutlineSatinConversion::Options options;
            options.branchesToThroughStroke = toThroughStroke;
            const auto result = OutlineSatinConversion::convert(c.regions, options, "x");
            const Counts counts = counted(result);
            EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
            EXPECT_GE(counts.satins, 3);
            EXPECT_NEAR(counts.area, regionArea(c.regions), 0.03 * regionArea(c.regions));
            double most = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    most = std::max(most, widestSpan(*satin));
            return most;
        };
        EXPECT_GE(widest(false), 1.3 * c.width);
        EXPECT_LE(widest(true), 1.2 * c.width);
    }
}

// Two diagonals crossing (an "X") thin to two junctions a little apart, and the strokes were
// paired through the short link between them, each a leg of one diagonal and a leg of the
// other turning twice: the crossing was sewn in rows lying across both diagonals. Run
// straight through, the wider diagonal (clearly wider, as the thick and thin diagonals of a
// slab serif "X") sews the crossing as one column from end to end, its rows squarer across
// it, and the other's legs end at its sides.
TEST(OutlineSatinConversion, TheWiderDiagonalRunsStraightThroughACrossing)
{
    struct Case {
        const char* name;
        double wide, narrow, wideDegrees, narrowDegrees;
    };
    const std::vector<Case> cases = {
        {"steep", 4.2, 3.4, 50, 130},
        {"wider", 4.2, 3.0, 52, 128},
        {"heavier", 4.4, 3.6, 48, 132},
    };
    constexpr double kLength = 24;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regions = shape({centredBar(c.wideDegrees, kLength, c.wide), centredBar(c.narrowDegrees, kLength, c.narrow)});
        // The row sewn nearest the crossing's centre (the origin), its length.
        auto centreRow = [](const OutlineSatinConversion::Result& result) {
            double nearest = std::numeric_limits<double>::infinity(), length = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    for (int k = 0; k <= 200; ++k) {
                        const FPoint a = pointAt(satin->rails.left, k / 200.0), b = pointAt(satin->rails.right, k / 200.0);
                        const double off = std::hypot((a.x + b.x) / 2, (a.y + b.y) / 2);
                        if (off < nearest) {
                            nearest = off;
                            length = a.distance(b);
                        }
                    }
            return length;
        };
        auto longest = [](const OutlineSatinConversion::Result& result) {
            double most = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    most = std::max(most, std::min(satin->rails.left.length(), satin->rails.right.length()));
            return most;
        };
        const auto paired = convertedCrossing(regions, false), straight = convertedCrossing(regions, true);
        EXPECT_GE(centreRow(paired), 1.25 * c.wide);
        EXPECT_LE(centreRow(straight), 1.3 * c.wide);
        EXPECT_LT(centreRow(straight), centreRow(paired) - 0.05);
        EXPECT_GE(longest(straight), 0.9 * kLength);
    }
}

// Only a stroke clearly the wider of two crossing, by more than a twelfth but less than half as
// wide again, runs straight through the crossing as one column from end to end: strokes of
// about one width, or a hairline across a stroke about twice as wide, cross otherwise (at one
// node, the straighter running through, or forked as before).
TEST(OutlineSatinConversion, OnlyAClearlyButNotMuchWiderDiagonalRunsStraightThrough)
{
    constexpr double kLength = 24, kNarrow = 3.0, kWideDegrees = 50;
    struct Case {
        double wider; // the wide bar's width over the narrow one's
        bool through;
    };
    // (Either side of each edge of the band, by a little more than the widths as measured past
    // the crossing differ from those drawn.)
    const std::vector<Case> cases = {{1.04, false}, {1.12, true}, {1.45, true}, {1.55, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wider);
        const auto regions = shape({centredBar(kWideDegrees, kLength, c.wider * kNarrow), centredBar(180 - kWideDegrees, kLength, kNarrow)});
        OutlineSatinConversion::Options options;
        options.straightThroughCrossings = true;
        const auto result = OutlineSatinConversion::convert(regions, options, "x");
        EXPECT_EQ(counted(result).fills, 0) << ::testing::PrintToString(result.fallbacks);
        // A column from one end of the wide bar to the other.
        bool wideThrough = false;
        for (const auto& object : result.objects)
            if (const auto* satin = object.as<SatinObject>()) {
                const auto& left = satin->rails.left.points;
                const auto& right = satin->rails.right.points;
                const FPoint from{(left.front().x + right.front().x) / 2, (left.front().y + right.front().y) / 2};
                const FPoint to{(left.back().x + right.back().x) / 2, (left.back().y + right.back().y) / 2};
                const double degrees = std::atan2(to.y - from.y, to.x - from.x) * 180 / std::numbers::pi;
                const double off = std::fabs(std::remainder(degrees - kWideDegrees, 180.0));
                wideThrough = wideThrough || (from.distance(to) > 0.9 * kLength && off < 10);
            }
        EXPECT_EQ(wideThrough, c.through);
    }
}

// Two diagonals crossing at a narrow angle (the steep diagonals of a condensed "X", about 60
// degrees apart) thin to two forks further apart than the junctions' radius, and the link
// between them was sewn as a piece of its own, a block whose rows lay level across both
// diagonals, 1.6 times as long as a diagonal is wide. With crossings run through, one runs
// straight through the crossing whatever the two widths, its rows across it there, and the
// other's halves end at its sides.
TEST(OutlineSatinConversion, DiagonalsCrossingAtANarrowAngleRunOneStraightThrough)
{
    constexpr double kLength = 24;
    struct Case {
        const char* name;
        double wide, narrow, wideDegrees, narrowDegrees;
    };
    const std::vector<Case> cases = {
        {"one width", 2.4, 2.4, 60, 120},
        {"steeper", 2.4, 2.4, 58, 122},
        {"a little wider", 2.5, 2.4, 60, 120},
        {"a little wider, less steep", 2.5, 2.4, 62, 118},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regions = shape({centredBar(c.wideDegrees, kLength, c.wide), centredBar(c.narrowDegrees, kLength, c.narrow)});
        // The longest row sewn across the crossing's centre (the origin).
        auto longestRowAtCentre = [&](bool straight) {
            const auto result = convertedCrossing(regions, straight);
            double most = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    for (int k = 0; k <= 200; ++k) {
                        const FPoint a = pointAt(satin->rails.left, k / 200.0), b = pointAt(satin->rails.right, k / 200.0);
                        if (std::hypot((a.x + b.x) / 2, (a.y + b.y) / 2) < c.narrow / 2)
                            most = std::max(most, a.distance(b));
                    }
            return most;
        };
        const double block = longestRowAtCentre(false), straight = longestRowAtCentre(true);
        EXPECT_GE(block, 1.55 * c.wide);
        EXPECT_LE(straight, 1.4 * c.wide);
        EXPECT_LT(straight, block - 0.25 * c.wide);
    }
}

// A diagonal stroke whose ends are cut level (a "/", the steep legs of a condensed "X") has
// each end cut square a little in from it and sewn as a short end piece. The first end was cut
// while the other still slanted, that end's mismatch shared out over the stroke, and the cut
// could stand two stroke widths or more in, its end piece fanning its rows all that way (the
// cap line end of Barlow's "X", 5 rows overlong at 25 mm); it is cut again once the other end
// is square.
TEST(OutlineSatinConversion, LevelEndsOfADiagonalAreCutNearTheirEnds)
{
    struct Case {
        double height, width, degrees;
    };
    const std::vector<Case> cases = {{25, 3.4, 25}, {25, 1.6, 25}, {12, 2.2, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " high, " << c.width << " wide, " << c.degrees << " degrees");
        const double slant = c.degrees * std::numbers::pi / 180, half = c.width / 2 / std::cos(slant);
        const double run = c.height * std::tan(slant);
        const auto regions =
            shape({Polyline{{{-half, 0}, {half, 0}, {run + half, c.height}, {run - half, c.height}}, true}});
        OutlineSatinConversion::Options options;
        options.flatEnds = true;
        const auto result = OutlineSatinConversion::convert(regions, options, "/");
        EXPECT_EQ(counted(result).fills, 0) << ::testing::PrintToString(result.fallbacks);
        // How far each end piece reaches along the stroke from the level line it ends on.
        int ends = 0;
        for (const auto& object : result.objects)
            if (const auto* satin = object.as<SatinObject>()) {
                double lowest = c.height, highest = 0;
                for (const auto* rail : {&satin->rails.left, &satin->rails.right})
                    for (const FPoint& p : rail->points) {
                        lowest = std::min(lowest, p.y);
                        highest = std::max(highest, p.y);
                    }
                if (highest - lowest > c.height / 2)
                    continue;
                ++ends;
                // (Cut first with the other end slanted, one reached 2.0 to 2.4 widths in.)
                EXPECT_LE((highest - lowest) / std::cos(slant), 1.4 * c.width);
            }
        EXPECT_EQ(ends, 2);
    }
}

// Two strokes crossing at a slant (the diagonals of an "x", 70 degrees apart) part their
// centre lines into two forks a little apart, and the strokes through the forks pair the
// wrong way: the left halves of both run as one column round the crossing ("<"), its rows
// there 4.7 mm long on strokes 2.8 mm wide. With crossings run through, strokes of one width
// cross at one node: one diagonal runs through the crossing from end to end and the other's
// halves end at its sides.
TEST(OutlineSatinConversion, SlantedCrossingsJoinedAtOneNodeRunOneStrokeThrough)
{
    constexpr double kLength = 20, kWidth = 2.8;
    const auto regions = shape({centredBar(55, kLength, kWidth), centredBar(125, kLength, kWidth)});
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "joined" : "forked");
        OutlineSatinConversion::Options options;
        options.straightThroughCrossings = joined;
        const auto result = OutlineSatinConversion::convert(regions, options, "x");
        const Counts counts = counted(result);
        EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
        EXPECT_NEAR(counts.area, regionArea(regions), 0.01 * regionArea(regions));
        double widest = 0;
        int through = 0;
        for (const auto& object : result.objects)
            if (const auto* satin = object.as<SatinObject>()) {
                widest = std::max(widest, widestSpan(*satin));
                const auto& left = satin->rails.left.points;
                const auto& right = satin->rails.right.points;
                const FPoint from{(left.front().x + right.front().x) / 2, (left.front().y + right.front().y) / 2};
                const FPoint to{(left.back().x + right.back().x) / 2, (left.back().y + right.back().y) / 2};
                // From one end of a bar to the other, through the crossing.
                if (from.distance(to) > 0.9 * kLength)
                    ++through;
            }
        EXPECT_EQ(through, joined ? 1 : 0);
        if (joined)
            EXPECT_LE(widest, 1.35 * kWidth);
        else
            EXPECT_GE(widest, 1.6 * kWidth);
    }
}

// Satin rows join the rails at equal shares of their lengths. Where corners are cut along
// their bisectors, each leg's outer rail runs on round the corner while its inner rail stops,
// and every row of the leg leans. A leg that runs through to the outer corner (its rails
// along its own sides) and a leg cut square against its inner side keep the rows square.
TEST(OutlineSatinConversion, CornerColumnsSewRowsSquareToTheirLegs)
{
    // The mean angle (degrees) of a straight column's rows off square to its axis (from the
    // middle of its start to the middle of its end), weighted by the column's length.
    auto rowLean = [](const SatinObject& satin, double& weight) {
        auto pointAt = [](const Polyline& rail, double share) {
            const double target = rail.length() * share;
            double travelled = 0;
            for (std::size_t i = 1; i < rail.points.size(); ++i) {
                const FPoint a = rail.points[i - 1], b = rail.points[i];
                const double step = a.distance(b);
                if (step > 0 && travelled + step >= target) {
                    const double t = (target - travelled) / step;
                    return FPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                }
                travelled += step;
            }
            return rail.points.back();
        };
        const auto& l = satin.rails.left.points;
        const auto& r = satin.rails.right.points;
        const FPoint axis{(l.back().x + r.back().x - l.front().x - r.front().x) / 2,
                          (l.back().y + r.back().y - l.front().y - r.front().y) / 2};
        const double axisLength = std::hypot(axis.x, axis.y);
        double sum = 0;
        int rows = 0;
        for (int k = 1; k < 20 && axisLength > 0; ++k) {
            const FPoint a = pointAt(satin.rails.left, k / 20.0), b = pointAt(satin.rails.right, k / 20.0);
            const double row = std::hypot(b.x - a.x, b.y - a.y);
            if (row <= 0)
                continue;
            sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * axis.x + (b.y - a.y) * axis.y) / (row * axisLength))) *
                   180 / 3.14159265358979323846;
            ++rows;
        }
        weight = (satin.rails.left.length() + satin.rails.right.length()) / 2;
        return rows > 0 ? sum / rows : 0;
    };
    // A leg 3.2 wide and 30 long from an apex at (12, 0), 18° off upright to one side.
    auto leg = [](double side) {
        const double a = 18 * 3.14159265358979323846 / 180;
        const FPoint u{side * std::sin(a), std::cos(a)}, v{-u.y * 1.6, u.x * 1.6};
        const FPoint top{12, 0}, foot{12 + 30 * u.x, 30 * u.y};
        return Polyline{{{top.x + v.x, top.y + v.y},
                         {foot.x + v.x, foot.y + v.y},
                         {foot.x - v.x, foot.y - v.y},
                         {top.x - v.x, top.y - v.y}},
                        true};
    };
    // The inside corner at (x, y) between two sides running off towards (dx, 0) and (0, dy)
    // (each ±1), filled out to a quarter circle of radius `r`: a rounded corner.
    auto fillet = [](double x, double y, double dx, double dy, double r) {
        const FPoint centre{x + dx * r, y + dy * r};
        Polyline ring{{{x, y}}, true};
        for (int k = 0; k <= 12; ++k) {
            const double a = k * 3.14159265358979323846 / 24;
            ring.points.push_back({centre.x - dx * r * std::sin(a), centre.y - dy * r * std::cos(a)});
        }
        return ring;
    };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        double mostDegrees;
    };
    const std::vector<Case> cases = {
        {"L", shape({rectangle(0, 0, 3.2, 30), rectangle(0, 26.8, 20, 30)}), 3},
        {"E", shape({rectangle(0, 0, 3.2, 30), rectangle(0, 0, 18, 3.2), rectangle(0, 13.4, 15, 16.6),
                     rectangle(0, 26.8, 18, 30)}),
         3},
        // A slab serif "E" without its middle arm: the stem runs into both arms and into the
        // serifs jutting out left of it over rounded corners, as Bree Serif's. Each corner
        // butt joined alone, the end still mitred fans out into its serif.
        {"E with rounded corners into slab serifs",
         shape({rectangle(-1.6, 0, 18, 2.8), rectangle(0, 0, 3.2, 30), rectangle(-1.6, 27.2, 18, 30),
                fillet(3.2, 2.8, 1, 1, 1.3), fillet(3.2, 27.2, 1, -1, 1.3), fillet(0, 2.8, -1, 1, 0.9),
                fillet(0, 27.2, -1, -1, 0.9)}),
         4},
        // Two legs with square feet meeting at a flat-topped apex: each leg cut square across
        // at the inner corner, the cap between sewn across. (A free end's rails still meet
        // where the centre line runs out, near a corner of the foot, which leans one leg.)
        {"Λ",
         PolygonGeometry::execute(PolygonGeometry::Operation::intersection, {leg(-1), leg(1)},
                                  {rectangle(-10, 1, 40, 40)}, 0, PolygonGeometry::Join::round,
                                  PolygonGeometry::Winding::nonZero),
         12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = convertedAsSatin(c.regions);
        double sum = 0, total = 0;
        for (const auto& object : result.objects)
            if (const auto* satin = object.as<SatinObject>()) {
                double weight = 0;
                const double lean = rowLean(*satin, weight);
                sum += lean * weight;
                total += weight;
                EXPECT_LE(widestSpan(*satin), 1.6 * 3.4);
            }
        ASSERT_GT(total, 0);
        EXPECT_LE(sum / total, c.mostDegrees);
    }
}

TEST(OutlineSatinConversion, LegsEndingOnSlantedCutsSewSquareRows)
{
    // A leg 3.2 wide running 25° off upright, as the legs of a "V" or the feet of an "A": its
    // ends are cut along level lines, slanted to the leg. Paired at equal shares of their
    // lengths, rails that take the slanted ends in lean every row of the leg; cut square
    // where the straight stretch ends, the leg's rows stand square and only the short end
    // pieces turn.
    const double pi = 3.14159265358979323846, slant = 25 * pi / 180;
    const FPoint up{std::sin(slant), std::cos(slant)};
    const double half = 1.6 / std::cos(slant); // half the leg's width along a level line
    // A "/" stroke from (x, 0) up to the height 30, its foot and top cut level.
    auto slash = [&](double x, double side) {
        const double top = 30 * std::tan(slant) * side;
        return Polyline{{{x - half, 0}, {x + half, 0}, {x + top + half, 30}, {x + top - half, 30}}, true};
    };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
    };
    const std::vector<Case> cases = {
        {"/", shape({slash(0, 1)})},
        // Two legs meeting on the baseline, their tops cut level.
        {"V", shape({slash(0, 1), slash(0, -1)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& regions = c.regions;
        // The mean lean of the rows, with the slanted ends squared or left as they were.
        double lowest = 100, highest = -100;
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            const auto result = convertedAsSatin(regions, options);
            // Rows taken as the satin takes them, held against the leg they lie on (left of
            // the middle the one rising to the left in the "V"), weighted by the length they sew.
            double sum = 0, total = 0;
            lowest = 100;
            highest = -100;
            for (const auto& object : result.objects) {
                const auto* satin = object.as<SatinObject>();
                if (!satin)
                    continue;
                for (const auto* rail : {&satin->rails.left, &satin->rails.right})
                    for (const FPoint& p : rail->points) {
                        lowest = std::min(lowest, p.y);
                        highest = std::max(highest, p.y);
                    }
                const double length = (satin->rails.left.length() + satin->rails.right.length()) / 2;
                for (int k = 1; k < 40; ++k) {
                    const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                    const double row = std::hypot(b.x - a.x, b.y - a.y);
                    if (row <= 0)
                        continue;
                    const FPoint leg{c.name[0] == 'V' && a.x + b.x < 0 ? -up.x : up.x, up.y};
                    sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * leg.x + (b.y - a.y) * leg.y) / row)) * 180 /
                           pi * length;
                    total += length;
                }
            }
            EXPECT_GT(total, 0);
            return total > 0 ? sum / total : 90.0;
        };
        // The slant shared out over the leg leans every row by about as much; squared, only
        // the rows of the short end pieces still turn.
        OutlineSatinConversion::Options asDrawn;
        asDrawn.squareSlantedEnds = false;
        asDrawn.squareStemsAtBranches = false;
        asDrawn.squareStretchesAtBends = false;
        EXPECT_GE(lean(asDrawn), 18.0);
        EXPECT_LE(lean({}), 10.0);
        // The end pieces keep to the outline: the letter stands on the baseline at its height.
        EXPECT_NEAR(lowest, regions.front().outline.bounds()->minY, 0.05);
        EXPECT_NEAR(highest, 30, 0.05);
    }
}

// A band round an arc from `from` to `to` degrees between radii `inner` and `outer`, its
// end at `from` cut slanted: the outer rail starts `slant` degrees further round.
Polyline arcBand(double inner, double outer, double from, double slant, double to)
{
    const double d = 3.14159265358979323846 / 180;
    Polyline ring;
    ring.closed = true;
    for (int i = 0; i <= 60; ++i) {
        const double a = (from + slant + (to - from - slant) * i / 60) * d;
        ring.points.push_back({outer * std::cos(a), outer * std::sin(a)});
    }
    for (int i = 60; i >= 0; --i) {
        const double a = (from + (to - from) * i / 60) * d;
        ring.points.push_back({inner * std::cos(a), inner * std::sin(a)});
    }
    return ring;
}

// A concave bracket in the corner between a stem's side and a serif's top: the corner point
// and a quarter circle of radius `r` about (cx, cy) from `from` to `to` degrees.
Polyline bracket(FPoint corner, double cx, double cy, double r, double from, double to)
{
    const double d = 3.14159265358979323846 / 180;
    Polyline ring;
    ring.closed = true;
    for (int i = 0; i <= 12; ++i) {
        const double a = (from + (to - from) * i / 12) * d;
        ring.points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    ring.points.push_back(corner);
    return ring;
}

// Whether a free end is slanted, judged on the outline's corners round it. A stem standing
// on a bracketed serif foot draws the foot's centre line up off its middle a stroke and a
// half in from each tip, so that the tip's top corner, cut square, stands on neither side
// and one side seems to stop more than half a stroke short; where the line runs straight on
// to the tip, that corner is sided against the line's end and the tip stays square: the foot
// sews as one column to both tips (had its tips been squared, each would have gained an end
// piece). Round a curved terminal the line's end swings across, so the corners keep the side
// they stand on a stroke and a half in: the terminal cut slanted to its stroke is squared
// where its curve's rows stand square, its slanted end a short piece of its own.
TEST(OutlineSatinConversion, SerifFeetStaySquareWhileSlantedCurvedTerminalsAreSquared)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        std::size_t endPieces;
    };
    const std::vector<Case> cases = {
        // A stem 3.6 wide on a foot 1.5 thick reaching 3 past it on each side, bracketed by
        // quarter circles of radius 2 (y grows down; the baseline at 0).
        {"stem on a bracketed foot",
         shape({rectangle(18, -20, 21.6, 0), rectangle(15, -1.5, 24.7, 0),
                bracket({21.6, -1.5}, 23.6, -3.5, 2, 180, 90), bracket({18, -1.5}, 16, -3.5, 2, 0, 90)}),
         0},
        // Half a ring 2 wide whose end is cut 30 degrees off the radius.
        {"curved terminal cut slanted", shape({arcBand(8.5, 10.5, 50, -30, 250)}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineSatinConversion::Options asDrawn;
        asDrawn.squareSlantedEnds = false;
        const auto kept = counted(OutlineSatinConversion::convert(c.regions, asDrawn, "x"));
        const auto result = OutlineSatinConversion::convert(c.regions, {}, "x");
        const auto judged = counted(result);
        EXPECT_EQ(judged.fills, 0) << ::testing::PrintToString(result.fallbacks);
        EXPECT_EQ(judged.satins, kept.satins + int(c.endPieces));
        EXPECT_NEAR(judged.area, regionArea(c.regions), 0.03 * regionArea(c.regions));
    }
}

// A stem standing on a bracketed foot is cut back from the junction by the junction's radius,
// where the brackets start, and the foot's rows run up across the stem's end along the stem:
// 3.5 long on a foot 1.5 thick. With its ends moved into the flares, the stem runs on into the
// brackets while it is no more than a fifth wider, and the foot's rows under it are shorter.
TEST(OutlineSatinConversion, StemsRunOnIntoTheBracketsOfTheirFeet)
{
    // A stem 3.6 wide on a foot 1.5 thick reaching 3 past it on each side, bracketed by quarter
    // circles of radius 2 (y grows down; the baseline at 0).
    const auto letter = shape({rectangle(18, -20, 21.6, 0), rectangle(15, -1.5, 24.7, 0),
                               bracket({21.6, -1.5}, 23.6, -3.5, 2, 180, 90), bracket({18, -1.5}, 16, -3.5, 2, 0, 90)});
    struct Sewn {
        double stemFoot = -std::numeric_limits<double>::infinity(); // the stem's lowest rail point
        double stemWidest = 0, footWidest = 0;
    };
    auto sewn = [&](bool intoFlares) {
        OutlineSatinConversion::Options options;
        options.endsIntoFlares = intoFlares;
        Sewn out;
        for (const auto& object : convertedAsSatin(letter, options).objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            std::vector<FPoint> points = satin->rails.left.points;
            points.insert(points.end(), satin->rails.right.points.begin(), satin->rails.right.points.end());
            const auto bounds = Polyline{points, false}.bounds();
            if (!bounds)
                continue;
            if (bounds->minY < -10) {
                out.stemFoot = std::max(out.stemFoot, bounds->maxY);
                out.stemWidest = std::max(out.stemWidest, widestSpan(*satin));
            } else {
                out.footWidest = std::max(out.footWidest, widestSpan(*satin));
            }
        }
        return out;
    };
    const Sewn plain = sewn(false), flared = sewn(true);
    // Cut where the brackets start (3.5 above the baseline), the foot's rows 3.9 long; moved
    // into them (2.5 above), its rows 2.4 long and the stem's widest 4.2.
    EXPECT_LT(plain.stemFoot, -3.5);
    EXPECT_GT(plain.footWidest, 3.5);
    EXPECT_GE(flared.stemFoot, plain.stemFoot + 1.0);
    EXPECT_LE(flared.stemWidest, 1.2 * 3.6 + 0.05);
    EXPECT_LE(flared.footWidest, 2.6);
}

// Upright stems converted with `options`: the mean lean off level (degrees) of the satin rows,
// taken as the satin takes them, whose middles lie between the heights `low` and `high`. No
// part is sewn as fill, the pieces cover the stems, no row is wider than `widest`, and the
// lowest and highest rail points are kept in `lowest` and `highest`.
double levelRowLean(const std::vector<PolygonGeometry::Region>& regions, const OutlineSatinConversion::Options& options,
                    double low, double high, double widest, double& lowest, double& highest)
{
    const auto result = convertedAsSatin(regions, options);
    double sum = 0;
    int rows = 0;
    lowest = std::numeric_limits<double>::infinity();
    highest = -lowest;
    for (const auto& object : result.objects) {
        const auto* satin = object.as<SatinObject>();
        if (!satin)
            continue;
        for (const auto* rail : {&satin->rails.left, &satin->rails.right})
            for (const FPoint& p : rail->points) {
                lowest = std::min(lowest, p.y);
                highest = std::max(highest, p.y);
            }
        EXPECT_LE(widestSpan(*satin), widest);
        for (int k = 1; k < 40; ++k) {
            const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
            const double row = std::hypot(b.x - a.x, b.y - a.y);
            if (row <= 0 || (a.y + b.y) / 2 < low || (a.y + b.y) / 2 > high)
                continue;
            sum += std::asin(std::min(1.0, std::fabs(b.y - a.y) / row)) * 180 / 3.14159265358979323846;
            ++rows;
        }
    }
    EXPECT_GT(rows, 10);
    return rows > 0 ? sum / rows : 90.0;
}

// A stem whose head turns over a rounded corner into a spur (the wedge-topped "l", "i" and
// "u" of a slab serif) is one column from the spur's tip to its foot: one rail runs along the
// spur's top and across the head while the other stops under the spur, and the rows of the
// whole stem leaned some 30 degrees to share the difference out. The stem is cut square where
// its straight length ends and the head sewn as a short piece, its rows turning into the spur.
TEST(OutlineSatinConversion, StemsUnderASpurredHeadSewSquareRows)
{
    // A stem 3.2 wide and 20 high whose head juts `spur` out to the left, `thick` deep, its top
    // rising `wedge` to the right, the corner under the spur rounded to the radius `r`.
    auto stem = [&](double spur, double thick, double wedge, double r) {
        Polyline ring{{{0, 0}, {3.2, 0}, {3.2, 20 + wedge}, {-spur, 20}, {-spur, 20 - thick}}, true};
        appendInsideRound(ring, 20 - thick, r, true);
        return shape({ring});
    };
    struct Case {
        const char* name;
        double spur;
        std::vector<PolygonGeometry::Region> regions;
    };
    const std::vector<Case> cases = {
        {"short spur, level top", 1.6, stem(1.6, 2.2, 0, 0.8)},
        {"short spur, wedge top", 1.6, stem(1.6, 2.2, 1.0, 0.8)},
        {"long spur, wedge top, wide round", 2.4, stem(2.4, 2.2, 1.0, 1.4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the stem's straight length (between 2 and 14 high); a head's rows are
        // no wider than the head.
        double lowest = 0, highest = 0;
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            return levelRowLean(c.regions, options, 2, 14, 1.3 * (3.2 + c.spur), lowest, highest);
        };
        // (Stretches left whole at their bends: a rounded corner under a long spur is a bend
        // of its own, which the cut at a bend squares too.)
        OutlineSatinConversion::Options asDrawn;
        asDrawn.squareStretchesAtBends = false;
        OutlineSatinConversion::Options squared = asDrawn;
        squared.squareHookedEnds = true;
        EXPECT_GE(lean(asDrawn), 25.0);
        EXPECT_LE(lean(squared), 5.0);
        // The head keeps to the outline: the letter stands at its height.
        EXPECT_NEAR(lowest, 0, 0.05);
        EXPECT_NEAR(highest, c.regions.front().outline.bounds()->maxY, 0.05);
    }
}

// A stem whose slanted top turns at a sharp corner into a short spur (the heads of a slab
// serif "i", "j" or "u"): the spur is too short to be butt joined as a leg, and the corner was
// mitred, the head's rows fanning from the stem round the corner into the spur. With spurs
// butt joined, the spur runs on over the stem's head as a short column, its rows across the
// head no longer than the head is deep, and the stem is cut square under it. So at a stem's
// foot (the stem turned over: the foot of a serif "u" jutting right along the baseline, whose
// stem's end fanned into it where its bowl meets it).
TEST(OutlineSatinConversion, SpursButtJoinedToStemsSewRowsAcrossTheHead)
{
    struct Case {
        const char* name;
        double spur, thick, wedge;
        bool foot = false;
    };
    const std::vector<Case> cases = {
        {"short spur, wedge top", 2.5, 1.5, 0.9},
        {"longer spur, lower wedge", 2.8, 1.6, 0.6},
        {"deeper spur, steeper top", 2.5, 1.8, 1.2},
        {"near level top", 2.5, 1.5, 0.4},
        {"foot, slanted", 2.5, 1.5, 0.9, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stem 3.1 wide and 16 high, its top rising `wedge` to the right, the spur jutting
        // `spur` to the left, `thick` deep under the top's left end; a foot turned over about
        // the stem's bottom middle.
        auto placed = [&](FPoint p) { return c.foot ? FPoint{3.1 - p.x, -p.y} : p; };
        Polyline ring{{{0, 0}, {3.1, 0}, {3.1, 16 + c.wedge}, {-c.spur, 16}, {-c.spur, 16 - c.thick}, {0, 16 - c.thick}},
                      true};
        for (auto& p : ring.points)
            p = placed(p);
        const auto regions = shape({ring});
        // The longest row whose middle lies in the head, over the stem.
        auto longestHeadRow = [&](const OutlineSatinConversion::Options& options) {
            const auto result = convertedAsSatin(regions, options);
            double longest = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    for (int k = 1; k < 60; ++k) {
                        const FPoint a = pointAt(satin->rails.left, k / 60.0), b = pointAt(satin->rails.right, k / 60.0);
                        const FPoint middle = placed({(a.x + b.x) / 2, (a.y + b.y) / 2});
                        if (middle.x > 0 && middle.y > 16 - c.thick)
                            longest = std::max(longest, a.distance(b));
                    }
            return longest;
        };
        OutlineSatinConversion::Options mitred;
        OutlineSatinConversion::Options butted = mitred;
        butted.buttJoinSpurs = true;
        // (Mitred, 3.6 to 4.4 long over a head 1.9 to 3 deep.)
        EXPECT_GE(longestHeadRow(mitred), c.thick + c.wedge + 1.0);
        EXPECT_LE(longestHeadRow(butted), c.thick + c.wedge + 0.05);
    }
}

// Butt joining spurs lets only the pieces at a spur's join run their rows further along the
// stroke: the other corners of a region are judged as without. A stem whose spurred head is
// not joined (2 and 3.1 wide, 17 high), with an arm 4 wide and 8 long leaving its foot at 30
// degrees, converts the same with spurs butt joined as without (the arm's joins at the foot
// were held to a spur's allowance and came out otherwise).
TEST(OutlineSatinConversion, ButtJoinedSpursLoosenNoOtherJoin)
{
    const double pi = std::numbers::pi;
    for (const double stemWidth : {2.0, 3.1}) {
        SCOPED_TRACE(stemWidth);
        const Polyline stem{{{0, 0}, {stemWidth, 0}, {stemWidth, 17}, {-1.5, 16}, {-1.5, 15}, {0, 15}}, true};
        const FPoint along{std::cos(pi / 6), std::sin(pi / 6)}, across{-along.y, along.x}, foot{stemWidth / 2, 0};
        auto at = [&](double l, double w) {
            return FPoint{foot.x + along.x * l + across.x * w, foot.y + along.y * l + across.y * w};
        };
        const Polyline arm{{at(0, -2), at(8, -2), at(8, 2), at(0, 2)}, true};
        const auto regions = shape({stem, arm});
        OutlineSatinConversion::Options plain;
        OutlineSatinConversion::Options spurs = plain;
        spurs.buttJoinSpurs = true;
        const auto without = OutlineSatinConversion::convert(regions, plain, "x");
        const auto with = OutlineSatinConversion::convert(regions, spurs, "x");
        ASSERT_EQ(with.objects.size(), without.objects.size());
        for (std::size_t i = 0; i < with.objects.size(); ++i) {
            const auto* a = with.objects[i].as<SatinObject>();
            const auto* b = without.objects[i].as<SatinObject>();
            ASSERT_EQ(!a, !b) << i;
            if (a) {
                EXPECT_EQ(a->rails, b->rails) << i;
            }
        }
    }
}

// An arm 3.8 wide ending in a serif that drops off it at a right angle, the arm of a slab
// serif "E" or "z": 20 long, the serif `drop` below its side and `across` wide along it, the
// inner corner rounded to the radius 0.8. With `left` the serif stands at the arm's left end.
std::vector<PolygonGeometry::Region> armWithDroppedSerif(double drop, double across, bool left)
{
    constexpr double kLong = 20, kWide = 3.8, kRound = 0.8;
    const double pi = std::numbers::pi;
    // Drawn at the right end, then turned over as asked.
    Polyline ring{{{0, kWide}, {kLong, kWide}, {kLong, -drop}, {kLong - across, -drop}, {kLong - across, -kRound}}, true};
    for (int k = 1; k < 12; ++k) {
        const double a = k * pi / 24;
        ring.points.push_back({kLong - across - kRound + kRound * std::cos(a), -kRound + kRound * std::sin(a)});
    }
    ring.points.push_back({kLong - across - kRound, 0});
    ring.points.push_back({0, 0});
    if (left)
        for (FPoint& p : ring.points)
            p.x = kLong - p.x;
    return shape({ring});
}

// A bar 3.8 wide and 20 long across the top of a stem 4 wide and 21.2 high, a serif 4 along
// it dropping 2.6 below it at each end (the bar of a slab serif "T"): each end is a serif cut
// off the bar.
std::vector<PolygonGeometry::Region> barWithDroppedSerifs()
{
    return shape({rectangle(0, 21.2, 20, 25), rectangle(0, 18.6, 4, 21.2), rectangle(16, 18.6, 20, 21.2),
                  rectangle(8, 0, 12, 21.2)});
}

// A hooked end whose spur is a serif dropping off its arm, squared as hooked heads are, kept
// the drop with the arm's end: the rows turned from square across the arm into the drop,
// fanning round the inner corner (45 degrees off both the arm and the drop there) and
// running 1.3 to 1.5 times the arm's width at the outer corner (Bree Serif's "E", "z" and
// "1" laid 28 and 29 stitches over their strokes at 25 mm). A serif cut off the end of a
// bar, sewn whole from the cut, closed its rails at opposite corners of the serif and ran
// every row diagonally across it (Bree Serif's "T" laid 16 so at 25 mm). With the drop parted
// off along the line of the arm's side, the arm's rows stand square across it up to its end
// (longer only over the rounded corner), the drop's rows run across the drop, and no row fans.
TEST(OutlineSatinConversion, SerifsDroppingOffAnArmSewApartFromIt)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
    };
    const Case cases[] = {
        {"at the right end", armWithDroppedSerif(2.7, 3.8, false)},
        {"shorter and narrower, at the right end", armWithDroppedSerif(2.0, 3.0, false)},
        {"at the left end", armWithDroppedSerif(2.7, 3.8, true)},
        {"at both ends of a bar over a stem", barWithDroppedSerifs()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The worst row off both the arm's way and the drop's (a fanned row stands off both),
        // and the longest row.
        auto sewn = [&](const OutlineSatinConversion::Options& options, double& longest) {
            const auto result = convertedAsSatin(c.regions, options);
            const double worst = worstRowOffSquare(result, longest);
            longest = 0;
            for (const auto& object : result.objects)
                if (const auto* satin = object.as<SatinObject>())
                    longest = std::max(longest, widestSpan(*satin));
            return worst;
        };
        OutlineSatinConversion::Options hooked;
        hooked.squareHookedEnds = true;
        OutlineSatinConversion::Options parted = hooked;
        parted.partDroppedSerifs = true;
        double fannedLongest = 0, partedLongest = 0;
        const double fanned = sewn(hooked, fannedLongest), apart = sewn(parted, partedLongest);
        EXPECT_GE(fanned, 35.0);
        EXPECT_GE(fannedLongest, 1.3 * 3.8);
        EXPECT_LE(apart, 10.0);
        EXPECT_LE(partedLongest, 1.25 * 3.8);
    }
}

// A bar 2.1 thick and 24 long over a stem 3 wide, each end turning down through a bracket of
// the radius `bracket` into a drop 2.3 wide, tapering below it to 1.7 at its foot 4.1 below
// the bar's top (the bar of a serif "T"): the bar's centre line runs on round the bracket down
// each drop.
std::vector<PolygonGeometry::Region> barWithBracketedDrops(double bracket)
{
    const double pi = std::numbers::pi;
    constexpr double kTop = 25, kUnder = 22.9, kFoot = 21.9, kLong = 24, kDrop = 2.3, kTaper = 0.6;
    std::vector<Polyline> rings{rectangle(0, kUnder, kLong, kTop), rectangle(10.5, 0, 13.5, kUnder + 0.05)};
    for (const bool left : {false, true}) {
        const double inner = kLong - kDrop;
        Polyline drop{{{kLong, kUnder + 0.05},
                       {kLong, kFoot - 1},
                       {inner + kTaper, kFoot - 1},
                       {inner, kUnder - bracket},
                       {inner, kUnder + 0.05}},
                      true};
        Polyline fillet{{{inner + 0.05, kUnder + 0.05}, {inner + 0.05, kUnder - bracket}}, true};
        for (int k = 0; k <= 12; ++k) {
            const double a = k * pi / 24;
            fillet.points.push_back({inner - bracket + bracket * std::cos(a), kUnder - bracket + bracket * std::sin(a)});
        }
        fillet.points.push_back({inner - bracket, kUnder + 0.05});
        for (Polyline* ring : {&drop, &fillet}) {
            if (left)
                for (FPoint& p : ring->points)
                    p.x = kLong - p.x;
            rings.push_back(*ring);
        }
    }
    // (Turned over, a ring runs the other way round: each is set to run anticlockwise again.)
    for (Polyline& ring : rings) {
        double twice = 0;
        for (std::size_t i = 0; i < ring.points.size(); ++i) {
            const FPoint& a = ring.points[i];
            const FPoint& b = ring.points[(i + 1) % ring.points.size()];
            twice += a.x * b.y - a.y * b.x;
        }
        if (twice < 0)
            std::reverse(ring.points.begin(), ring.points.end());
    }
    return shape(rings);
}

// A bar cut off its stem whose end turns down through a wide bracket into a tapering drop (the
// bracketed drop serifs of Noto Serif's "T" and "E", Lora's "T" and "E"): its centre line runs
// on round the corner down the drop, and the column from the cut to the drop's foot fanned its
// rows round the bracket, the rows at the outer corner running along the bar and the drop at
// once. With dropped serifs parted off their arms, the bar's end is sewn on square to the bar
// and the drop across, no row fanning, none longer than the fanned ones.
TEST(OutlineSatinConversion, BracketedDropsAtTheEndsOfACutBarSewApartFromIt)
{
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
    };
    const Case cases[] = {
        {"under a bracket half as deep as the bar is thick", barWithBracketedDrops(1.1)},
        {"under a narrower bracket", barWithBracketedDrops(0.9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows beside the stem (the bar's ends and the drops): the worst off both level and
        // upright (a fanned row stands off both), and the longest.
        auto sewn = [&](const OutlineSatinConversion::Options& options, double& longest) {
            return worstRowOffSquare(convertedAsSatin(c.regions, options), longest,
                                     [](FPoint a, FPoint b) { return std::fabs((a.x + b.x) / 2 - 12) < 5; });
        };
        OutlineSatinConversion::Options hooked;
        hooked.squareHookedEnds = true;
        OutlineSatinConversion::Options parted = hooked;
        parted.partDroppedSerifs = true;
        double fannedLongest = 0, partedLongest = 0;
        const double fanned = sewn(hooked, fannedLongest), apart = sewn(parted, partedLongest);
        EXPECT_GE(fanned, 30.0);
        EXPECT_LE(apart, 10.0);
        EXPECT_LE(partedLongest, fannedLongest + 0.05);
    }
}

// A stem under a flat-topped head whose spur juts out over a wide bracket (the heads of a
// serif "u"), its hooked end squared, sewed the head as a short piece whose rows turned from
// square at the cut into the spur: above the stem they ran from the bracket up across to the
// head's far corner, longer than the stem is wide. With the spur parted off along the line of
// the stem's side, the head's rows over the stem lie level as the stem's do, and none is
// longer than the stem is wide (with a little to spare).
TEST(OutlineSatinConversion, SpursPartedOffHookedHeadsLeaveTheHeadsRowsLevel)
{
    // A stem 3.2 wide and 20 high whose flat head juts `spur` out to the left, `thick` deep,
    // the bracket under the spur rounded to the radius `r`.
    auto stem = [&](double spur, double thick, double r) {
        Polyline ring{{{0, 0}, {3.2, 0}, {3.2, 20}, {-spur, 20}, {-spur, 20 - thick}}, true};
        appendInsideRound(ring, 20 - thick, r, true);
        return shape({ring});
    };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
    };
    const std::vector<Case> cases = {
        {"short spur, wide bracket", stem(1.8, 1.0, 2.0)},
        {"long spur, wide bracket", stem(2.6, 1.2, 2.4)},
    };
    // The rows whose middles lie over the stem within its head (above 16.5): their mean lean off
    // level, and the longest row of any piece.
    auto measured = [&](const std::vector<PolygonGeometry::Region>& regions,
                        const OutlineSatinConversion::Options& options, double& longest) {
        const double pi = std::numbers::pi;
        double sum = 0;
        int rows = 0;
        longest = 0;
        for (const auto& object : convertedAsSatin(regions, options).objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            longest = std::max(longest, widestSpan(*satin));
            for (int k = 1; k < 40; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                const double row = std::hypot(b.x - a.x, b.y - a.y);
                const FPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
                if (row <= 0 || middle.y < 16.5 || middle.x < 0.8 || middle.x > 2.4)
                    continue;
                sum += std::asin(std::min(1.0, std::fabs(b.y - a.y) / row)) * 180 / pi;
                ++rows;
            }
        }
        EXPECT_GT(rows, 3);
        return rows > 0 ? sum / rows : 90.0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineSatinConversion::Options hooked;
        hooked.squareHookedEnds = true;
        OutlineSatinConversion::Options spurs = hooked;
        spurs.partSpursOffHookedHeads = true;
        double hookedLongest = 0, spursLongest = 0;
        const double turned = measured(c.regions, hooked, hookedLongest);
        const double level = measured(c.regions, spurs, spursLongest);
        EXPECT_GE(turned, 15.0);
        EXPECT_GE(hookedLongest, 1.2 * 3.2);
        EXPECT_LE(level, 3.0);
        EXPECT_LE(spursLongest, 1.1 * 3.2);
    }
}

// Stems 4 wide and 25 high, each with a serif jutting 2 out from its top, 3.2 deep, and
// diagonals 3.9 wide leaving the heads (20.4 degrees off upright) to meet on the baseline.
std::vector<PolygonGeometry::Region> serifedDiagonals()
{
    return shape({rectangle(0, 0, 4, 25), rectangle(-2, 21.8, 0, 25),
                  Polyline{{{10.8, 0}, {14.95, 0}, {5.65, 25}, {1.5, 25}}, true}, rectangle(21.75, 0, 25.75, 25),
                  rectangle(25.75, 21.8, 27.75, 25), Polyline{{{10.8, 0}, {14.95, 0}, {24.25, 25}, {20.1, 25}}, true}});
}

// A diagonal leaving the head of a stem whose serif juts out the other way (the diagonals of
// a slab serif "M") runs on through the head to the serif's tip: sewn as one column, its rails
// part round the head (one across the top, the other down the stem and under the serif) and
// the diagonal's rows lean far along it, their stitches long. Cut square where the diagonal's
// straight stretch starts and its end parted along the line of its side, and cut square again
// above the apex, the diagonal's rows stand square across it and the serif with the stem's
// top is a short column of its own.
TEST(OutlineSatinConversion, DiagonalsLeavingASerifedHeadSewSquareRows)
{
    const double pi = 3.14159265358979323846;
    const FPoint down{0.372 / std::hypot(0.372, 1.0), -1.0 / std::hypot(0.372, 1.0)};
    const auto regions = serifedDiagonals();
    const double width = 4.15 * -down.y;
    // The rows of the left diagonal's straight stretch (their middles between the heights 7
    // and 16), held against the diagonal: their mean lean off square, and the longest row.
    auto measured = [&](const OutlineSatinConversion::Options& options, double& longest) {
        const auto result = convertedAsSatin(regions, options);
        double sum = 0;
        int rows = 0;
        longest = 0;
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            longest = std::max(longest, widestSpan(*satin));
            for (int k = 1; k < 40; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                const double row = std::hypot(b.x - a.x, b.y - a.y);
                const FPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
                if (row <= 0 || middle.y < 7 || middle.y > 16 || middle.x > 12.8)
                    continue;
                sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * down.x + (b.y - a.y) * down.y) / row)) * 180 / pi;
                ++rows;
            }
        }
        EXPECT_GT(rows, 10);
        return rows > 0 ? sum / rows : 90.0;
    };
    double wholeLongest = 0, apartLongest = 0;
    OutlineSatinConversion::Options apart;
    apart.squareHeadsOfDiagonals = true;
    const double whole = measured({}, wholeLongest), parted = measured(apart, apartLongest);
    EXPECT_GE(whole, 20.0);
    EXPECT_LE(parted, 8.0);
    EXPECT_GE(wholeLongest, 1.8 * width);
    EXPECT_LE(apartLongest, 1.6 * width);
}

// A diagonal 4.5 across, 27 degrees off upright, between two slab serifs 3.2 thick that jut
// out little beside it (the arm of a slab serif "Y" or "x"), the diagonal meeting each
// underside at a slant.
std::vector<PolygonGeometry::Region> diagonalBetweenSlabs()
{
    return shape({rectangle(1.7, 21.8, 8.2, 25), Polyline{{{14, 0}, {18.5, 0}, {6.5, 23.5}, {2, 23.5}}, true},
                  rectangle(11.6, 0, 18.8, 3.2)});
}

// With diagonals' heads apart, the diagonal is cut square where its straight stretch ends and
// the slab beyond sewn with the diagonal's end across its narrowest, upright: its rows reached
// from the slab's outer edge down past its underside into the wedge of the diagonal below it,
// half as long again as the slab is thick. Parted along the underside, the slab's upright rows
// are no longer than it is thick, and the wedge's rows run on square to the diagonal as its
// own rows do (rows from the cut to the underside lay along the diagonal, a lump at another
// angle); no row grows longer, and the pieces still cover the letter (convertedAsSatin). The
// wedge alone goes without underlay: sewn with it, it stacked where the diagonal's end, the
// slab's rows pulled past the underside and its own rows meet at its thin corner.
TEST(OutlineSatinConversion, SlabSerifsArePartedOffTheDiagonalsEndAlongTheirUndersides)
{
    constexpr double kThickness = 3.2, kPi = 3.14159265358979323846;
    const double slope = std::hypot(23.5, 12.0);
    const FPoint square{23.5 / slope, 12.0 / slope};
    OutlineSatinConversion::Options whole;
    whole.squareHeadsOfDiagonals = true;
    OutlineSatinConversion::Options parted = whole;
    parted.partSlabsOffDiagonalEnds = true;
    struct Rows {
        double upright = 0, longest = 0, offSquare = 0;
        std::size_t pieces = 0, wedges = 0, bareWedges = 0, bareOthers = 0;
    };
    // The longest row within 15 degrees of upright, the longest row, how many pieces, and the
    // wedges among them (columns whose rails close at one point, the wedge's tip): how many,
    // and the most any of their rows stands off square to the diagonal (degrees).
    auto rowsOf = [&](const OutlineSatinConversion::Options& options) {
        const auto result = convertedAsSatin(diagonalBetweenSlabs(), options);
        Rows out;
        out.pieces = result.objects.size();
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            out.longest = std::max(out.longest, widestSpan(*satin));
            const FPoint tip = satin->rails.left.points.back(), otherTip = satin->rails.right.points.back();
            const bool wedge = std::hypot(tip.x - otherTip.x, tip.y - otherTip.y) < 1e-6;
            out.wedges += wedge;
            (wedge ? out.bareWedges : out.bareOthers) += satin->parameters.underlay.kinds.empty();
            for (int k = 1; k < 40; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                const double row = std::hypot(b.x - a.x, b.y - a.y);
                if (row <= 0)
                    continue;
                if (std::fabs(b.x - a.x) <= std::sin(15 * kPi / 180) * row)
                    out.upright = std::max(out.upright, row);
                if (wedge) {
                    const double across = std::fabs((b.x - a.x) * square.x + (b.y - a.y) * square.y) / row;
                    out.offSquare = std::max(out.offSquare, std::acos(std::min(1.0, across)) * 180 / kPi);
                }
            }
        }
        return out;
    };
    const Rows before = rowsOf(whole), after = rowsOf(parted);
    EXPECT_GE(before.upright, 1.4 * kThickness);
    EXPECT_LE(after.upright, 1.02 * kThickness);
    EXPECT_EQ(after.wedges, 1u);
    EXPECT_EQ(after.bareWedges, 1u);
    EXPECT_EQ(after.bareOthers, 0u);
    EXPECT_EQ(before.bareOthers, 0u);
    EXPECT_LE(after.offSquare, 8.0);
    EXPECT_LE(after.longest, before.longest + 0.01);
    EXPECT_GT(after.pieces, before.pieces);
}

// Rails paired at equal shares of their lengths part further than the stroke is wide where
// one runs round a head that the other passes under (a diagonal sewn whole with the serif and
// stem top it leaves): there the rows came out longer than the widest satin, and each was sewn
// as one stitch (here 8.2 mm; at 25 mm Bree Serif's "N" laid 9.6 mm stitches and its "A" 8.7,
// where the widest satin is 7 mm). The satin divides every row longer than one across the
// widest satin with its pull compensation, with the heads sewn whole or apart.
TEST(OutlineSatinConversion, NoCoverStitchIsLongerThanTheWidestSatin)
{
    OutlineSatinConversion::Options apart;
    apart.squareHeadsOfDiagonals = true;
    for (const auto& options : {OutlineSatinConversion::Options{}, apart}) {
        const double most = OutlineSatinConversion::longestCoverStitchMM(options, options.satin);
        double widestRow = 0, longestStitch = 0;
        for (const auto& object : OutlineSatinConversion::convert(serifedDiagonals(), options, "x").objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            widestRow = std::max(widestRow, widestSpan(*satin));
            const auto block = generateStitches(object, GenerationContext{});
            const auto& records = block.stitches();
            for (std::size_t i = 1; i < records.size(); ++i) {
                const Point a = records[i - 1].point, b = records[i].point;
                if (records[i].kind == Stitch::Kind::stitch && records[i - 1].kind == Stitch::Kind::stitch)
                    longestStitch = std::max(longestStitch, std::hypot(double(b.x - a.x), double(b.y - a.y)) / 10);
            }
        }
        if (!options.squareHeadsOfDiagonals) {
            EXPECT_GT(widestRow, options.maxSatinWidthMM + 0.5);
        }
        // (Needle points land on the machine's tenth of a millimetre.)
        EXPECT_LE(longestStitch, most + 0.1) << "widest row " << widestRow;
    }
}

// A diagonal meeting a bar at an acute corner (the corners of a "Z", the foot of a "2"): its
// centre line runs off into the tip, so the corner's sample lies off both legs' centre lines.
// Taken from there, the corner's inner point was found on the diagonal's side short of the
// corner, the square cut across the bar from it ran outside the letter and the corner was
// mitred along a cut running far along both legs: every row of the diagonal leaned. Found on
// the legs' own centre lines, the diagonal is cut square where its straight length ends.
TEST(OutlineSatinConversion, AcuteCornersLeaveTheDiagonalsRowsSquare)
{
    const double pi = 3.14159265358979323846;
    // Bars 1.4 thick over a width of 20 and a height of 25; the diagonal, twice as thick, from
    // the top bar's right end down to the bottom bar's left end (about 57° off level), as in
    // a serif "Z".
    const double w = 20, h = 1.75;
    const Polyline diagonal{{{w - 2 * h, 0}, {w, 0}, {2 * h, 25}, {0, 25}}, true};
    const FPoint along = [&] {
        const double dx = -(w - 2 * h), dy = 25, length = std::hypot(dx, dy);
        return FPoint{dx / length, dy / length};
    }();
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
    };
    // The tips cut off upright, as the fonts draw them (a tip drawn to a point grows a branch
    // of the centre line of its own, and the corner is a junction).
    auto blunt = [&](const std::vector<Polyline>& rings) {
        return PolygonGeometry::execute(PolygonGeometry::Operation::intersection, rings, {rectangle(1.1, -1, w - 1.1, 26)},
                                        0, PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
    };
    // The inner corners bracketed (a small chamfer where the diagonal meets a bar), which
    // draws the centre line's corner further off towards the tip.
    const double run = (w - 2 * h) / std::hypot(w - 2 * h, 25), fall = 25 / std::hypot(w - 2 * h, 25);
    const FPoint low{2 * h + 1.4 * (w - 2 * h) / 25, 23.6}, high{(w - 2 * h) * (1 - 1.4 / 25), 1.4};
    const Polyline lowBracket{{{low.x + 1, low.y}, low, {low.x + run, low.y - fall}}, true};
    const Polyline highBracket{{{high.x - 1, high.y}, high, {high.x - run, high.y + fall}}, true};
    const std::vector<Case> cases = {
        {"Z", blunt({rectangle(0, 0, w, 1.4), diagonal, rectangle(0, 23.6, w, 25), lowBracket, highBracket})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mean lean of the rows lying on the diagonal's middle stretch, off square to it,
        // weighted by the length of their columns.
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            const auto result = OutlineSatinConversion::convert(c.regions, options, "x");
            const Counts counts = counted(result);
            EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
            EXPECT_NEAR(counts.area, regionArea(c.regions), 0.03 * regionArea(c.regions));
            double sum = 0, total = 0;
            for (const auto& object : result.objects) {
                const auto* satin = object.as<SatinObject>();
                if (!satin)
                    continue;
                const double length = (satin->rails.left.length() + satin->rails.right.length()) / 2;
                for (int k = 1; k < 40; ++k) {
                    const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                    const double row = a.distance(b), middleY = (a.y + b.y) / 2;
                    if (row <= 0 || middleY < 7 || middleY > 18)
                        continue;
                    sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * along.x + (b.y - a.y) * along.y) / row)) *
                           180 / pi * length;
                    total += length;
                }
            }
            EXPECT_GT(total, 0);
            return total > 0 ? sum / total : 90.0;
        };
        OutlineSatinConversion::Options mitred;
        mitred.joinAcuteCorners = false;
        mitred.squareStretchesAtBends = false;
        EXPECT_GE(lean(mitred), 15.0);
        EXPECT_LE(lean({}), 6.0);
    }
}

// Where a diagonal meets a bar at an acute corner (the corners of a "Z"), a cap cut square
// across both legs and sewn across its narrowest ran its rows along the bar: its last rows
// lay beside the bar's edge, several times as long as the sliver between them and the edge.
// The join is refused where a row runs along its stroke so: the rows crossing the corner stay
// about as long as the stroke is wide.
TEST(OutlineSatinConversion, AcuteCornersSewNoRowsAlongTheBars)
{
    // The letter's outline: the distance from a point, and the chord through it along a line.
    struct Letter {
        std::vector<std::pair<FPoint, FPoint>> sides;
        double distance(FPoint p) const
        {
            double best = std::numeric_limits<double>::infinity();
            for (const auto& [a, b] : sides) {
                const FPoint e{b.x - a.x, b.y - a.y};
                const double ee = e.x * e.x + e.y * e.y;
                const double t = ee > 0 ? std::clamp(((p.x - a.x) * e.x + (p.y - a.y) * e.y) / ee, 0.0, 1.0) : 0.0;
                best = std::min(best, p.distance({a.x + t * e.x, a.y + t * e.y}));
            }
            return best;
        }
        double reach(FPoint p, FPoint d) const
        {
            double best = std::numeric_limits<double>::infinity();
            for (const auto& [a, b] : sides) {
                const FPoint e{b.x - a.x, b.y - a.y}, w{a.x - p.x, a.y - p.y};
                const double denominator = d.x * e.y - d.y * e.x;
                if (std::fabs(denominator) < 1e-12)
                    continue;
                const double s = (w.x * e.y - w.y * e.x) / denominator, t = (w.x * d.y - w.y * d.x) / denominator;
                if (s > 0 && t >= 0 && t <= 1)
                    best = std::min(best, s);
            }
            return best;
        }
    };
    // Bars `bar` thick over the width `w` and a height of 25; the diagonal, `across` wide
    // along a level line, from the top bar's right end down to the bottom bar's left end; the
    // tips cut off upright `blunt` in from the bars' ends, as the fonts draw them.
    auto zed = [](double w, double bar, double across, double blunt) {
        const Polyline diagonal{{{w - across, 0}, {w, 0}, {across, 25}, {0, 25}}, true};
        return PolygonGeometry::execute(PolygonGeometry::Operation::intersection,
                                        {rectangle(0, 0, w, bar), diagonal, rectangle(0, 25 - bar, w, 25)},
                                        {rectangle(blunt, -1, w - blunt, 26)}, 0, PolygonGeometry::Join::round,
                                        PolygonGeometry::Winding::nonZero);
    };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
    };
    const std::vector<Case> cases = {
        {"sans Z", zed(17, 2.2, 3.0, 0.6)},
        {"slab Z", zed(19, 3.6, 4.6, 0.4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = convertedAsSatin(c.regions);
        Letter letter;
        for (const auto& region : c.regions)
            for (std::size_t i = 0; i < region.outline.points.size(); ++i)
                letter.sides.emplace_back(region.outline.points[i],
                                          region.outline.points[(i + 1) % region.outline.points.size()]);
        // A row whose ends lie on the outline and whose line runs on inside the letter past
        // them lies along the stroke: it may be no longer than three times the widest sliver
        // between it and the outline. (Rows on the outline, or within 0.35 of it, are edges.)
        double worst = 0;
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            for (int k = 0; k <= 400; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 400.0), b = pointAt(satin->rails.right, k / 400.0);
                const double length = a.distance(b);
                const FPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
                if (length < 1 || letter.distance(middle) < 0.35 || letter.distance(a) > 0.5 || letter.distance(b) > 0.5)
                    continue;
                const FPoint along{(b.x - a.x) / length, (b.y - a.y) / length};
                if (letter.reach(middle, along) + letter.reach(middle, {-along.x, -along.y}) <= length + 0.6)
                    continue;
                double widest = 0;
                for (int i = 0; i <= 16; ++i)
                    widest = std::max(widest, letter.distance({a.x + i / 16.0 * (b.x - a.x), a.y + i / 16.0 * (b.y - a.y)}));
                worst = std::max(worst, length / (2 * widest));
            }
        }
        EXPECT_LE(worst, 3.0);
    }
}

// A circumflex with a flat-topped apex (Oswald's): its centre line turns over the apex in two
// blunt steps on either side of a narrower flat, neither sharp enough for a corner, and the
// accent was one column turning over the apex, its rows leaning along the legs. Found as one
// corner, the legs are sewn apart and their rows stand across them.
TEST(OutlineSatinConversion, CircumflexesWithAFlatApexSewRowsAcrossTheirLegs)
{
    const Polyline accent{{{2.25, 21.65}, {4.82, 26.86}, {8.18, 26.86}, {10.86, 21.46}, {8.36, 21.46}, {6.48, 25.19},
                           {4.63, 21.46}, {2.16, 21.46}},
                          true};
    const double pi = std::numbers::pi;
    // The mean lean of the rows whose middles lie along the legs' middle stretch, off square
    // to their leg.
    auto lean = [&](const OutlineSatinConversion::Options& options, int& columns) {
        const auto result = convertedAsSatin(shape({accent}), options);
        auto unitOf = [](FPoint d) { return FPoint{d.x / std::hypot(d.x, d.y), d.y / std::hypot(d.x, d.y)}; };
        const FPoint left = unitOf({4.82 - 2.2, 26.86 - 21.46}), right = unitOf({10.86 - 8.18, 21.46 - 26.86});
        double sum = 0;
        int rows = 0;
        columns = 0;
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            ++columns;
            for (int k = 1; k < 40; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                const double row = a.distance(b), middleY = (a.y + b.y) / 2;
                if (row <= 0 || middleY < 22.2 || middleY > 24.8)
                    continue;
                const FPoint& along = (a.x + b.x) / 2 < 6.5 ? left : right;
                sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * along.x + (b.y - a.y) * along.y) / row)) * 180 / pi;
                ++rows;
            }
        }
        EXPECT_GT(rows, 10);
        return rows > 0 ? sum / rows : 90.0;
    };
    // (31.8 degrees as one column, 13.4 with the legs apart.)
    int columns = 0;
    EXPECT_GE(lean({}, columns), 25.0);
    EXPECT_EQ(columns, 1);
    OutlineSatinConversion::Options apexes;
    apexes.cornersOverFlatApexes = true;
    EXPECT_LE(lean(apexes, columns), 15.0);
    EXPECT_EQ(columns, 2);
}

// The hook of a "?" (Oswald's, 25 mm tall) bends round its bowl and turns back a little into
// its stem, too little for the turn back to be cut as an "S" is: one column over both, its
// rails' lengths shared out over the turn back, leaned the rows of the neck along it. With
// shallow inflections cut, the neck is cut where it turns back and its rows stand across it.
TEST(OutlineSatinConversion, HooksTurningBackIntoTheirStemSewTheNeckAcross)
{
    const Polyline hook{{
        {1.81, -17.92}, {1.64, -18.64}, {1.55, -19.31}, {1.54, -19.63}, {1.6, -20.58}, {1.79, -21.46}, {2.1, -22.26},
        {2.53, -22.99}, {3.09, -23.64}, {3.75, -24.21}, {4.52, -24.65}, {5.39, -24.96}, {6.37, -25.15},
        {7.44, -25.22}, {8.56, -25.15}, {9.58, -24.95}, {10.49, -24.62}, {11.3, -24.15}, {12.01, -23.55},
        {12.6, -22.84}, {13.05, -22.02}, {13.38, -21.09}, {13.58, -20.04}, {13.64, -18.89}, {13.61, -18.08},
        {13.52, -17.3}, {13.36, -16.55}, {13.15, -15.84}, {12.87, -15.15}, {12.45, -14.34}, {11.96, -13.55},
        {11.4, -12.79}, {10.77, -12.07}, {9.66, -10.94}, {7.81, -9.26}, {7.81, -6.39}, {4.88, -6.39}, {4.88, -10.09},
        {6.62, -11.72}, {7.65, -12.81}, {8.25, -13.5}, {8.79, -14.21}, {9.26, -14.93}, {9.66, -15.68},
        {9.98, -16.45}, {10.22, -17.26}, {10.36, -18.1}, {10.4, -18.98}, {10.35, -19.68}, {10.21, -20.31},
        {9.97, -20.88}, {9.63, -21.39}, {9.21, -21.81}, {8.71, -22.11}, {8.12, -22.29}, {7.44, -22.35},
        {6.85, -22.3}, {6.33, -22.17}, {5.86, -21.95}, {5.46, -21.64}, {5.07, -21.12}, {4.83, -20.51},
        {4.75, -19.82}, {4.77, -19.42}, {4.97, -18.27}, {1.88, -17.68}},
                        true};
    // The mean lean of the rows whose middles lie in the neck, off square to it.
    auto neckLean = [&](const OutlineSatinConversion::Options& options, int& columns) {
        const FPoint along{-2.35 / std::hypot(2.35, 2.3), 2.3 / std::hypot(2.35, 2.3)};
        int rows = 0;
        const double lean = meanRowLean(
            convertedAsSatin(shape({hook}), options), 80,
            [&](FPoint a, FPoint b) -> std::optional<FPoint> {
                const double middleX = (a.x + b.x) / 2, middleY = (a.y + b.y) / 2;
                if (middleY < -11.6 || middleY > -9.6 || middleX < 5 || middleX > 10)
                    return std::nullopt;
                return along;
            },
            rows, columns);
        EXPECT_GT(rows, 3);
        return lean;
    };
    // (54.9 degrees as one column, 8.1 cut.)
    int columns = 0;
    EXPECT_GE(neckLean({}, columns), 40.0);
    EXPECT_EQ(columns, 1);
    OutlineSatinConversion::Options inflections;
    inflections.cutShallowInflections = true;
    EXPECT_LE(neckLean(inflections, columns), 12.0);
    EXPECT_EQ(columns, 2);
}

// A bowl of radius 8.5, its stroke 3 wide, turning from where its outer and inner sides cross
// the upright 5 right of its centre (an end cut upright, as a slab serif's beak is) to `to`
// (radians; by default round to the upright again), in `steps` along each side.
Polyline bowlRing(double to, int steps)
{
    std::vector<FPoint> ring;
    const double outerFrom = std::acos(5.0 / 10), innerFrom = std::acos(5.0 / 7);
    const double outerTo = to > 0 ? to : 2 * std::numbers::pi - outerFrom;
    const double innerTo = to > 0 ? to : 2 * std::numbers::pi - innerFrom;
    for (int k = 0; k <= steps; ++k) {
        const double angle = outerFrom + (outerTo - outerFrom) * k / steps;
        ring.push_back({10 * std::cos(angle), -10 * std::sin(angle)});
    }
    for (int k = steps; k >= 0; --k) {
        const double angle = innerFrom + (innerTo - innerFrom) * k / steps;
        ring.push_back({7 * std::cos(angle), -7 * std::sin(angle)});
    }
    return Polyline{ring, true};
}

// The mean lean of a bowl's rows (centred on the origin), off its radius through their
// middles; `columns` counts its satins.
double bowlRowLean(const Polyline& bowl, const OutlineSatinConversion::Options& options, int& columns)
{
    int rows = 0;
    const double lean = meanRowLean(
        convertedAsSatin(shape({bowl}), options), 40,
        [](FPoint a, FPoint b) -> std::optional<FPoint> {
            const double middleX = (a.x + b.x) / 2, middleY = (a.y + b.y) / 2;
            const double radius = std::hypot(middleX, middleY);
            if (radius <= 0)
                return std::nullopt;
            return FPoint{middleY / radius, -middleX / radius};
        },
        rows, columns);
    EXPECT_GT(rows, 10);
    return lean;
}

// A bowl turning one way through 240 degrees (a "C"), its upper end cut upright as a slab
// serif's beak is and its lower end square: one column from end to end paired its rails by
// their share of length all round, the upright end's longer outer rail skewing every row. Cut
// halfway, each half's rails are paired on their own and the rows stand across the bowl.
TEST(OutlineSatinConversion, BowlsCutHalfwayStandTheirRowsAcross)
{
    const Polyline bowl = bowlRing(300 * std::numbers::pi / 180, 48);
    int columns = 0;
    const double whole = bowlRowLean(bowl, {}, columns);
    OutlineSatinConversion::Options halved;
    halved.cutBowlsHalfway = true;
    int halves = 0;
    const double cut = bowlRowLean(bowl, halved, halves);
    // (4.6 degrees as one column, 2.4 cut.)
    EXPECT_GE(whole, 4.0);
    EXPECT_EQ(columns, 1);
    EXPECT_LE(cut, 3.0);
    EXPECT_EQ(halves, 2);
}

// A bowl turning through 240 degrees (a "C") with both ends cut upright, as a slab serif's
// beaks are: at each end the outer rail runs further than the inner, so that one column's rows
// lean one way near its top and the other way near its foot, and no one cut stands them
// clearly squarer. Cut at two places together (with the option), each part pairs its own
// rails and the rows stand across the bowl.
TEST(OutlineSatinConversion, BowlsLeaningBothWaysAreCutTwice)
{
    const Polyline bowl = bowlRing(0, 64);
    OutlineSatinConversion::Options once;
    once.cutColumnsWhereRowsLean = true;
    int whole = 0, parts = 0;
    const double asOne = bowlRowLean(bowl, once, whole);
    OutlineSatinConversion::Options twice = once;
    twice.cutColumnsTwiceWhereRowsLean = true;
    const double asThree = bowlRowLean(bowl, twice, parts);
    // (5.9 degrees as one column, 3.8 in three.)
    EXPECT_EQ(whole, 1);
    EXPECT_GE(asOne, 5.0);
    EXPECT_EQ(parts, 3);
    EXPECT_LE(asThree, 4.3);
}

// Barlow Semi Condensed's tilde at 25 mm: a stroke 1.8 mm wide rising from its left end over a
// crest, falling into a trough and rising to its right end. No one cut stands its rows clearly
// squarer, and it stays one column whose rails, paired by their share of length, skew its rows
// along the rising and falling stretches. Cut at two places together, each part spans one turn
// of the wave and its rows stand squarer across it.
TEST(OutlineSatinConversion, TildesAreCutTwiceWhereTheirRowsLean)
{
    const Polyline tilde{{{0.53, -1.45}, {0.94, -2.05}, {1.57, -2.62}, {2.29, -2.96}, {3.11, -3.07}, {3.47, -3.05},
                          {3.81, -2.98}, {4.11, -2.86}, {4.77, -2.49}, {5.14, -2.25}, {5.57, -1.93}, {5.88, -1.74},
                          {6.18, -1.61}, {6.46, -1.53}, {6.75, -1.50}, {7.34, -1.61}, {7.86, -1.95}, {8.32, -2.50},
                          {8.55, -2.69}, {8.82, -2.61}, {9.27, -2.24}, {9.39, -2.14}, {9.54, -1.89}, {9.50, -1.64},
                          {9.15, -1.06}, {8.74, -0.58}, {8.25, -0.22}, {7.75, 0.04},  {7.23, 0.20},  {6.71, 0.25},
                          {6.37, 0.23},  {6.05, 0.17},  {5.75, 0.07},  {4.04, -1.01}, {3.75, -1.14}, {3.49, -1.22},
                          {3.21, -1.25}, {2.74, -1.20}, {2.32, -1.04}, {2.08, -0.88}, {1.83, -0.64}, {1.57, -0.32},
                          {1.34, -0.13}, {1.07, -0.25}, {0.50, -0.75}, {0.35, -1.00}, {0.39, -1.25}},
                         true};
    // The mean lean of the rows sampled along its columns off square to the line through their
    // neighbours' middles, and how many columns it is sewn in.
    auto lean = [&](const OutlineSatinConversion::Options& options, int& columns) {
        constexpr int kSamples = 40;
        double sum = 0;
        int rows = 0;
        columns = 0;
        for (const auto& object : convertedAsSatin(shape({tilde}), options).objects)
            if (const auto* satin = object.as<SatinObject>()) {
                ++columns;
                auto middle = [&](int k) {
                    const FPoint a = pointAt(satin->rails.left, double(k) / kSamples),
                                 b = pointAt(satin->rails.right, double(k) / kSamples);
                    return FPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
                };
                for (int k = 2; k < kSamples - 1; ++k) {
                    const FPoint a = pointAt(satin->rails.left, double(k) / kSamples),
                                 b = pointAt(satin->rails.right, double(k) / kSamples);
                    const FPoint before = middle(k - 1), after = middle(k + 1);
                    const double row = a.distance(b), spine = before.distance(after);
                    if (row <= 0 || spine <= 0)
                        continue;
                    sum += std::asin(std::min(1.0, std::fabs((b.x - a.x) * (after.x - before.x) +
                                                             (b.y - a.y) * (after.y - before.y)) /
                                                       (row * spine))) *
                           180 / std::numbers::pi;
                    ++rows;
                }
            }
        EXPECT_GT(rows, 30);
        return rows > 0 ? sum / rows : 90.0;
    };
    OutlineSatinConversion::Options once;
    once.cutColumnsWhereRowsLean = true;
    OutlineSatinConversion::Options twice = once;
    twice.cutColumnsTwiceWhereRowsLean = true;
    int onceColumns = 0, twiceColumns = 0;
    const double asOnce = lean(once, onceColumns), asTwice = lean(twice, twiceColumns);
    // (20.3 degrees as one column, 16.8 in three.)
    EXPECT_EQ(onceColumns, 1);
    EXPECT_GE(asOnce, 19.5);
    EXPECT_EQ(twiceColumns, 3);
    EXPECT_LE(asTwice, 17.5);
}

// An arm of an "X" (Oswald's lower left, 25 mm tall) from its foot, cut along the baseline, up
// to the crossing: three stroke widths long, it kept its slanted foot and its rows fanned from
// the foot across the whole arm. With short columns' ends squared, the foot is sewn as an end
// piece of its own and the arm's rows stand across it.
TEST(OutlineSatinConversion, ShortArmsSquareTheirSlantedFeet)
{
    const Polyline arm{{{0.41, 0}, {3.64, 0}, {7.01, -9.02}, {4.53, -10.36}}, true};
    const FPoint along{(4.53 + 7.01 - 0.41 - 3.64) / 2, (-10.36 - 9.02) / 2};
    const double alongLength = std::hypot(along.x, along.y);
    // The mean lean of the rows of the arm's upper half, off square to it.
    auto lean = [&](const OutlineSatinConversion::Options& options, int& columns) {
        int rows = 0;
        const double lean = meanRowLean(
            convertedAsSatin(shape({arm}), options), 40,
            [&](FPoint a, FPoint b) -> std::optional<FPoint> {
                const double middleY = (a.y + b.y) / 2;
                if (middleY > -5 || middleY < -9)
                    return std::nullopt;
                return FPoint{along.x / alongLength, along.y / alongLength};
            },
            rows, columns);
        EXPECT_GT(rows, 5);
        return lean;
    };
    // (14.8 degrees as one column, 1.5 with the foot squared off.)
    int columns = 0;
    EXPECT_GE(lean({}, columns), 10.0);
    EXPECT_EQ(columns, 1);
    OutlineSatinConversion::Options shortEnds;
    shortEnds.squareShortColumnEnds = true;
    EXPECT_LE(lean(shortEnds, columns), 4.0);
    EXPECT_EQ(columns, 2);
}

// Where an arch leaves a stem (the "n", "h" and "u"), the stem's rails part at the crotch: one
// runs on to the stem's end, the other turns off into the arch, and paired at equal shares of
// their lengths they lean every row of the stem. Cut square at the crotch, the stem's rows
// stand square along it and only the head or the arch turns.
TEST(OutlineSatinConversion, StemsThatAnArchLeavesSewSquareRows)
{
    const double pi = 3.14159265358979323846;
    // The upper half of a ring round (7.5, 14), 3 wide, from the left stem over to the right.
    auto arch = [&](double flip) {
        Polyline ring;
        ring.closed = true;
        for (int i = 0; i <= 48; ++i) {
            const double a = pi * i / 48;
            ring.points.push_back({7.5 - 7.5 * std::cos(a), flip * (14 + 7.5 * std::sin(a))});
        }
        for (int i = 48; i >= 0; --i) {
            const double a = pi * i / 48;
            ring.points.push_back({7.5 - 4.5 * std::cos(a), flip * (14 + 4.5 * std::sin(a))});
        }
        // Wound the way the stems are, so that the union takes both in.
        if (flip > 0)
            std::reverse(ring.points.begin(), ring.points.end());
        return ring;
    };
    auto stem = [](double x, double from, double to) { return rectangle(x, from, x + 3, to); };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        double stemLow, stemHigh; // the straight stretch of the stems, clear of the arch
    };
    const std::vector<Case> cases = {
        // The left stem rises a little past the arch's outer side (as in a sans "n").
        {"n", shape({stem(0, 0, 20), arch(1), stem(12, 0, 14)}), 1, 12},
        // The left stem runs on above the arch: the arch leaves it in the middle.
        {"h", shape({stem(0, 0, 30), arch(1), stem(12, 0, 14)}), 1, 12},
        // The "n" turned over: the bowl leaves the right stem, which runs on below it.
        {"u", shape({stem(0, -14, 0), arch(-1), stem(12, -20, 0)}), -12, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& regions = c.regions;
        ASSERT_EQ(regions.size(), 1u);
        // The mean lean (degrees) of the rows that lie across the stems' straight stretches,
        // off level (the stems stand upright), and the widest row.
        double widest = 0;
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            widest = 0;
            const auto result = convertedAsSatin(regions, options);
            double sum = 0;
            int rows = 0;
            for (const auto& object : result.objects) {
                const auto* satin = object.as<SatinObject>();
                if (!satin)
                    continue;
                widest = std::max(widest, widestSpan(*satin));
                for (int k = 0; k <= 60; ++k) {
                    const FPoint a = pointAt(satin->rails.left, k / 60.0), b = pointAt(satin->rails.right, k / 60.0);
                    const double row = a.distance(b), middle = (a.y + b.y) / 2;
                    const bool inStem = (std::max(a.x, b.x) < 3.5 || std::min(a.x, b.x) > 11.5);
                    if (row <= 0 || !inStem || middle < c.stemLow || middle > c.stemHigh)
                        continue;
                    sum += std::asin(std::min(1.0, std::fabs(b.y - a.y) / row)) * 180 / pi;
                    ++rows;
                }
            }
            EXPECT_GT(rows, 20);
            return rows > 0 ? sum / rows : 90.0;
        };
        OutlineSatinConversion::Options asOneColumn;
        asOneColumn.squareStemsAtBranches = false;
        asOneColumn.squareStretchesAtBends = false;
        const double before = lean(asOneColumn), widestBefore = widest;
        EXPECT_GE(before, 10.0);
        EXPECT_LE(lean({}), 6.0);
        // No stitch grows longer.
        EXPECT_LE(widest, widestBefore + 0.05);
    }
}

// A stem that runs straight and then turns round a bend at its end (the stem of a "J" into
// its bowl, the stem of a "t" into its hook): the outer rail runs round the bend further than
// the inner one, and paired at equal shares of their lengths as one column every row of the
// stem leaned. Cut square where the straight stretch ends, the stem's rows stand square and
// only the bend's rows turn.
TEST(OutlineSatinConversion, StretchesThatTurnIntoABendSewSquareRows)
{
    const double pi = 3.14159265358979323846;
    // Part of a ring round (cx, cy), 3 wide (radii 4.5 and 7.5 or 5 and 8), from angle `from`
    // to `to` (degrees).
    auto bend = [&](double cx, double cy, double inner, double from, double to) {
        Polyline ring;
        ring.closed = true;
        for (int i = 0; i <= 36; ++i) {
            const double a = (from + (to - from) * i / 36) * pi / 180;
            ring.points.push_back({cx + (inner + 3) * std::cos(a), cy + (inner + 3) * std::sin(a)});
        }
        for (int i = 36; i >= 0; --i) {
            const double a = (from + (to - from) * i / 36) * pi / 180;
            ring.points.push_back({cx + inner * std::cos(a), cy + inner * std::sin(a)});
        }
        if (area(ring.points) > 0 && (to - from) < 0)
            std::reverse(ring.points.begin(), ring.points.end());
        return ring;
    };
    struct Case {
        const char* name;
        std::vector<PolygonGeometry::Region> regions;
        double stemLow, stemHigh; // the straight stretch of the stem, clear of the bend
        bool stemsAtBranches = true;
    };
    const std::vector<Case> cases = {
        // The right stem of a "U" alone, its bowl turning left under it to a level end.
        {"J", shape({rectangle(12, 10, 15, 30), bend(7.5, 10, 4.5, 0, -180)}), 11, 29},
        // A "U" whose stems are not cut where the bowl leaves them: the bowl, cut off both
        // stems, sews as a column of its own.
        {"U", shape({rectangle(0, 10, 3, 30), rectangle(12, 10, 15, 30), bend(7.5, 10, 4.5, 0, -180)}), 11, 29,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& regions = c.regions;
        ASSERT_EQ(regions.size(), 1u);
        // The mean lean (degrees) of the rows across the stem's straight stretch, off level,
        // and the widest row.
        double widest = 0;
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            widest = 0;
            const auto result = convertedAsSatin(regions, options);
            double sum = 0;
            int rows = 0;
            for (const auto& object : result.objects) {
                const auto* satin = object.as<SatinObject>();
                if (!satin)
                    continue;
                widest = std::max(widest, widestSpan(*satin));
                for (int k = 0; k <= 60; ++k) {
                    const FPoint a = pointAt(satin->rails.left, k / 60.0), b = pointAt(satin->rails.right, k / 60.0);
                    const double row = a.distance(b), middle = (a.y + b.y) / 2;
                    if (row <= 0 || middle < c.stemLow || middle > c.stemHigh)
                        continue;
                    sum += std::asin(std::min(1.0, std::fabs(b.y - a.y) / row)) * 180 / pi;
                    ++rows;
                }
            }
            EXPECT_GT(rows, 20);
            return rows > 0 ? sum / rows : 90.0;
        };
        OutlineSatinConversion::Options cut;
        cut.squareStemsAtBranches = c.stemsAtBranches;
        OutlineSatinConversion::Options asOneColumn = cut;
        asOneColumn.squareStretchesAtBends = false;
        const double before = lean(asOneColumn), widestBefore = widest;
        EXPECT_GE(before, 10.0);
        EXPECT_LE(lean(cut), 5.0);
        // No stitch grows longer.
        EXPECT_LE(widest, widestBefore + 0.05);
    }
}

// A stem that a bowl joins and that turns into a hook at its top (the stem of an "a"): the
// straight stretches between and beyond the joins were each too short to be cut from the
// hook, the square cuts across the stem at the joins running out into the bowl, so the stem
// and its hook sewed as one column and every row of the stem leaned. Run on past the joins,
// the cuts there taken across the stem's own column, the stretch is cut where it turns into
// the hook and its rows stand square.
TEST(OutlineSatinConversion, StretchesRunPastJoinsUpToTheirBend)
{
    const double pi = 3.14159265358979323846;
    // A stem 3 wide and 10 high, an arch over to the left from its top (radii 4.5 and 7.5
    // about (7.5, 10)), and a bar 3 high joining its left side from 6 to its left.
    Polyline arch;
    arch.closed = true;
    for (int i = 0; i <= 36; ++i)
        arch.points.push_back({7.5 + 7.5 * std::cos(i * pi / 36), 10 + 7.5 * std::sin(i * pi / 36)});
    for (int i = 36; i >= 0; --i)
        arch.points.push_back({7.5 + 4.5 * std::cos(i * pi / 36), 10 + 4.5 * std::sin(i * pi / 36)});
    const auto regions = shape({rectangle(12, 0, 15, 10.05), arch, rectangle(6, 4, 12.05, 7)});
    ASSERT_EQ(regions.size(), 1u);
    // The mean lean (degrees, off level) of the rows across the stem below its top.
    auto lean = [&](const OutlineSatinConversion::Options& options) {
        const auto result = convertedAsSatin(regions, options);
        int rows = 0, columns = 0;
        const double lean = meanRowLean(
            result, 60,
            [](FPoint a, FPoint b) -> std::optional<FPoint> {
                if ((a.x + b.x) / 2 < 12.8 || (a.y + b.y) / 2 < -7 || (a.y + b.y) / 2 > 11)
                    return std::nullopt;
                return FPoint{0, 1};
            },
            rows, columns);
        EXPECT_GT(rows, 10);
        return lean;
    };
    OutlineSatinConversion::Options atJoins;
    OutlineSatinConversion::Options pastJoins = atJoins;
    pastJoins.squareStretchesPastJoins = true;
    // (About 30 degrees as one column; the rows beside the join, which the stem's column takes
    // in up to the bar's cut, lean a little.)
    EXPECT_GE(lean(atJoins), 20.0);
    EXPECT_LE(lean(pastJoins), 6.5);
}

// A bar crossing a stem and running on a little way beyond it (the bar of a "4" right of its
// stem): the stub beyond has no centre line of its own and was sewn with the stem, the stem's
// rail running out round it and back, so that every row of the stem leaned. Cut off along the
// line of the stem's side, the stub sews as a short column of its own and the stem's rows
// stand square above and below the bar.
TEST(OutlineSatinConversion, StubsBeyondAStemAreCutOffItsColumn)
{
    struct Case {
        const char* name;
        double stub; // how far the bar runs on beyond the stem's right side
    };
    for (const Case& c : {Case{"short stub", 2.2}, Case{"longer stub", 2.6}}) {
        SCOPED_TRACE(c.name);
        // A stem 3.2 wide and 25 high, a bar 3 high from 7 left of it to `stub` right of it.
        const auto regions = shape({rectangle(0, 0, 3.2, 25), rectangle(-7, 7, 3.2 + c.stub, 10)});
        ASSERT_EQ(regions.size(), 1u);
        OutlineSatinConversion::Options withStem;
        OutlineSatinConversion::Options cutOff = withStem;
        cutOff.splitStubsOffStems = true;
        // The rows of the stem above the bar.
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            double lowest = 0, highest = 0;
            return levelRowLean(regions, options, 11, 24, 3.2 + c.stub + 1.5, lowest, highest);
        };
        const auto before = counted(OutlineSatinConversion::convert(regions, withStem, "x"));
        const auto after = counted(OutlineSatinConversion::convert(regions, cutOff, "x"));
        EXPECT_GE(lean(withStem), 10.0);
        EXPECT_LE(lean(cutOff), 2.0);
        EXPECT_GE(after.satins, before.satins + 1);
    }
}

// A stub standing out beside the end of a stem's straight stretch: the spur of a slab serif's
// flat-topped head (the right stem of a "y"; the bar of an "f" below its hook is held in the
// catalog fonts' tests). With no stretch beyond it, the stub was not cut off: sewn with the
// stem, one rail running out round the spur and across the top, the stem's rows leaned. Parted
// off along the line of the stem's side, the spur sews as a short column of its own and the
// stem, ending square across its own top, stands square up to it.
TEST(OutlineSatinConversion, StubsBesideAStemsEndAreCutOffItsColumn)
{
    // A stem 3.2 wide and 20 high; beside its top, from `below` to `top` high, a spur jutting
    // `out` to the left, the corner under it rounded to the radius `r`.
    auto stem = [&](double out, double below, double top, double r) {
        Polyline ring{{{0, 0}, {3.2, 0}, {3.2, 20}, {0, 20}, {0, top}, {-out, top}, {-out, below}}, true};
        appendInsideRound(ring, below, r, true);
        return shape({ring});
    };
    struct Case {
        const char* name;
        double out;
        std::vector<PolygonGeometry::Region> regions;
    };
    const std::vector<Case> cases = {
        {"spur of a flat-topped head", 1.8, stem(1.8, 17, 20, 0.8)},
        {"longer spur, wider round", 2.4, stem(2.4, 16.8, 20, 1.2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double lowest = 0, highest = 0;
        // The rows of the stem below the spur.
        auto lean = [&](const OutlineSatinConversion::Options& options) {
            return levelRowLean(c.regions, options, 2, 14, 1.3 * (3.2 + c.out), lowest, highest);
        };
        OutlineSatinConversion::Options withStem;
        withStem.splitStubsOffStems = true;
        OutlineSatinConversion::Options cutOff = withStem;
        cutOff.splitStubsOffStemEnds = true;
        const auto before = counted(OutlineSatinConversion::convert(c.regions, withStem, "x"));
        const auto after = counted(OutlineSatinConversion::convert(c.regions, cutOff, "x"));
        EXPECT_GE(lean(withStem), 8.0);
        EXPECT_LE(lean(cutOff), 2.0);
        EXPECT_GE(after.satins, before.satins + 1);
        // The stem keeps to the outline: the letter stands at its height.
        EXPECT_NEAR(highest, 20, 0.05);
    }
}

// A bowl closing on a stem (a "q"): between the bowl's joins the counter's side lies just off
// the stem's straight side, and the wedges the joins flare out into were sewn with the stem,
// its rail running round them, so that every row of the stem leaned. Cut off along the line
// of the stem's side and sewn with the bowl, its ends cut off across where they run thin
// beside the stem, the stem's rows stand square from its head to its foot.
TEST(OutlineSatinConversion, JoinWedgesAreSewnWithTheirBowl)
{
    // A stem 3 wide from 8 below the baseline to 12 above it, and a ring (radii 3.9 and 7
    // about (8, 5)) whose counter comes within 0.1 of the stem's left side.
    const auto regions =
        PolygonGeometry::execute(PolygonGeometry::Operation::difference, {rectangle(12, -8, 15, 12), circle(8, 5, 7)},
                                 {circle(8, 5, 3.9)}, 0, PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions.front().holes.size(), 1u);
    OutlineSatinConversion::Options withStem;
    withStem.flatEnds = true;
    OutlineSatinConversion::Options withBowl = withStem;
    withBowl.giveJoinWedgesToBowls = true;
    // The mean lean (degrees, off level) of the rows whose middles lie in the stem.
    auto lean = [&](const OutlineSatinConversion::Options& options) {
        const auto result = convertedAsSatin(regions, options, "q");
        double sum = 0;
        int rows = 0;
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            for (int k = 1; k < 60; ++k) {
                const FPoint a = pointAt(satin->rails.left, k / 60.0), b = pointAt(satin->rails.right, k / 60.0);
                const double row = a.distance(b);
                if (row <= 0 || (a.x + b.x) / 2 < 12.8 || (a.y + b.y) / 2 < -7 || (a.y + b.y) / 2 > 11)
                    continue;
                sum += std::asin(std::min(1.0, std::fabs(b.y - a.y) / row)) * 180 / 3.14159265358979323846;
                ++rows;
            }
        }
        EXPECT_GT(rows, 10);
        return rows > 0 ? sum / rows : 90.0;
    };
    // (About 24 degrees with the stem, 4 with the bowl; the thin stretch where the counter
    // runs close beside the stem's side stays with the stem, and rows beside it lean a little.)
    EXPECT_GE(lean(withStem), 15.0);
    EXPECT_LE(lean(withBowl), 5.0);
}

TEST(OutlineSatinConversion, WeightAndWidthOptions)
{
    // A 6 mm bar is a satin; with the widest satin at 5 mm it is a fill; a weight of 2 mm
    // makes it 8 mm wide, beyond the default 7 mm.
    const auto bar = shape({rectangle(0, 0, 6, 40)});
    EXPECT_EQ(counted(OutlineSatinConversion::convert(bar, {}, "x")).satins, 1);
    OutlineSatinConversion::Options narrow;
    narrow.maxSatinWidthMM = 5;
    EXPECT_EQ(counted(OutlineSatinConversion::convert(bar, narrow, "x")).fills, 1);
    OutlineSatinConversion::Options heavy;
    heavy.weightMM = 2;
    const auto heavier = OutlineSatinConversion::convert(bar, heavy, "x");
    EXPECT_EQ(counted(heavier).fills, 1);
    EXPECT_NEAR(counted(heavier).area, 8 * 42 - (4 - 3.14159) * 1, 3);
    // A stroke that widens past the widest satin: satin where narrow, fill where wide.
    const auto wedge = shape({Polyline{{{0, 0}, {3, 0}, {3, 30}, {12, 50}, {-9, 50}, {0, 30}}, true}});
    const auto split = counted(OutlineSatinConversion::convert(wedge, {}, "x"));
    EXPECT_GE(split.satins, 1);
    EXPECT_GE(split.fills, 1);
}

// A "D": a ring with two sharp corners, whose narrowest places lie by the corners.
TEST(OutlineSatinConversion, RingWithCornersOpens)
{
    auto half = [](double r, double x0, double y0, double y1) {
        Polyline ring;
        ring.closed = true;
        ring.points.push_back({x0, y0});
        for (int i = 0; i <= 36; ++i) {
            const double a = -3.14159265358979323846 / 2 + 3.14159265358979323846 * i / 36;
            ring.points.push_back({8 + r * std::cos(a), (y0 + y1) / 2 + r * std::sin(a)});
        }
        ring.points.push_back({x0, y1});
        return ring;
    };
    const auto d = PolygonGeometry::execute(PolygonGeometry::Operation::difference, {half(12.5, 0, 0, 25)},
                                            {half(9.3, 3.2, 3.2, 21.8)}, 0, PolygonGeometry::Join::round,
                                            PolygonGeometry::Winding::nonZero);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].holes.size(), 1u);
    const auto result = OutlineSatinConversion::convert(d, {}, "D");
    const Counts counts = counted(result);
    EXPECT_GE(counts.satins, 2);
    EXPECT_EQ(counts.fills, 0) << ::testing::PrintToString(result.fallbacks);
    EXPECT_NEAR(counts.area, regionArea(d), 0.03 * regionArea(d));
}

TEST(OutlineSatinConversion, EmptyAndDegenerateInput)
{
    EXPECT_TRUE(OutlineSatinConversion::convert({}, {}, "x").objects.empty());
    const std::vector<PolygonGeometry::Region> flat{{{{{0, 0}, {10, 0}}, true}, {}}};
    EXPECT_TRUE(OutlineSatinConversion::convert(flat, {}, "x").objects.empty());
    // Two regions keep their order and share the numbering.
    const auto two = OutlineSatinConversion::convert(
        {shape({rectangle(0, 0, 3, 30)})[0], shape({circle(50, 0, 1.5)})[0]}, {}, "i");
    ASSERT_EQ(two.objects.size(), 2u);
    EXPECT_TRUE(two.objects[0].as<SatinObject>());
    EXPECT_TRUE(two.objects[1].as<SatinObject>());
    EXPECT_EQ(two.objects[1].base().name, "i 2");
}

// Letters of an installed outline font become mostly satin columns; writes a line of them
// to QM_RENDER_DIR for looking at.
TEST(OutlineSatinConversion, InstalledFontLetters)
{
    const auto names = TrueTypeConversion::installedFontNames();
    if (std::find(names.begin(), names.end(), "DejaVuSans") == names.end())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TrueTypeConversion::Options options;
    options.characters = "ILOTHEVXZCSUoeanmbgs";
    options.capHeightMM = 25;
    const auto output = TrueTypeConversion::convert("DejaVuSans", options);
    EXPECT_NO_THROW(validateFont(output.font));
    for (const auto& report : output.reports) {
        if (std::string("ILOTHEVXZCU").find(report.character) != std::string::npos) {
            EXPECT_EQ(report.fills, 0) << report.character;
            EXPECT_GE(report.satins, 1) << report.character;
        }
    }
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB{30, 58, 138}}};
    auto object = lettering("ILOTHEVXZ CSUoeanmbgs", output.font, 25);
    sequence.blocks.push_back(LetteringLayout::generate(object, GenerationContext{}));
    EXPECT_GT(sequence.totalStitchCount(), 1000);
    test::writeRenderIfRequested("outline-satin-dejavu", sequence, {2400, 12, true, true});
}

// Satin rows join the rails at equal shares of their lengths. A round bowl with one end cut
// upright (the top of a "C") and the other square across it has an outer rail that runs
// further round at the upright end than its inner one: sewn as one column, its rows lean off
// square to the bowl all along it. Cut square where its rows lean (with the option), each
// part pairs its own rails and the rows stand across the bowl; the bowl is still sewn whole
// as satin.
TEST(OutlineSatinConversion, BowlsCutWhereTheirRowsLean)
{
    const auto bowl = PolygonGeometry::execute(PolygonGeometry::Operation::difference, {circle(0, 0, 10, 144)},
                                               {circle(0, 0, 7, 144), rectangle(5, 0, 11, 11), rectangle(0, -11, 11, 0)}, 0,
                                               PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
    ASSERT_EQ(bowl.size(), 1u);
    // The mean angle (degrees) of the rows off the outer circle's radius where they leave it,
    // and the columns sewn.
    auto lean = [&](const OutlineSatinConversion::Options& options, int& columns) {
        const auto result = convertedAsSatin(bowl, options);
        double sum = 0;
        int rows = 0;
        columns = 0;
        for (const auto& object : result.objects) {
            const auto* satin = object.as<SatinObject>();
            if (!satin)
                continue;
            ++columns;
            for (int k = 1; k < 40; ++k) {
                FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                if (std::hypot(a.x, a.y) < std::hypot(b.x, b.y))
                    std::swap(a, b);
                const double radius = std::atan2(a.y, a.x), row = std::atan2(a.y - b.y, a.x - b.x);
                sum += std::fabs(std::remainder(row - radius, 2 * std::numbers::pi)) * 180 / std::numbers::pi;
                ++rows;
            }
        }
        return rows > 0 ? sum / rows : 0.0;
    };
    int whole = 0, cut = 0;
    OutlineSatinConversion::Options options;
    const double asOne = lean(options, whole);
    options.cutColumnsWhereRowsLean = true;
    const double asParts = lean(options, cut);
    EXPECT_EQ(whole, 1);
    EXPECT_GT(cut, whole);
    // (25.6 degrees as one column, 8.9 in three.)
    EXPECT_GE(asOne, 20.0);
    EXPECT_LE(asParts, 10.0);
}



// A stem standing on a foot that runs through under it (the bracketed foot serif of a serif
// "i" or "l"): the stem was cut back from the junction by about the foot's depth, and the
// foot's column sewed the junction with rows running up under the stem, along it and longer
// than the stem is wide. Run on down to the baseline, the stem's rows stand across it to its
// foot, and the foot beside it on either side sews as a short column of its own.
TEST(OutlineSatinConversion, StemsRunThroughTheirFeet)
{
    const double pi = 3.14159265358979323846;
    // A stem 3 wide and 20 high on a foot 1.4 thick from 3.5 left of it to 3.5 right of it;
    // its left side rises from the foot over a bracket of radius `r`, its right side meets the
    // foot square.
    auto letter = [&](double r) {
        Polyline ring{{{-3.5, 0}, {6.5, 0}, {6.5, 1.4}, {3, 1.4}, {3, 20}, {0, 20}}, true};
        appendInsideRound(ring, 1.4, r, false);
        ring.points.push_back({-3.5, 1.4});
        return shape({ring});
    };
    for (const double r : {1.5, 2.0}) {
        SCOPED_TRACE(r);
        const auto regions = letter(r);
        ASSERT_EQ(regions.size(), 1u);
        // The cover rows (taken at equal shares of the rails) lying under the stem's end and
        // running along it: longer than 1.5 and within 30 degrees of upright.
        auto alongUnderStem = [&](const OutlineSatinConversion::Options& options) {
            const auto result = convertedAsSatin(regions, options, "i");
            int rows = 0;
            for (const auto& object : result.objects) {
                const auto* satin = object.as<SatinObject>();
                if (!satin)
                    continue;
                for (int k = 0; k <= 40; ++k) {
                    const FPoint a = pointAt(satin->rails.left, k / 40.0), b = pointAt(satin->rails.right, k / 40.0);
                    const FPoint middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
                    const double row = a.distance(b);
                    if (row > 1.5 && middle.x > 0.3 && middle.x < 2.7 && middle.y < 1.4 + r &&
                        std::fabs(b.x - a.x) < row * std::sin(pi / 6))
                        ++rows;
                }
            }
            return rows;
        };
        OutlineSatinConversion::Options cutBack;
        cutBack.flatEnds = true;
        OutlineSatinConversion::Options through = cutBack;
        through.runStemsThroughFeet = true;
        EXPECT_GE(alongUnderStem(cutBack), 5);
        EXPECT_EQ(alongUnderStem(through), 0);
        EXPECT_GE(counted(OutlineSatinConversion::convert(regions, through, "i")).satins,
                  counted(OutlineSatinConversion::convert(regions, cutBack, "i")).satins + 1);
    }
}

// The point of a "V" sewn as a column of its own (down from the crotch, Oswald's; across
// from leg to leg under the crotch, Bree Serif's; across under the crotch to a flat foot, Noto
// Serif's, its rows standing 3.6 mm from the crotch to the foot on a vertex 3.1 mm wide) stacks
// rows as wide as both legs together under the crotch. Parted between the legs, each leg runs on
// over its half to the baseline, its rows no wider than the leg's own, the two meeting along one
// seam; or each half is sewn as a column of its own, from its leg's end (its first row the leg's
// last) to a point at the seam's foot on the baseline, the half of the leg sewn first first,
// its rows no longer than the leg's end is wide. A vertex its legs do not meet stays as it is.
TEST(OutlineSatinConversion, VerticesPartedBetweenTheirLegs)
{
    struct Case {
        const char* name;
        std::vector<std::optional<SatinRails>> columns;
        bool parted;
    };
    const std::vector<Case> cases = {
        {"down from the crotch",
         {openColumn({{5.016, -20.17}, {7.93, -6.584}}, {{1.935, -19.517}, {4.964, -5.963}}),
          openColumn({{7.934, -6.564}, {10.672, -5.973}, {9.352, 0}}, {{7.934, -6.564}, {4.968, -5.944}, {6.296, 0}}),
          openColumn({{7.934, -6.585}, {10.902, -21.105}}, {{10.676, -5.992}, {13.868, -20.433}})},
         true},
        {"across under the crotch",
         {openColumn({{8.57, -4.05}, {2.94, -19.98}}, {{12.56, -5.38}, {7.56, -20.53}}),
          openColumn({{16.29, -4.08}, {14.89, 0}, {10, 0}, {8.58, -4.03}}, {{16.29, -4.08}, {12.59, -5.37}, {8.58, -4.03}}),
          openColumn({{21.95, -20.58}, {16.29, -4.10}}, {{18.04, -21.64}, {12.63, -5.38}})},
         true},
        {"across under the crotch to a flat foot",
         {openColumn({{7.959, -17.726}, {11.08, -8.497}, {11.485, -7.143}, {12.01, -5.182}, {12.305, -3.999}, {12.427, -3.443},
                      {12.386, -3.456}, {12.396, -3.432}},
                     {{4.718, -16.582}, {9.596, -2.602}}),
          openColumn({{9.603, -2.582}, {12.429, -3.421}, {14.066, -2.886}}, {{9.603, -2.582}, {10.504, 0}, {13.06, 0}, {14.066, -2.886}}),
          openColumn({{12.463, -3.431}, {12.475, -3.455}, {12.432, -3.443}, {12.815, -5.182}, {13.502, -7.585}, {17.187, -18.268}},
                     {{14.072, -2.905}, {19.175, -17.548}})},
         true},
        {"legs ending short of it",
         {openColumn({{5.016, -21.17}, {7.93, -7.584}}, {{1.935, -20.517}, {4.964, -6.963}}),
          openColumn({{7.934, -6.564}, {10.672, -5.973}, {9.352, 0}}, {{7.934, -6.564}, {4.968, -5.944}, {6.296, 0}}),
          openColumn({{7.934, -7.585}, {10.902, -22.105}}, {{10.676, -6.992}, {13.868, -21.433}})},
         false},
    };
    for (const Case& c : cases) {
        const auto halves = OutlineSatinConversion::partVertexIntoHalves(c.columns, 1, 0.1);
        std::vector<std::optional<SatinRails>> columns = c.columns;
        OutlineSatinConversion::partVerticesBetweenLegs(columns, 0.1);
        if (!c.parted) {
            EXPECT_EQ(columns, c.columns) << c.name;
            ASSERT_EQ(halves.size(), 1u) << c.name;
            EXPECT_EQ(halves[0], *c.columns[1]) << c.name;
            continue;
        }
        ASSERT_EQ(halves.size(), 2u) << c.name;
        for (std::size_t k = 0; k < 2; ++k) {
            // The half's row along its leg's end (at the leg's one end or the other), and its point.
            const SatinRails& leg = *c.columns[k == 0 ? 0 : 2];
            const SatinRails& half = halves[k];
            const FPoint a = k == 0 ? half.left.points.front() : half.left.points.back();
            const FPoint b = k == 0 ? half.right.points.front() : half.right.points.back();
            const FPoint point = k == 0 ? half.left.points.back() : half.left.points.front();
            EXPECT_EQ(point, k == 0 ? half.right.points.back() : half.right.points.front()) << c.name;
            EXPECT_NEAR(point.y, 0.0, 1e-9) << c.name;
            bool meets = false;
            for (const auto& [p, q] : {std::pair{leg.left.points.front(), leg.right.points.front()},
                                       std::pair{leg.left.points.back(), leg.right.points.back()}})
                if ((a.distance(p) < 0.1 && b.distance(q) < 0.1) || (a.distance(q) < 0.1 && b.distance(p) < 0.1)) {
                    meets = true;
                    EXPECT_LE(widestSpan(half), p.distance(q) + 0.1) << c.name << " " << k;
                }
            EXPECT_TRUE(meets) << c.name << " " << k;
        }
        EXPECT_EQ(halves[0].left.points.back(), halves[1].left.points.front()) << c.name;
        ASSERT_EQ(columns.size(), 3u) << c.name;
        EXPECT_FALSE(columns[1]) << c.name;
        // Each leg runs on to the baseline, its rows no wider than before, and is sewn the way
        // it was (its far end where it was); the two legs meet at the seam's foot.
        std::vector<FPoint> feet;
        for (std::size_t i : {std::size_t(0), std::size_t(2)}) {
            ASSERT_TRUE(columns[i]) << c.name;
            const SatinRails& leg = *columns[i];
            const SatinRails& was = *c.columns[i];
            EXPECT_LE(widestSpan(leg), widestSpan(was) + 0.1) << c.name;
            const bool endsLow = was.left.points.back().y > was.left.points.front().y;
            const FPoint farLeft = endsLow ? leg.left.points.front() : leg.left.points.back();
            const FPoint farRight = endsLow ? leg.right.points.front() : leg.right.points.back();
            EXPECT_EQ(farLeft, endsLow ? was.left.points.front() : was.left.points.back()) << c.name;
            EXPECT_EQ(farRight, endsLow ? was.right.points.front() : was.right.points.back()) << c.name;
            for (const Polyline* rail : {&leg.left, &leg.right}) {
                const FPoint low = endsLow ? rail->points.back() : rail->points.front();
                EXPECT_NEAR(low.y, 0.0, 1e-9) << c.name;
                feet.push_back(low);
            }
        }
        const bool meet = std::any_of(feet.begin(), feet.begin() + 2, [&](const FPoint& p) {
            return std::any_of(feet.begin() + 2, feet.end(), [&](const FPoint& q) { return p.distance(q) < 1e-9; });
        });
        EXPECT_TRUE(meet) << c.name;
    }
}


// A leg that runs through a vertex (the right leg of a "W" into its bottom right point,
// starting at the tip, its inner rail round the other leg's outer corner into the crotch)
// fans its first rows across the whole vertex, 5.6 mm on legs 2.5 mm wide. Parted from the
// crotch to the middle of the vertex's outer edge, the other leg runs on over its half to
// the seam, and neither leg's rows are longer than they were; a vertex the other leg does
// not meet stays as it is.
TEST(OutlineSatinConversion, VerticesALegRunsThroughPartedBetweenTheLegs)
{
    const auto through = openColumn({{22.27, 0}, {21.32, -3.2}, {23.79, -3.78}, {23.74, -3.79}, {23.91, -4.98}, {28.31, -22.99}},
                                    {{22.27, 0}, {25.45, 0}, {31.36, -22.18}});
    struct Case {
        const char* name;
        std::optional<SatinRails> other;
        bool parted;
    };
    const std::vector<Case> cases = {
        {"meeting it", openColumn({{17.79, -25}, {22.68, -8.71}, {23.74, -3.79}}, {{16.17, -25}, {17.26, -16.88}, {21.31, -3.22}}),
         true},
        {"ending short of it",
         openColumn({{17.79, -25}, {22.68, -8.71}, {23.2, -5.9}}, {{16.17, -25}, {17.26, -16.88}, {20.8, -5.1}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::optional<SatinRails>> was = {c.other, through};
        std::vector<std::optional<SatinRails>> columns = was;
        OutlineSatinConversion::partVerticesLegsRunThrough(columns, 0.1);
        if (!c.parted) {
            EXPECT_EQ(columns, was);
            continue;
        }
        ASSERT_TRUE(columns[0] && columns[1]);
        EXPECT_LE(widestSpan(*columns[0]), widestSpan(*was[0]) + 0.1);
        EXPECT_LE(widestSpan(*columns[1]), 0.8 * widestSpan(*was[1]));
        // Both legs keep their far ends; they meet at the seam's foot on the outer edge.
        EXPECT_EQ(columns[0]->left.points.front(), was[0]->left.points.front());
        EXPECT_EQ(columns[1]->left.points.back(), was[1]->left.points.back());
        const FPoint foot = columns[1]->left.points.front();
        EXPECT_NEAR(foot.y, 0.0, 1e-9);
        EXPECT_GT(foot.x, 22.27);
        EXPECT_LT(foot.x, 25.45);
        EXPECT_EQ(columns[1]->right.points.front(), foot);
        EXPECT_EQ(columns[0]->left.points.back(), foot);
        EXPECT_EQ(columns[0]->right.points.back(), foot);
    }
}

// The top of a "4": the stem's head mitred against the hairline's wedge along a seam from the
// stem's side up to the flat top, the wedge's rail running on up the side into the crotch,
// its rows fanning from the crotch across the head, 5.9 mm on a stem 3.1 mm wide. Moved onto
// the line of the stem's side, the stem runs on up it to the top, no wider than it was, and
// the wedge starts from the top down the line into the crotch, its rows shorter; with the
// wedge's rail turning off the side at once (no crotch above the seam's foot), nothing moves.
TEST(OutlineSatinConversion, SeamsMovedOntoTheStemsSide)
{
    const auto head = openColumn({{8.488, -19.227}, {8.488, -19.933}, {11.122, -25.0}}, {{11.636, -19.227}, {11.636, -25.0}});
    struct Case {
        const char* name;
        std::optional<SatinRails> wedge;
        bool moved;
    };
    const std::vector<Case> cases = {
        {"running on into the crotch",
         openColumn({{8.488, -19.977}, {8.488, -20.988}, {7.737, -18.895}}, {{11.1, -25.0}, {7.747, -25.0}, {5.432, -19.722}}),
         true},
        {"turning off the side at once",
         openColumn({{8.488, -19.977}, {7.737, -18.895}}, {{11.1, -25.0}, {7.747, -25.0}, {5.432, -19.722}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::optional<SatinRails>> was = {head, c.wedge};
        std::vector<std::optional<SatinRails>> columns = was;
        OutlineSatinConversion::seamsAlongStemSides(columns, 0.1);
        if (!c.moved) {
            EXPECT_EQ(columns, was);
            continue;
        }
        ASSERT_TRUE(columns[0] && columns[1]);
        const FPoint top{8.488, -25.0}, crotch{8.488, -20.988};
        EXPECT_LE(widestSpan(*columns[0]), widestSpan(*was[0]) + 1e-9);
        EXPECT_LT(widestSpan(*columns[1]), 0.6 * widestSpan(*was[1]));
        // The stem runs straight up its side to the top, its far end where it was.
        EXPECT_EQ(columns[0]->left.points.front(), was[0]->left.points.front());
        EXPECT_EQ(columns[0]->right.points, was[0]->right.points);
        EXPECT_NEAR(columns[0]->left.points.back().distance(top), 0.0, 1e-9);
        for (const FPoint& p : columns[0]->left.points)
            EXPECT_NEAR(p.x, 8.488, 1e-9);
        // The wedge starts at the top, down the side into the crotch, and ends where it did.
        ASSERT_GE(columns[1]->left.points.size(), 3u);
        EXPECT_NEAR(columns[1]->left.points.front().distance(top), 0.0, 1e-9);
        EXPECT_EQ(columns[1]->left.points[1], crotch);
        EXPECT_EQ(columns[1]->left.points.back(), was[1]->left.points.back());
        EXPECT_EQ(columns[1]->right.points.front(), (FPoint{7.747, -25.0}));
        EXPECT_EQ(columns[1]->right.points.back(), was[1]->right.points.back());
    }
}

// The right side of a "g"'s bowl runs out round the root of its ear, from the notch above it
// along the root and back into the notch below: its rows reach out to the root, 3.2 mm where
// the bowl is 2.8 mm wide. Run straight across from notch to notch, its rows shorten and the
// ear runs on to there, whether it starts or ends at the root; a branch meeting only one of
// the root's corners is left as it is.
TEST(OutlineSatinConversion, RailsRunAcrossTheirBranchesRoots)
{
    const std::vector<FPoint> outer = {{8.787, -17.6}, {9.383, -17.222}, {10.014, -16.605}, {10.278, -16.265},
                                       {10.626, -16.621}, {11.393, -15.186}, {10.988, -14.938}, {11.248, -14.132}};
    const std::vector<FPoint> inner = {{7.298, -15.617}, {7.593, -15.463}, {7.84, -15.25}, {8.045, -14.983},
                                       {8.21, -14.66}, {8.337, -14.304}, {8.429, -13.892}, {8.488, -13.426}};
    const auto bowl = openColumn(outer, inner);
    struct Case {
        const char* name;
        std::optional<SatinRails> ear;
        bool bridged;
    };
    const std::vector<Case> cases = {
        {"from both corners", openColumn({{10.64, -16.634}, {11.265, -17.16}, {13.117, -18.241}}, {{11.411, -15.195}, {13.981, -16.08}}),
         true},
        {"ending there", openColumn({{13.117, -18.241}, {11.265, -17.16}, {10.64, -16.634}}, {{13.981, -16.08}, {11.411, -15.195}}),
         true},
        {"from one corner", openColumn({{10.64, -16.634}, {11.265, -17.16}, {13.117, -18.241}}, {{12.2, -15.0}, {13.981, -16.08}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::optional<SatinRails>> was = {bowl, c.ear};
        std::vector<std::optional<SatinRails>> columns = was;
        OutlineSatinConversion::bridgeBranchRoots(columns, 0.1);
        if (!c.bridged) {
            EXPECT_EQ(columns, was);
            continue;
        }
        ASSERT_TRUE(columns[0] && columns[1]);
        EXPECT_LT(widestSpan(*columns[0]), 0.9 * widestSpan(*was[0]));
        EXPECT_LE(widestSpan(*columns[1]), widestSpan(*was[1]) + 0.1);
        std::vector<FPoint> across = outer;
        across.erase(across.begin() + 4, across.begin() + 6);
        EXPECT_EQ(columns[0]->left.points, across);
        EXPECT_EQ(columns[0]->right.points, inner);
        // The ear runs on to the notches, its far end where it was.
        const bool ending = was[1]->left.points.back().x < was[1]->left.points.front().x;
        const auto& earLeft = columns[1]->left.points;
        const auto& earRight = columns[1]->right.points;
        EXPECT_EQ(ending ? earLeft.back() : earLeft.front(), outer[3]);
        EXPECT_EQ(ending ? earRight.back() : earRight.front(), outer[6]);
        EXPECT_EQ(ending ? earLeft.front() : earLeft.back(), ending ? was[1]->left.points.front() : was[1]->left.points.back());
    }
}

// A leg whose end at the vertex is narrower than twice the meeting distance (tapering into the
// crotch, its end 0.08 mm across) meets the vertex's outer corner and crotch read either way
// round. The reading whose rails' ends lie nearest them is taken, whichever of its rails the
// leg starts with at the vertex: its outer rail runs on round the outer edge to the seam's
// foot, its inner rail straight down the seam (read the other way round, the rails crossed).
TEST(OutlineSatinConversion, VertexLegWithANarrowEndReadTheNearestWayRound)
{
    const FPoint outerCorner{23.70, -3.80}, crotch{23.78, -3.80}, roundTheEdge{21.6, -3.0};
    const auto through = openColumn({{22.27, 0}, {21.9, -1.5}, roundTheEdge, outerCorner, crotch, {23.91, -4.98}, {28.31, -22.99}},
                                    {{22.27, 0}, {25.45, 0}, {31.36, -22.18}});
    // The leg sewn up from the vertex.
    const std::vector<FPoint> outer = {outerCorner, {20.8, -5.1}, {17.26, -16.88}, {14.5, -25}};
    const std::vector<FPoint> inner = {crotch, {22.68, -8.71}, {17.79, -25}};
    struct Case {
        const char* name;
        std::optional<SatinRails> leg;
    };
    const std::vector<Case> cases = {
        {"outer rail on the right", openColumn(inner, outer)},
        {"outer rail on the left", openColumn(outer, inner)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::optional<SatinRails>> columns = {c.leg, through};
        OutlineSatinConversion::partVerticesLegsRunThrough(columns, 0.1);
        ASSERT_TRUE(columns[0] && columns[1]);
        ASSERT_NE(columns[0], c.leg);
        const bool outerOnLeft = c.leg->left.points.front() == outerCorner;
        const auto& outerRail = outerOnLeft ? columns[0]->left.points : columns[0]->right.points;
        const auto& innerRail = outerOnLeft ? columns[0]->right.points : columns[0]->left.points;
        EXPECT_EQ(outerRail.back(), outer.back());
        EXPECT_EQ(innerRail.back(), inner.back());
        EXPECT_NE(std::find(outerRail.begin(), outerRail.end(), roundTheEdge), outerRail.end());
        EXPECT_EQ(std::find(innerRail.begin(), innerRail.end(), roundTheEdge), innerRail.end());
        const FPoint foot = columns[1]->left.points.front();
        EXPECT_EQ(outerRail.front(), foot);
        EXPECT_EQ(innerRail.front(), foot);
        EXPECT_EQ(innerRail[1], crotch);
    }
}

// A bend turning at a sharp outer corner into a beak (the terminal of a slab serif "S" or
// "r": the outer side drops 4.5 mm straight to the end, the inner side 2 mm, the beak 3.1 mm
// wide) sewn as one column shares each rail's length out over the whole column, and its rows
// over the beak lean across the corner, 20 degrees and more. Parted along the line of the
// beak's inner side, the beak's straight stretch sews rows square across it, no longer than it
// is wide, and the cap over it and the bend end along the line; a column ending on a rounded
// end or running straight to a square one stays whole.
TEST(OutlineSatinConversion, BeaksPartedOffTheirBends)
{
    const SatinRails beak = openRails({{0, 0}, {0, -5}, {0.6, -7}, {2, -8.3}, {4, -8.8}, {6, -8.6}, {7.5, -8}, {7.5, -3.5}},
                                      {{3, 0}, {3, -4.5}, {3.4, -5.4}, {4.1, -5.8}, {4.4, -5.4}, {4.4, -3.4}});
    // How far a row at `share` of both rails leans off level (square to the beak's sides).
    auto leanAt = [](const SatinRails& r, double share) {
        const FPoint a = pointAt(r.left, share), b = pointAt(r.right, share);
        return std::atan2(std::fabs(b.y - a.y), std::fabs(b.x - a.x)) * 180 / std::numbers::pi;
    };
    // (The column's rows over the beak's stretch lean far off level.)
    double leaning = 0;
    for (int k = 85; k <= 95; ++k)
        leaning = std::max(leaning, leanAt(beak, k / 100.0));
    EXPECT_GT(leaning, 20.0);
    struct Case {
        const char* name;
        SatinRails column;
        bool parted, atEnd, capsApart = true;
    };
    const std::vector<Case> cases = {
        {"beak at its end", beak, true, true},
        {"beak at its start", runBackwards(beak), true, false},
        {"beak at its end, its cap with it", beak, true, true, false},
        {"rounded end",
         openRails({{0, 0}, {0, -5}, {1, -7.5}, {3.5, -8.5}, {6, -7.5}, {7, -5}}, {{3, 0}, {3, -4.5}, {3.5, -5.4}, {4, -5}}), false,
         true},
        {"straight column", openRails({{0, 0}, {0, -8}, {0, -10}}, {{3, 0}, {3, -6}, {3, -10}}), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = OutlineSatinConversion::partBeaksOffBends(c.column, c.capsApart);
        if (!c.parted) {
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_EQ(pieces.front(), c.column);
            continue;
        }
        // The bend, the cap and the beak, in sewing order (the cap sewn with the beak, or apart).
        ASSERT_EQ(pieces.size(), c.capsApart ? 3u : 2u);
        const SatinRails bend = c.atEnd ? pieces.front() : runBackwards(pieces.back());
        const SatinRails stretch = c.atEnd ? pieces.back() : runBackwards(pieces.front());
        EXPECT_EQ(bend.left.points.front(), beak.left.points.front());
        EXPECT_EQ(bend.right.points.front(), beak.right.points.front());
        EXPECT_EQ(stretch.left.points.back(), beak.left.points.back());
        EXPECT_EQ(stretch.right.points.back(), beak.right.points.back());
        // The bend ends along the line of the beak's inner side.
        EXPECT_NEAR(bend.left.points.back().x, 4.4, 1e-9);
        EXPECT_NEAR(bend.right.points.back().x, 4.4, 1e-9);
        if (!c.capsApart) {
            // The beak starts where the line meets the outer rail, no row longer than the
            // column's were.
            EXPECT_EQ(stretch.left.points.front(), bend.left.points.back());
            EXPECT_EQ(stretch.right.points.front(), bend.left.points.back());
            for (int k = 0; k <= 20; ++k)
                EXPECT_LT(pointAt(stretch.left, k / 20.0).distance(pointAt(stretch.right, k / 20.0)), 3.45) << k;
            continue;
        }
        // The cap starts along the line and closes into the corner, where the beak's stretch
        // starts across from the line, its rows level and no longer than the beak is wide.
        const SatinRails cap = c.atEnd ? pieces[1] : runBackwards(pieces[1]);
        EXPECT_NEAR(cap.left.points.front().x, 4.4, 1e-9);
        EXPECT_NEAR(cap.right.points.front().x, 4.4, 1e-9);
        EXPECT_EQ(cap.left.points.back(), (FPoint{7.5, -8}));
        EXPECT_EQ(stretch.left.points.front(), (FPoint{7.5, -8}));
        EXPECT_NEAR(stretch.right.points.front().x, 4.4, 1e-9);
        EXPECT_NEAR(stretch.right.points.front().y, -8.0, 0.01);
        for (int k = 0; k <= 20; ++k) {
            EXPECT_LT(leanAt(stretch, k / 20.0), 2.0) << k;
            EXPECT_LT(pointAt(stretch.left, k / 20.0).distance(pointAt(stretch.right, k / 20.0)), 3.2) << k;
        }
    }
}

// A bowl with a beak at each end (a slab serif "C", sewn as one column from its lower beak up
// round the bowl to its upper one): the inner rail comes back at its far end past the line of
// the near beak's inner side, and the upper beak was left on the bend, its rows fanning from
// the beak's inner corner across to its outer one. Both beaks are parted, each along the line
// of its own inner side; with the bend cut where its rows lean, the bend between them (its
// outer rail running round the fuller lower bowl further than its inner one) is sewn in parts
// whose rows stand squarer than the bend's.
TEST(OutlineSatinConversion, BothBeaksOfABowlPartedAndItsBendCutWhereRowsLean)
{
    const SatinRails bowl(Polyline{{{7.5, 3.5}, {7.5, 8}, {6, 8.6}, {4, 8.8}, {-1, 8.8}, {-5.5, 8.2}, {-7.5, 5.5},
                                    {-7.5, 0}, {-6, -5}, {-4, -8}, {0, -8.8}, {4, -8.8}, {6, -8.6}, {7.5, -8}, {7.5, -3.5}},
                                   false},
                          Polyline{{{4.6, 3.4}, {4.6, 5.4}, {4.3, 5.8}, {0, 5.8}, {-3, 5.4}, {-4.5, 3.5}, {-4.5, 0},
                                    {-3, -4.5}, {-2, -5.4}, {0, -5.8}, {4.1, -5.8}, {4.4, -5.4}, {4.4, -3.4}},
                                   false});
    // How far the rows of a column lean off square to its rails, on the mean over its length.
    auto meanLean = [](const std::vector<SatinRails>& parts) {
        double sum = 0;
        int rows = 0;
        for (const auto& part : parts)
            for (int k = 1; k < 20; ++k) {
                const double t = k / 20.0;
                const FPoint a = pointAt(part.left, t), b = pointAt(part.right, t);
                const FPoint da{pointAt(part.left, t + 0.01).x - pointAt(part.left, t - 0.01).x,
                                pointAt(part.left, t + 0.01).y - pointAt(part.left, t - 0.01).y};
                const FPoint db{pointAt(part.right, t + 0.01).x - pointAt(part.right, t - 0.01).x,
                                pointAt(part.right, t + 0.01).y - pointAt(part.right, t - 0.01).y};
                const double la = std::hypot(da.x, da.y), lb = std::hypot(db.x, db.y), row = a.distance(b);
                const FPoint side{da.x / la + db.x / lb, da.y / la + db.y / lb};
                const double ls = std::hypot(side.x, side.y);
                sum += std::asin(std::fabs((b.x - a.x) * side.x + (b.y - a.y) * side.y) / (row * ls)) * 180 /
                       std::numbers::pi;
                ++rows;
            }
        return sum / rows;
    };
    const auto parted = OutlineSatinConversion::partBeaksOffBends(bowl);
    // The lower beak and its cap, the bend, the upper cap and beak.
    ASSERT_EQ(parted.size(), 5u);
    const SatinRails& bend = parted[2];
    EXPECT_NEAR(bend.left.points.front().x, 4.6, 1e-9);
    EXPECT_NEAR(bend.right.points.front().x, 4.6, 1e-9);
    EXPECT_NEAR(bend.left.points.back().x, 4.4, 1e-9);
    EXPECT_NEAR(bend.right.points.back().x, 4.4, 1e-9);
    EXPECT_EQ(parted.back().left.points.back(), bowl.left.points.back());
    EXPECT_EQ(parted.front().left.points.front(), bowl.left.points.front());
    const auto cut = OutlineSatinConversion::partBeaksOffBends(bowl, true, true);
    ASSERT_GT(cut.size(), 5u);
    const std::vector<SatinRails> bendParts(cut.begin() + 2, cut.end() - 2);
    EXPECT_EQ(bendParts.front().left.points.front(), bend.left.points.front());
    EXPECT_EQ(bendParts.back().right.points.back(), bend.right.points.back());
    for (std::size_t k = 1; k < bendParts.size(); ++k)
        EXPECT_EQ(bendParts[k].left.points.front(), bendParts[k - 1].left.points.back()) << k;
    EXPECT_LT(meanLean(bendParts), meanLean({bend}) - 1.0);
    // The beaks are parted as without the cut.
    EXPECT_EQ(std::vector<SatinRails>(cut.begin(), cut.begin() + 2), std::vector<SatinRails>(parted.begin(), parted.begin() + 2));
    EXPECT_EQ(std::vector<SatinRails>(cut.end() - 2, cut.end()), std::vector<SatinRails>(parted.end() - 2, parted.end()));
}

// The upper terminal of a serif "S" (Lora's at 25 mm): the bend's outer side runs to a notch,
// where the beak's inner side stands up past it, across the beak's top to its corner and down
// its straight side to the end, cut level; the bend's inner side runs on round into the beak's
// down to the end (each rail taking a step along the end). One column fanned its rows from the
// inner side round the beak's top corner, longer than the beak and the bend are wide. With
// notched beaks the bend ends square across itself from the notch's foot and the beak is sewn
// from its top down, its rows level, the longest far shorter, with the beak at either end of
// the column; without, or where the bend's outer side runs on to the beak's corner without a
// notch, the column stays whole.
TEST(OutlineSatinConversion, NotchedBeaksPartedOffTheirBends)
{
    const std::vector<FPoint> inner = {{11.886, -23.783}, {12.382, -23.6},   {13.107, -23.179}, {13.746, -22.661},
                                       {14.304, -22.071}, {14.781, -21.411}, {15.179, -20.679}, {15.498, -19.9},
                                       {15.741, -19.098}, {15.908, -18.275}, {16.0, -17.429},   {16.251, -17.429}};
    const SatinRails terminal = openRails({{12.26, -25.214}, {13.27, -24.955}, {14.08, -24.643}, {14.859, -24.241},
                                           {15.607, -23.75}, {15.464, -25.286}, {17.286, -25.286}, {17.286, -17.429},
                                           {17.097, -17.429}},
                                          inner);
    const SatinRails unnotched = openRails({{12.26, -25.214}, {13.27, -24.955}, {14.08, -24.643}, {14.859, -24.241},
                                            {15.8, -25.0}, {17.286, -25.286}, {17.286, -17.429}, {17.097, -17.429}},
                                           inner);
    for (const auto& [column, notched] : {std::pair{terminal, false}, {unnotched, true}}) {
        const auto whole = OutlineSatinConversion::partBeaksOffBends(column, true, false, notched);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole.front(), column);
    }
    for (const bool atStart : {false, true}) {
        SCOPED_TRACE(atStart ? "beak at the start" : "beak at the end");
        auto pieces = OutlineSatinConversion::partBeaksOffBends(atStart ? runBackwards(terminal) : terminal, true, false, true);
        ASSERT_EQ(pieces.size(), 2u);
        if (atStart)
            pieces = {runBackwards(pieces[1]), runBackwards(pieces[0])};
        const SatinRails &bend = pieces[0], &beak = pieces[1];
        EXPECT_EQ(bend.left.points.front(), terminal.left.points.front());
        EXPECT_EQ(bend.right.points.front(), terminal.right.points.front());
        EXPECT_EQ(bend.left.points.back(), FPoint(15.607, -23.75));
        // The beak from its top, both rails down to the end's corners.
        EXPECT_EQ(beak.left.points.front(), FPoint(17.286, -25.286));
        EXPECT_EQ(beak.right.points.front(), FPoint(15.464, -25.286));
        EXPECT_EQ(beak.left.points.back(), FPoint(17.286, -17.429));
        EXPECT_EQ(beak.right.points.back(), FPoint(16.0, -17.429));
        for (int k = 0; k <= 16; ++k) {
            const FPoint a = pointAt(beak.left, k / 16.0), b = pointAt(beak.right, k / 16.0);
            EXPECT_LT(std::fabs(b.y - a.y), 0.4 * std::fabs(b.x - a.x)) << k;
        }
        EXPECT_LT(std::max(widestSpan(bend), widestSpan(beak)), 0.7 * widestSpan(terminal));
    }
}

// The head of a "q"'s stem, cut off its bowl's join along a seam from the crotch down to the
// stem's outer side, started its rails at the seam's ends and ended them at the top corner's
// chamfer: its rows ran along the stem from the seam to the chamfer, the longest 4.9 mm on a
// stem 2.6 mm wide. Seated again, the head starts at a point at the seam's foot and ends along
// its flat top, its rows across the stem; a plain column stays as it is.
TEST(OutlineSatinConversion, EndsSeatedAcrossTheirStroke)
{
    const auto head = openColumn({{12.179, -16.179}, {12.25, -16.286}, {12.25, -17.714}, {12.339, -17.982}, {12.607, -18.071},
                                  {14.415, -18.071}},
                                 {{14.786, -12.045}, {14.786, -17.318}});
    const auto stem = openColumn({{12.1, 0}, {12.1, -12}}, {{14.8, 0}, {14.8, -12}});
    const std::vector<std::optional<SatinRails>> was = {head, stem, std::nullopt};
    std::vector<std::optional<SatinRails>> columns = was;
    OutlineSatinConversion::seatEndsAcrossStrokes(columns);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1], was[1]);
    EXPECT_FALSE(columns[2]);
    ASSERT_TRUE(columns[0]);
    const SatinRails& seated = *columns[0];
    EXPECT_GT(widestSpan(*was[0]), 4.8);
    EXPECT_LT(widestSpan(seated), 0.55 * widestSpan(*was[0]));
    // Both rails start at the seam's foot, and end at the corners of the flat top.
    const FPoint foot{14.786, -12.045};
    for (const auto* rail : {&seated.left, &seated.right}) {
        EXPECT_EQ(rail->points.front(), foot);
        EXPECT_NEAR(rail->points.back().y, -18.071, 1e-9);
    }
    // The rows stand across the stem from a third of the way up.
    for (int k = 7; k <= 20; ++k) {
        const FPoint a = pointAt(seated.left, k / 20.0), b = pointAt(seated.right, k / 20.0);
        EXPECT_LT(std::fabs(b.y - a.y), 0.36 * std::fabs(b.x - a.x)) << k;
    }
}

// The flag-serifed head of a slab serif "n", sewn from the spur's tip over the stem's top down
// to the crotch the arch leaves from, the stem ending along its underside: its rows leant from
// the top's middle down to the bracket. Parted over the stem, the spur is sewn from its tip up
// to the line of the stem's side, its rows upright across it, and the stem's top from the top
// down to the stem's end, its rows level across it; sewn the other way round, the pieces come
// in the other order, each sewn the other way. A column with no stem ending along it, and one
// alone, stays whole.
TEST(OutlineSatinConversion, HeadsPartedOverTheirStems)
{
    const auto head = openColumn({{1.015, -18.91}, {7.368, -18.91}, {7.368, -16.47}, {7.56, -16.71}, {8.76, -14.5}},
                                 {{1.015, -15.9}, {2.59, -15.79}, {3.12, -15.64}, {3.429, -15.255}, {3.534, -14.624},
                                  {3.534, -14.23}, {8.711, -14.439}});
    const auto stem = openColumn({{3.03, -3.14}, {3.534, -13.5}, {3.534, -14.23}}, {{8.01, -3.14}, {8.7, -14.439}});
    auto reversed = [](SatinRails r) {
        std::reverse(r.left.points.begin(), r.left.points.end());
        std::reverse(r.right.points.begin(), r.right.points.end());
        std::swap(r.left, r.right);
        return r;
    };
    for (const bool fromCrotch : {false, true}) {
        const std::vector<std::optional<SatinRails>> columns = {fromCrotch ? reversed(*head) : *head, stem};
        auto pieces = OutlineSatinConversion::partHeadOverStem(columns, 0, 0.1);
        ASSERT_EQ(pieces.size(), 2u) << fromCrotch;
        if (fromCrotch)
            pieces = {reversed(pieces[1]), reversed(pieces[0])};
        const SatinRails &spur = pieces[0], &top = pieces[1];
        // The spur from its tip to the line of the stem's side, its underside ending where it
        // first reaches the line.
        EXPECT_EQ(spur.left.points.front(), FPoint(1.015, -18.91));
        EXPECT_EQ(spur.right.points.front(), FPoint(1.015, -15.9));
        EXPECT_NEAR(spur.left.points.back().x, 3.534, 1e-9);
        EXPECT_NEAR(spur.left.points.back().y, -18.91, 1e-9);
        EXPECT_EQ(spur.right.points.back(), FPoint(3.534, -14.624));
        // The stem's top from the top down to the stem's end.
        for (const FPoint& p : {top.left.points.front(), top.right.points.front()})
            EXPECT_NEAR(p.y, -18.91, 1e-9);
        EXPECT_EQ(std::min(top.left.points.back().x, top.right.points.back().x), 3.534);
        EXPECT_EQ(std::max(top.left.points.back().x, top.right.points.back().x), 8.711);
        for (int k = 0; k <= 16; ++k) {
            const FPoint a = pointAt(spur.left, k / 16.0), b = pointAt(spur.right, k / 16.0);
            EXPECT_LT(std::fabs(b.x - a.x), 0.3 * std::fabs(b.y - a.y)) << k;
            const FPoint c = pointAt(top.left, k / 16.0), d = pointAt(top.right, k / 16.0);
            EXPECT_LT(std::fabs(d.y - c.y), 0.45 * std::fabs(d.x - c.x)) << k;
        }
        EXPECT_LT(std::max(widestSpan(spur), widestSpan(top)), widestSpan(*head));
    }
    const auto elsewhere = openColumn({{13, 0}, {13, -10}}, {{16, 0}, {16, -10}});
    for (const auto& columns : {std::vector<std::optional<SatinRails>>{head, elsewhere},
                                std::vector<std::optional<SatinRails>>{head}}) {
        const auto pieces = OutlineSatinConversion::partHeadOverStem(columns, 0, 0.1);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0], *head);
    }
}

// The foot of a serif "v", sewn from its thin leg's end across the whole foot, its inner rail
// running into the crotch, round the thick leg's square end and down its outer side: its rows
// fanned from the crotch. Run on through the vertex, the thin leg's inner side runs straight
// on to the foot's far corner, its rows square across it, and the rest, the thick leg's end
// between its square cut and that line, is sewn from the cut down to a point there, before the
// leg's run on end, which is sewn up to the leg (the leg comes after it). The leg's own end
// sewn first, the foot is sewn from the leg's end on down. A foot no leg ends on stays whole.
TEST(OutlineSatinConversion, LegsRunOnThroughTheirVertices)
{
    const auto thick = openColumn({{6.161, -12.373}, {8.901, -6.123}, {9.433, -4.822}}, {{3.399, -11.195}, {6.716, -3.634}});
    const auto foot = openColumn({{11.177, -3.474}, {9.786, 0.107}},
                                 {{9.93, -4.21}, {9.821, -3.893}, {9.786, -3.893}, {9.441, -4.804}, {6.724, -3.616}, {8.357, 0.107}});
    const auto thin = openColumn({{9.93, -4.21}, {10.214, -5.036}, {10.953, -7.065}}, {{11.177, -3.474}, {12.362, -6.522}});
    auto corners = [](const SatinRails& r, bool front) {
        return std::pair{front ? r.left.points.front() : r.left.points.back(), front ? r.right.points.front() : r.right.points.back()};
    };
    auto meets = [](std::pair<FPoint, FPoint> end, FPoint a, FPoint b) {
        return (end.first.distance(a) < 1e-9 && end.second.distance(b) < 1e-9) ||
               (end.first.distance(b) < 1e-9 && end.second.distance(a) < 1e-9);
    };
    for (const bool legFirst : {false, true}) {
        const std::vector<std::optional<SatinRails>> columns =
            legFirst ? std::vector<std::optional<SatinRails>>{thin, foot, thick} : std::vector<std::optional<SatinRails>>{thick, foot, thin};
        const auto pieces = OutlineSatinConversion::runLegOnThroughVertex(columns, 1, 0.1);
        ASSERT_EQ(pieces.size(), 2u) << legFirst;
        const SatinRails& runOn = legFirst ? pieces[0] : pieces[1];
        const SatinRails& rest = legFirst ? pieces[1] : pieces[0];
        // The leg's end, run on from the leg to the foot's two corners.
        EXPECT_TRUE(meets(corners(runOn, legFirst), {9.93, -4.21}, {11.177, -3.474})) << legFirst;
        EXPECT_TRUE(meets(corners(runOn, !legFirst), {8.357, 0.107}, {9.786, 0.107})) << legFirst;
        EXPECT_LT(widestSpan(runOn), 1.46);
        // The thick leg's end, from its cut to a point at the foot's far corner.
        EXPECT_TRUE(meets(corners(rest, true), {6.724, -3.616}, {9.441, -4.804})) << legFirst;
        EXPECT_EQ(rest.left.points.back(), FPoint(8.357, 0.107));
        EXPECT_EQ(rest.right.points.back(), FPoint(8.357, 0.107));
        EXPECT_LT(widestSpan(rest), 2.98);
        EXPECT_LT(std::max(widestSpan(runOn), widestSpan(rest)), widestSpan(*foot));
    }
    const std::vector<std::optional<SatinRails>> alone = {thick, foot};
    const auto pieces = OutlineSatinConversion::runLegOnThroughVertex(alone, 1, 0.1);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], *foot);
}

// The slab over the thick leg of a serif "w", the leg cut square 2.3 mm below the slab's
// underside, its outer side running straight on up to the slab at a corner, its inner side up
// a bracket: the slab's rail dropped round the leg's end, its rows reaching 3.7 mm down from its
// top where it is 1.4 mm thick. Down its brackets, the leg runs on only 1 mm, as far as its
// outer side stays within half its width of the corner, the rail still dropping 1.3 mm below the
// underside round it. With its sides run on, that side is the leg's own: the
// leg runs on up it and up the bracket to a level just short of the underside's, the slab's rail
// level across under it there, the leg no wider at its end than 1.3 times its width along the
// level.
TEST(OutlineSatinConversion, StemsRunOnUpTheirSidesUnderTheirSlabs)
{
    const auto slab = openColumn({{0.214, -17.857}, {7.786, -17.857}},
                                 {{0.214, -16.393}, {2.107, -16.5}, {2.46, -15.234}, {2.832, -14.196}, {6.011, -14.727},
                                  {5.973, -15.118}, {6.0, -15.679}, {6.179, -16.15}, {6.536, -16.491}, {7.071, -16.703},
                                  {7.786, -16.786}});
    const auto leg = openColumn({{6.013, -14.707}, {6.036, -14.473}, {6.188, -13.743}, {6.429, -12.929}, {8.081, -7.898}},
                                {{2.839, -14.177}, {5.308, -6.946}});
    for (const bool sidesRunOn : {false, true}) {
        std::vector<std::optional<SatinRails>> columns = {slab, leg};
        OutlineSatinConversion::endStemsLevelWithFeet(columns, 0.06, true, false, sidesRunOn);
        ASSERT_TRUE(columns[0] && columns[1]);
        // (The slab's rail at its lowest under the leg.)
        double lowest = -20;
        for (const FPoint& q : columns[0]->right.points)
            if (q.x > 2.2 && q.x < 6.4)
                lowest = std::max(lowest, q.y);
        if (!sidesRunOn) {
            // Run on as far as the outer side reaches half the leg's width from its corner.
            EXPECT_GT(lowest, -15.3);
            continue;
        }
        const SatinRails& ran = *columns[1];
        const FPoint outer = ran.right.points.front(), inner = ran.left.points.front();
        EXPECT_NEAR(outer.y, -16.43, 0.02);
        EXPECT_NEAR(inner.y, -16.43, 0.02);
        EXPECT_NEAR(outer.x, 2.12, 0.03);
        EXPECT_LT(outer.distance(inner), 1.3 * 3.218 / 0.946);
        // The slab's rail runs level across under the leg, nowhere lower.
        EXPECT_LT(lowest, -16.42);
    }
}

// The upper half of a sans "x"'s crossing, a column from the middle of the crossing round the
// crotch between its arms: seated, it starts at a point on the middle line. Its other end slid
// two points round the crotch closed it too (0.1 wide where it was 2.3), a lens that lettering
// cannot widen at 10 mm and sews as a run along its middle, leaving a slit across the
// crossing; it keeps a quarter of its width at least, and the column is seated still.
TEST(OutlineSatinConversion, EndsSeatedOppositeAPointStayOpen)
{
    const auto half = openColumn({{6.09, -8.99}, {6.11, -9.04}, {6.07, -9.14}, {5.45, -10.17}, {7.3, -11.62}, {7.5, -11.29},
                                  {7.61, -11.25}, {7.71, -11.29}, {7.87, -11.55}},
                                 {{9.14, -9.03}, {9.14, -9.14}, {9.86, -10.32}});
    std::vector<std::optional<SatinRails>> columns = {half};
    OutlineSatinConversion::seatEndsAcrossStrokes(columns);
    ASSERT_TRUE(columns[0]);
    const SatinRails& seated = *columns[0];
    EXPECT_LT(widestSpan(seated), 0.85 * widestSpan(*half));
    auto endWidth = [](const SatinRails& rails, bool front) {
        return front ? rails.left.points.front().distance(rails.right.points.front())
                     : rails.left.points.back().distance(rails.right.points.back());
    };
    const double front = endWidth(seated, true), back = endWidth(seated, false);
    EXPECT_GE(std::max(front, back), 0.25 * std::min(endWidth(*half, true), endWidth(*half, false)));
}

// The left leg of a sans circumflex (Barlow's "Ê"), 1.9 wide and leaning 35 degrees, its foot
// cut level across it, its rails split at the foot's middle: the rows turn from level at the
// foot (2.2 long, 35 degrees off square) to square at the apex. Its longest row seated comes
// out 0.88 as long, so it is left as it is unless the caller asks for that; seated so, it
// starts at the foot's acute corner and its rows stand square to the leg from a tenth of the
// way up.
TEST(OutlineSatinConversion, EndsSeatedWhereTheirRowsComeOutAsShortAsAsked)
{
    const auto leg = openColumn({{6.69, -28.5}, {5.86, -28.5}, {5.68, -28.53}, {5.57, -28.61}, {5.54, -28.76}, {5.61, -28.93},
                                 {8.18, -32.66}},
                                {{6.69, -28.5}, {7.32, -28.5}, {7.57, -28.55}, {7.75, -28.71}, {9.64, -31.54}, {9.73, -31.61}});
    const double legLength = std::hypot(8.18 - 5.61, -32.66 + 28.93);
    const FPoint along{(8.18 - 5.61) / legLength, (-32.66 + 28.93) / legLength};
    auto worstLeanFrom = [&](const SatinRails& rails, int first) {
        double worst = 0;
        for (int k = first; k <= 20; ++k) {
            const FPoint a = pointAt(rails.left, k / 20.0), b = pointAt(rails.right, k / 20.0);
            const double length = a.distance(b);
            worst = std::max(worst, std::asin(std::fabs((b.x - a.x) * along.x + (b.y - a.y) * along.y) / length) * 180 /
                                        std::numbers::pi);
        }
        return worst;
    };
    EXPECT_GT(worstLeanFrom(*leg, 2), 30.0);
    std::vector<std::optional<SatinRails>> columns = {leg};
    OutlineSatinConversion::seatEndsAcrossStrokes(columns);
    EXPECT_EQ(columns[0], leg);
    OutlineSatinConversion::seatEndsAcrossStrokes(columns, 0.9);
    ASSERT_TRUE(columns[0]);
    const SatinRails& seated = *columns[0];
    EXPECT_LT(widestSpan(seated), 0.9 * widestSpan(*leg));
    EXPECT_LT(seated.left.points.front().distance(FPoint{5.54, -28.76}), 0.3);
    EXPECT_LT(seated.left.points.front().distance(seated.right.points.front()), 0.3);
    EXPECT_LT(worstLeanFrom(seated, 2), 10.0);
}

// The neck of a slab serif cedilla (Bree Serif's "ç"), converted apart from its letter: the
// conversion paired its rails from the outer corner where the neck turns into the hook round to
// the corner where it meets the bowl's foot, so its rows ran diagonally along the neck, 34 to 39
// degrees off square to its outer side (2.58 at their longest, across a neck 2.2 wide). Paired
// from the stretch along the foot, it starts there and ends along the hook's inner side, its
// rows within 12 degrees of square; a column meeting the foot nowhere is left as it is.
TEST(OutlineSatinConversion, ColumnsPairedFromTheSeamTheyButtAgainst)
{
    const auto neck = openColumn({{7.368, 4.135}, {8.522, 0.453}, {9.887, 0.526}, {10.677, 0.49}},
                                 {{7.368, 4.135}, {8.562, 4.191}, {9.064, 4.282}, {10.263, 2.212}, {10.677, 0.49}});
    const std::vector<Polyline> foot = {
        Polyline{{{7.393, 0.246}, {8.593, 0.456}, {9.887, 0.526}, {11.19, 0.466}, {12.0, -3.0}, {7.0, -3.0}}, true}};
    const FPoint side{7.368 - 8.522, 4.135 - 0.453};
    auto offSquare = [&](const SatinRails& rails, double fraction) {
        const FPoint a = pointAt(rails.left, fraction), b = pointAt(rails.right, fraction);
        const FPoint row{b.x - a.x, b.y - a.y};
        const double along = std::fabs(row.x * side.x + row.y * side.y) / (std::hypot(row.x, row.y) * std::hypot(side.x, side.y));
        return 90 - std::acos(along) * 180 / std::numbers::pi;
    };
    for (const double fraction : {0.25, 0.5, 0.75})
        EXPECT_GT(offSquare(*neck, fraction), 30.0) << fraction;
    const SatinRails paired = OutlineSatinConversion::pairedFromSeam(*neck, foot, 0.05);
    ASSERT_NE(paired, *neck);
    for (const FPoint& start : {paired.left.points.front(), paired.right.points.front()})
        EXPECT_LT(std::fabs(start.y - 0.47), 0.05) << start.x;
    EXPECT_GT(paired.left.points.front().distance(paired.right.points.front()), 2.0);
    for (const FPoint& end : {paired.left.points.back(), paired.right.points.back()})
        EXPECT_GT(end.y, 4.1) << end.x;
    for (const double fraction : {0.25, 0.5, 0.75})
        EXPECT_LT(offSquare(paired, fraction), 12.0) << fraction;
    EXPECT_LT(widestSpan(paired), 0.9 * widestSpan(*neck));
    const auto hook =
        openColumn({{10.677, 5.528}, {10.147, 4.636}, {9.086, 4.286}}, {{13.722, 5.681}, {12.744, 3.272}, {10.247, 2.282}});
    EXPECT_EQ(OutlineSatinConversion::pairedFromSeam(*hook, foot, 0.05), *hook);
}

// The slanted neck of a sans serif cedilla (Noto Sans's "Ç"), converted apart from its letter
// and paired from its inner corner round to the outer corner along the bowl's foot, its rows
// diagonal, 2.18 at their longest: the neck is 2.01 wide where it meets the foot, so paired from
// the foot its widest row, the one along the foot, comes out only 8 per cent shorter. Its rows
// then stand level from the foot down to the hook's inner side, no longer than the foot's row.
TEST(OutlineSatinConversion, ColumnsPairedFromTheSeamWhereNoRowOutrunsTheSeam)
{
    const auto neck = openColumn({{10.889, 3.011}, {12.249, 0.291}, {13.622, 0.35}, {14.256, 0.341}},
                                 {{10.889, 3.011}, {11.525, 3.114}, {12.117, 3.249}, {12.61, 3.4}, {13.537, 1.81}, {14.256, 0.341}});
    const std::vector<Polyline> foot = {Polyline{
        {{11.5, 0.28}, {12.249, 0.291}, {13.622, 0.35}, {14.256, 0.341}, {15.0, 0.33}, {15.0, -3.0}, {11.5, -3.0}}, true}};
    auto offLevel = [](const SatinRails& rails, double fraction) {
        const FPoint a = pointAt(rails.left, fraction), b = pointAt(rails.right, fraction);
        return std::atan2(std::fabs(b.y - a.y), std::fabs(b.x - a.x)) * 180 / std::numbers::pi;
    };
    EXPECT_GT(offLevel(*neck, 0.5), 45.0);
    const SatinRails paired = OutlineSatinConversion::pairedFromSeam(*neck, foot, 0.05);
    ASSERT_NE(paired, *neck);
    EXPECT_GT(widestSpan(paired), 0.9 * widestSpan(*neck));
    const double seamRow = paired.left.points.front().distance(paired.right.points.front());
    EXPECT_NEAR(seamRow, 2.01, 0.01);
    EXPECT_LE(widestSpan(paired), seamRow + 1e-6);
    for (const FPoint& start : {paired.left.points.front(), paired.right.points.front()})
        EXPECT_LT(start.y, 0.36) << start.x;
    for (const FPoint& end : {paired.left.points.back(), paired.right.points.back()})
        EXPECT_GT(end.y, 2.9) << end.x;
    for (const double fraction : {0.25, 0.5, 0.75})
        EXPECT_LT(offLevel(paired, fraction), 10.0) << fraction;
}

// A bend from an arm 1.3 wide round a bracket (a quarter ellipse 3 across and 1.7 deep) into a
// drop 1.6 wide, turning at a sharp outer corner (the corner between the cut off arm of a serif
// "E" and its drop, cut square at both ends) fans its rows from the bracket to the outer
// corner, the longest 3 long, off both the arm and the drop. Parted along the line of one
// stroke's side, the arm's rows stand square across it (upright) and the drop's across the
// drop (level), the longest at most 0.85 times as long, the two pieces covering the bend
// between them and ending where it did; a straight column and a bend round a rounded outer
// corner stay whole.
TEST(OutlineSatinConversion, DropsPartedOffTheirBends)
{
    const double pi = std::numbers::pi;
    std::vector<FPoint> bracket;
    for (int k = 0; k <= 12; ++k)
        bracket.push_back({3 * std::sin(k * pi / 24), 3 - 1.7 * std::cos(k * pi / 24)});
    const SatinRails bend = openRails({{0, 0}, {4.6, 0}, {4.6, 3}}, bracket);
    auto widest = [](const SatinRails& r) {
        double most = 0;
        for (int k = 0; k <= 64; ++k)
            most = std::max(most, pointAt(r.left, k / 64.0).distance(pointAt(r.right, k / 64.0)));
        return most;
    };
    // The area the rails bound.
    auto bounded = [](const SatinRails& r) {
        std::vector<FPoint> ring = r.left.points;
        ring.insert(ring.end(), r.right.points.rbegin(), r.right.points.rend());
        return area(ring);
    };
    // How far the rows lean off `square` (degrees), the worst of them.
    auto worstOff = [&](const SatinRails& r, FPoint square) {
        double worst = 0;
        for (int k = 0; k <= 32; ++k) {
            const FPoint a = pointAt(r.left, k / 32.0), b = pointAt(r.right, k / 32.0);
            const double row = a.distance(b);
            const double along = std::fabs((b.x - a.x) * square.x + (b.y - a.y) * square.y);
            if (row > 0.05)
                worst = std::max(worst, std::acos(std::min(1.0, along / row)) * 180 / pi);
        }
        return worst;
    };
    const double fanned = widest(bend);
    EXPECT_GT(fanned, 2.95);
    struct Case {
        const char* name;
        SatinRails column;
        bool parted, turned = false, swapped = false;
    };
    const std::vector<Case> cases = {
        {"arm first", bend, true},
        {"drop first", runBackwards(bend), true, true},
        {"outer side on the right", SatinRails(bend.right, bend.left), true, false, true},
        {"rounded outer corner",
         openRails({{0, 0}, {2.5, 0.2}, {3.8, 0.8}, {4.4, 1.8}, {4.6, 3}}, bracket), false},
        {"straight column", openRails({{0, 0}, {8, 0}}, {{0, 1.3}, {8, 1.3}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pieces = OutlineSatinConversion::partDropsOffBends(c.column);
        if (!c.parted) {
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_EQ(pieces.front(), c.column);
            continue;
        }
        ASSERT_EQ(pieces.size(), 2u);
        // In the bend's own order: the arm's piece, then the drop's.
        SatinRails arm = c.turned ? runBackwards(pieces[1]) : pieces[0];
        SatinRails drop = c.turned ? runBackwards(pieces[0]) : pieces[1];
        if (c.swapped) {
            std::swap(arm.left, arm.right);
            std::swap(drop.left, drop.right);
        }
        EXPECT_EQ(arm.left.points.front(), bend.left.points.front());
        EXPECT_EQ(arm.right.points.front(), bend.right.points.front());
        EXPECT_EQ(drop.left.points.back(), bend.left.points.back());
        EXPECT_EQ(drop.right.points.back(), bend.right.points.back());
        EXPECT_NEAR(bounded(arm) + bounded(drop), bounded(bend), 1e-6);
        EXPECT_LE(std::max(widest(arm), widest(drop)), 0.85 * fanned);
        EXPECT_LE(worstOff(arm, {0, 1}), 15.0);
        EXPECT_LE(worstOff(drop, {1, 0}), 15.0);
    }
}

// The bend of DropsPartedOffTheirBends parted with the stroke at the column's start run through
// the corner: the arm, starting the column, runs on to the drop's outer side, its piece ending
// there on both rails; run the other way, the drop runs on to the arm's outer side. The rest
// starts where the first piece ends, and the column's far end is kept.
TEST(OutlineSatinConversion, DropsPartedOffTheirBendsWithTheFirstStrokeRunThrough)
{
    const double pi = std::numbers::pi;
    std::vector<FPoint> bracket;
    for (int k = 0; k <= 12; ++k)
        bracket.push_back({3 * std::sin(k * pi / 24), 3 - 1.7 * std::cos(k * pi / 24)});
    const SatinRails bend = openRails({{0, 0}, {4.6, 0}, {4.6, 3}}, bracket);
    for (const bool armFirst : {true, false}) {
        SCOPED_TRACE(armFirst ? "arm first" : "drop first");
        const SatinRails column = armFirst ? bend : runBackwards(bend);
        const auto pieces = OutlineSatinConversion::partDropsOffBends(column, false, true);
        ASSERT_EQ(pieces.size(), 2u);
        const SatinRails &first = pieces[0], &rest = pieces[1];
        EXPECT_EQ(first.left.points.front(), column.left.points.front());
        EXPECT_EQ(first.right.points.front(), column.right.points.front());
        for (const FPoint end : {first.left.points.back(), first.right.points.back()})
            EXPECT_NEAR(armFirst ? end.x : end.y, armFirst ? 4.6 : 0.0, 1e-9);
        EXPECT_EQ(rest.left.points.back(), column.left.points.back());
        EXPECT_EQ(rest.right.points.back(), column.right.points.back());
    }
}

// The teardrop terminal of Lora's "J" at 25 mm, from the tip atop its ball down the ball's inner
// side and round its outer side into the hook: one column paired its rails round the ball and
// on down the hook, its rows crossing the ball along it, up to 3.4 long on a ball 3.1 wide. The
// ball is parted off across it: sewn from its tip to the parting, its rows no longer than the
// ball is wide, the hook from the parting on. Run the other way, the ball is the last piece. A
// column pointed at its end without a ball (a tapering stroke) stays whole.
TEST(OutlineSatinConversion, BallsPartedOffTheEndsOfTheirColumns)
{
    const SatinRails hook = openRails(
        {{0.903, -3.696}, {0.984, -3.738}, {1.464, -3.821}, {1.996, -3.798}, {2.401, -3.631}, {2.679, -3.321},
         {2.877, -2.964}, {2.996, -2.607}, {3.036, -2.25}, {3.027, -2.08}, {3.0, -1.857}, {2.893, -1.464},
         {3.17, -1.161}, {3.545, -0.977}},
        {{0.903, -3.696}, {0.591, -3.536}, {0.286, -3.214}, {0.087, -2.837}, {-0.032, -2.421}, {-0.071, -1.964},
         {-0.012, -1.464}, {0.167, -1.012}, {0.464, -0.607}, {0.857, -0.258}, {1.321, 0.028}, {1.857, 0.25},
         {2.444, 0.429}, {3.063, 0.536}, {3.367, 0.552}});
    ASSERT_GT(widestSpan(hook), 3.3);
    for (const bool tipFirst : {true, false}) {
        SCOPED_TRACE(tipFirst ? "tip first" : "tip last");
        const SatinRails column = tipFirst ? hook : runBackwards(hook);
        const auto pieces = OutlineSatinConversion::partBallsOffEnds(column);
        ASSERT_EQ(pieces.size(), 2u);
        const SatinRails& ball = tipFirst ? pieces[0] : pieces[1];
        const SatinRails& rest = tipFirst ? pieces[1] : pieces[0];
        const SatinRails& first = pieces[0];
        const SatinRails& second = pieces[1];
        EXPECT_EQ(first.left.points.front(), column.left.points.front());
        EXPECT_EQ(first.right.points.front(), column.right.points.front());
        EXPECT_EQ(first.left.points.back(), second.left.points.front());
        EXPECT_EQ(first.right.points.back(), second.right.points.front());
        EXPECT_EQ(second.left.points.back(), column.left.points.back());
        EXPECT_EQ(second.right.points.back(), column.right.points.back());
        EXPECT_LT(widestSpan(ball), 3.15);
        EXPECT_LT(widestSpan(rest), 3.15);
    }
    const SatinRails taper = openRails({{0, 0}, {1, -1}, {4, -1}, {8, -1}}, {{0, 0}, {1, 1}, {4, 1}, {8, 1}});
    const auto whole = OutlineSatinConversion::partBallsOffEnds(taper);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole.front(), taper);
}

// Lora's comma at 25 mm, its tip moved round to the ball's far side: the ball from the tip
// over its top and round its side into the neck, and under it to the neck's inner corner. Its
// rows straight across the ball come out longer than the ball's widest circle once pulled
// past the outline; the partings asked one by one include the one a little way round from
// the tip, the ball's rows sewn across it from the tip, the piece on from it fanning round the
// neck's inner corner (which the judged parting refuses for its short inner rail). Each nth
// parting joins its pieces at the parting and keeps the column's ends; past the last, and for
// a column square at both ends, the column alone.
TEST(OutlineSatinConversion, BallPartingsAskedOneByOne)
{
    const SatinRails comma = openRails(
        {{2.409, -1.063}, {2.357, -1.536}, {2.421, -2.151}, {2.537, -2.464}, {2.611, -2.663}, {2.929, -3.071},
         {3.353, -3.369}, {3.817, -3.548}, {4.321, -3.607}, {4.908, -3.547}, {5.42, -3.366}, {5.855, -3.065},
         {6.214, -2.643}, {6.496, -2.152}, {6.696, -1.607}, {6.817, -1.009}, {6.857, -0.357}, {6.835, 0.114},
         {6.768, 0.634}, {6.684, 1.062}},
        {{2.409, -1.063}, {2.563, -0.647}, {2.821, -0.286}, {3.175, -0.008}, {3.567, 0.159}, {4.0, 0.214},
         {4.214, 0.196}, {4.652, 0.089}, {4.893, 0.0}, {4.938, 0.538}, {4.932, 0.886}});
    const auto judged = OutlineSatinConversion::partBallsOffEnds(comma);
    ASSERT_EQ(judged.size(), 2u);
    ASSERT_NE(judged[0].left.points.back(), FPoint(3.353, -3.369));
    std::size_t count = 0;
    bool fanned = false;
    for (;; ++count) {
        const auto pieces = OutlineSatinConversion::partBallsOffEnds(comma, count);
        if (pieces.size() == 1) {
            EXPECT_EQ(pieces.front(), comma);
            break;
        }
        ASSERT_EQ(pieces.size(), 2u);
        expectPartedOnce(pieces, comma);
        fanned = fanned || (pieces[0].left.points.back() == FPoint(3.353, -3.369) &&
                            pieces[0].right.points.back() == FPoint(4.0, 0.214));
    }
    EXPECT_GT(count, 1u);
    EXPECT_TRUE(fanned);
    const SatinRails square = openRails({{0, -1}, {1, -1}, {4, -1}, {8, -1}}, {{0, 1}, {1, 1}, {4, 1}, {8, 1}});
    for (const std::size_t nth : {0u, 1u})
        EXPECT_EQ(OutlineSatinConversion::partBallsOffEnds(square, nth), std::vector<SatinRails>{square});
}

// The top of Lora's "n" at 25 mm: the stem's column rises to a point over the slanted top, its
// right rail running up the slant from the corner where the spur butts against the stem's side
// below it. Paired with the stem's straight other side, its rows leant from the corner up to
// the point, up to 3.5 long on a stem 3.1 wide. Parted level across the stem from the corner, the top
// is sewn from the point down to the parting and the stem's rows run level from there; run the
// other way, the top is the last piece. A stem with a square top, and a tapering stroke (its
// rails turning off the point only as far as the taper's slant), stay whole.
TEST(OutlineSatinConversion, SlantedTopsPartedOffTheirStems)
{
    const SatinRails stem = openRails(
        {{6.4, -18.2}, {6.6, -18.2}, {6.7, -16.9}, {6.7, -16.0}, {6.8, -16.1}, {7.3, -14.8}, {6.8, -14.3}, {6.8, -13.6},
         {6.8, -11.4}},
        {{6.4, -18.2}, {5.5, -18.2}, {5.2, -18.0}, {4.9, -17.8}, {4.6, -17.6}, {3.8, -17.4}, {3.8, -15.9}, {3.9, -15.9},
         {3.7, -14.7}, {3.7, -11.4}});
    ASSERT_GT(widestSpan(stem), 3.5);
    const FPoint slantLeft = pointAt(stem.left, 0.25), slantRight = pointAt(stem.right, 0.25);
    ASSERT_GT(std::fabs(slantLeft.y - slantRight.y), 0.4 * std::fabs(slantLeft.x - slantRight.x));
    for (const bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "top first" : "top last");
        const SatinRails column = topFirst ? stem : runBackwards(stem);
        const auto pieces = OutlineSatinConversion::partSlantedTopsOffStems(column);
        ASSERT_EQ(pieces.size(), 2u);
        const SatinRails& top = topFirst ? pieces[0] : pieces[1];
        const SatinRails& rest = topFirst ? pieces[1] : pieces[0];
        expectPartedOnce(pieces, column);
        // The parting runs level from the corner to the stem's other side.
        const FPoint corner = topFirst ? rest.right.points.front() : rest.right.points.back();
        const FPoint across = topFirst ? rest.left.points.front() : rest.left.points.back();
        EXPECT_EQ(corner, FPoint(3.8, -17.4));
        EXPECT_NEAR(across.y, -17.4, 1e-9);
        EXPECT_GT(across.x, 6.6);
        EXPECT_LT(widestSpan(top), 3.0);
        for (int k = 0; k <= 16; ++k) {
            const FPoint a = pointAt(rest.left, k / 16.0), b = pointAt(rest.right, k / 16.0);
            EXPECT_LT(std::fabs(b.y - a.y), 0.2 * std::fabs(b.x - a.x)) << k;
        }
    }
    for (const SatinRails& whole :
         {openRails({{6.8, -18.2}, {6.8, -11.4}}, {{3.8, -18.2}, {3.8, -11.4}}),
          openRails({{0, 0}, {1, -1}, {4, -1}, {8, -1}}, {{0, 0}, {1, 1}, {4, 1}, {8, 1}})}) {
        const auto pieces = OutlineSatinConversion::partSlantedTopsOffStems(whole);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces.front(), whole);
    }
}

// The foot of Bree Serif's "G" at 25 mm: one column runs from under the bar down the stem and on
// round the bowl's foot, its inner rail turning sharply off the stem's side at the corner where
// the bowl's inside meets it, its outer rail running on straight down the stem past it. Parted
// level across the stem from that corner, the stem's rows run level down to the corner and the
// bowl's foot is sewn from there; run the other way, the stem is the last piece. A column whose
// inner side bends only gently, and one whose stem runs straight on at both sides, stay whole.
TEST(OutlineSatinConversion, StemsPartedAtTheirInnerCorners)
{
    const SatinRails foot = openRails(
        {{21.49, -9.71}, {21.3, -9.46}, {21.23, -9.16}, {21.2, -8.76}, {21.2, -1.96}, {20.17, -1.32}, {19.07, -0.78},
         {17.9, -0.34}, {16.66, 0.01}, {15.35, 0.26}, {13.97, 0.4}, {12.52, 0.45}, {11.08, 0.39}, {9.74, 0.19}},
        {{16.73, -9.71}, {16.73, -4.17}, {16.12, -3.85}, {15.42, -3.6}, {14.63, -3.42}, {13.73, -3.31}, {12.74, -3.27},
         {11.37, -3.39}, {10.16, -3.74}});
    for (const bool stemFirst : {true, false}) {
        SCOPED_TRACE(stemFirst ? "stem first" : "stem last");
        const SatinRails column = stemFirst ? foot : runBackwards(foot);
        const auto pieces = OutlineSatinConversion::partStemsAtInnerCorners(column);
        ASSERT_EQ(pieces.size(), 2u);
        expectPartedOnce(pieces, column);
        const SatinRails& stem = stemFirst ? pieces[0] : pieces[1];
        // The parting runs level from the corner across to the stem's outer side.
        const FPoint corner = stemFirst ? stem.right.points.back() : stem.right.points.front();
        const FPoint across = stemFirst ? stem.left.points.back() : stem.left.points.front();
        EXPECT_EQ(corner, FPoint(16.73, -4.17));
        EXPECT_NEAR(across.y, -4.17, 1e-9);
        EXPECT_NEAR(across.x, 21.2, 1e-9);
        for (int k = 2; k <= 16; ++k) {
            const FPoint a = pointAt(stem.left, k / 16.0), b = pointAt(stem.right, k / 16.0);
            EXPECT_LT(std::fabs(b.y - a.y), 0.1 * std::fabs(b.x - a.x)) << k;
        }
    }
    for (const SatinRails& whole :
         {openRails({{21.2, -9.7}, {21.2, -2.0}, {20.2, -1.3}, {19.1, -0.8}},
                    {{16.7, -9.7}, {16.7, -4.2}, {16.6, -3.7}, {16.4, -3.3}}),
          openRails({{21.2, -9.7}, {21.2, 0.0}}, {{16.7, -9.7}, {16.7, 0.0}})}) {
        const auto pieces = OutlineSatinConversion::partStemsAtInnerCorners(whole);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces.front(), whole);
    }
}

// The top of Bree Serif's "R" stem at 25 mm, beside its serif and its bowl's top: the column is
// sewn from the end's right corner, its right rail running along the top to the left corner and
// turning down the stem's side, so that its first rows fanned from the corner across the end,
// longer than the stem (4.6) is wide. Started at both corners, the first row lies along the top and
// the rest run level; run the other way, the back end is so squared. An end sewn from its middle,
// and one whose rail turns only gently off the end, stay as they are.
TEST(OutlineSatinConversion, EndsSquaredOffTheirCorners)
{
    const SatinRails top =
        openRails({{8.12, -25.0}, {8.12, -21.35}, {8.12, -18.76}}, {{8.12, -25.0}, {3.54, -25.0}, {3.54, -18.76}});
    ASSERT_GT(widestSpan(top), 5.2);
    for (const bool topFirst : {true, false}) {
        SCOPED_TRACE(topFirst ? "top first" : "top last");
        const SatinRails column = topFirst ? top : runBackwards(top);
        const SatinRails squared = OutlineSatinConversion::endsSquaredOffCorners(column);
        EXPECT_EQ(squared.left, column.left);
        const std::vector<FPoint> side = topFirst ? std::vector<FPoint>{{3.54, -25.0}, {3.54, -18.76}}
                                                  : std::vector<FPoint>{{3.54, -18.76}, {3.54, -25.0}};
        EXPECT_EQ(squared.right.points, side);
        EXPECT_NEAR(widestSpan(squared), 4.58, 1e-9);
    }
    for (const SatinRails& kept :
         {openRails({{6.0, -25.0}, {8.12, -24.0}, {8.12, -18.76}}, {{6.0, -25.0}, {3.54, -24.0}, {3.54, -18.76}}),
          openRails({{8.12, -25.0}, {8.12, -18.76}}, {{8.12, -25.0}, {3.54, -25.0}, {2.0, -20.0}})})
        EXPECT_EQ(OutlineSatinConversion::endsSquaredOffCorners(kept), kept);
}

// The top of Noto Sans's "Y" at 25 mm: the left arm's end piece, from the square cut across the
// arm up to its level top on the cap line, the arm's stretch below it. The end's rows turned from
// the cut to lie along the top, 3.43 long on an arm 3.0 wide. Parted square across the arm from
// the top's obtuse corner, the piece's rows stand square up to the corner and the acute corner
// beyond is sewn from its last row along the top by the tip (as wide as lettering sews a satin,
// or the share of the top asked) to the parting; run the other way, the corner is the last
// piece. An end butted against another column, and a square end, stay whole.
TEST(OutlineSatinConversion, AcuteCornersPartedOffFreeEnds)
{
    const SatinRails end = openRails({{0.0, -25.0}, {1.457, -22.3}}, {{3.431, -25.0}, {4.103, -23.725}});
    const SatinRails stretch = openRails({{1.467, -22.282}, {7.34, -11.399}}, {{4.112, -23.708}, {9.725, -13.059}});
    ASSERT_GT(widestSpan(end), 3.4);
    for (const double share : {0.0, 0.6})
        for (const bool tipFirst : {true, false}) {
            SCOPED_TRACE(std::string(tipFirst ? "tip first" : "tip last") + ", share " + std::to_string(share));
            const SatinRails column = tipFirst ? end : runBackwards(end);
            const auto pieces =
                OutlineSatinConversion::partAcuteCornersOffFreeEnds({column, stretch}, 0, 0.1, share);
            ASSERT_EQ(pieces.size(), 2u);
            const SatinRails& corner = tipFirst ? pieces[0] : pieces[1];
            const SatinRails& square = tipFirst ? pieces[1] : pieces[0];
            EXPECT_EQ(pieces[0].left.points.front(), column.left.points.front());
            EXPECT_EQ(pieces[0].left.points.back(), pieces[1].left.points.front());
            EXPECT_EQ(pieces[0].right.points.back(), pieces[1].right.points.front());
            EXPECT_EQ(pieces[1].left.points.back(), column.left.points.back());
            // The square piece's rows stand across the arm, none longer than it is wide.
            for (int k = 0; k <= 16; ++k) {
                const FPoint a = pointAt(square.left, k / 16.0), b = pointAt(square.right, k / 16.0);
                EXPECT_LT(std::fabs((b.x - a.x) * 1.457 + (b.y - a.y) * 2.7), 0.02 * 3.067 * a.distance(b)) << k;
            }
            EXPECT_LT(widestSpan(square), 3.05);
            EXPECT_LT(widestSpan(corner), 3.05);
            // The corner's last row lies along the top by the tip, its other rows below the top.
            const FPoint tipEnd = tipFirst ? corner.left.points.front() : corner.left.points.back();
            const FPoint topEnd = tipFirst ? corner.right.points.front() : corner.right.points.back();
            EXPECT_EQ(tipEnd, FPoint(0.0, -25.0));
            EXPECT_NEAR(topEnd.y, -25.0, 1e-9);
            EXPECT_NEAR(topEnd.x, std::max(kNarrowestLetteringSatinMM, share * 3.431), 1e-9);
            for (const SatinRails* piece : {&corner, &square})
                for (const Polyline* rail : {&piece->left, &piece->right})
                    for (const FPoint& p : rail->points)
                        EXPECT_GE(p.y, -25.0 - 1e-9);
        }
    const SatinRails cap = openRails({{0.0, -25.2}, {3.431, -25.2}}, {{0.0, -25.0}, {3.431, -25.0}});
    const auto butted = OutlineSatinConversion::partAcuteCornersOffFreeEnds({end, stretch, cap}, 0, 0.1);
    ASSERT_EQ(butted.size(), 1u);
    EXPECT_EQ(butted.front(), end);
    const auto square = OutlineSatinConversion::partAcuteCornersOffFreeEnds({stretch}, 0, 0.1);
    ASSERT_EQ(square.size(), 1u);
    EXPECT_EQ(square.front(), stretch);
}

// The top of Lora's "M" at 25 mm where its right diagonal joins the right stem: the stem is
// cut square across at its top, and one column runs from the diagonal up over the stem's head,
// its right rail up the diagonal's inner side, across the stem's cut and up the head's bracket
// to the serif, paired with the diagonal's outer side: its rows fanned from the diagonal across
// the whole head, up to 14 degrees off level. Parted along the line of the stem's
// side run on up from the cut's corner, the head's rows run level with the stem's and the
// diagonal's end is sewn up to the line; each piece is sewn from its far end, and run the other
// way the head comes first. Without the stem, the column stays whole.
TEST(OutlineSatinConversion, StemTopsPartedOffDiagonals)
{
    const SatinRails head = openRails(
        {{22.52, -18.55}, {23.24, -20.27}, {24.67, -23.82}},
        {{23.92, -17.98}, {24.54, -19.50}, {24.75, -20.11}, {24.99, -20.62}, {24.95, -20.64}, {27.95, -20.64},
         {27.97, -21.24}, {28.04, -21.78}, {28.14, -22.25}, {28.34, -22.77}, {28.62, -23.17}, {28.96, -23.46},
         {29.38, -23.68}, {29.87, -23.80}});
    const SatinRails stem = openRails({{27.95, -20.62}, {27.96, -19.93}, {28.67, -7.62}}, {{25.00, -20.62}, {25.81, -7.46}});
    // The direction of a row off level, in degrees, at a fraction of a piece's rails.
    auto offLevel = [](const SatinRails& rails, double fraction) {
        const FPoint a = pointAt(rails.left, fraction), b = pointAt(rails.right, fraction);
        const double degrees = std::atan2(std::fabs(b.y - a.y), std::fabs(b.x - a.x)) * 180 / std::numbers::pi;
        return degrees;
    };
    double fanned = 0;
    for (int k = 1; k < 16; ++k)
        fanned = std::max(fanned, offLevel(head, k / 16.0));
    ASSERT_GT(fanned, 12.0);
    for (const bool headLast : {true, false}) {
        SCOPED_TRACE(headLast ? "head last" : "head first");
        const SatinRails column = headLast ? head : runBackwards(head);
        const std::vector<std::optional<SatinRails>> columns{stem, column};
        const auto pieces = OutlineSatinConversion::partStemTopsOffDiagonals(columns, 1, 0.1);
        ASSERT_EQ(pieces.size(), 2u);
        const SatinRails& top = headLast ? pieces[1] : pieces[0];
        const SatinRails& end = headLast ? pieces[0] : pieces[1];
        // Sewn from its far end, the head ends along the stem's cut, where the stem goes on.
        const FPoint cutLeft(24.95, -20.64), cutRight(27.95, -20.64);
        const FPoint lastL = headLast ? top.left.points.back() : top.left.points.front();
        const FPoint lastR = headLast ? top.right.points.back() : top.right.points.front();
        EXPECT_TRUE((lastL == cutLeft && lastR == cutRight) || (lastL == cutRight && lastR == cutLeft));
        for (int k = 0; k <= 16; ++k)
            EXPECT_LT(offLevel(top, k / 16.0), 7.5) << k;
        // The line up the head from the cut's corner runs on up the stem's side to the column's
        // end, where the diagonal's end meets it.
        const Polyline& line = top.left.points.size() == 2 ? top.left : top.right;
        ASSERT_EQ(line.points.size(), 2u);
        const FPoint up = line.points.front() == cutLeft ? line.points.back() : line.points.front();
        EXPECT_NEAR(up.y, -23.82, 0.005);
        EXPECT_NEAR(up.x, 24.95 - 0.81 * (23.82 - 20.64) / 13.16, 0.01);
        const auto& endRail = std::find(end.left.points.begin(), end.left.points.end(), up) != end.left.points.end()
                                  ? end.left.points
                                  : end.right.points;
        EXPECT_TRUE(endRail.front() == up || endRail.back() == up);
        EXPECT_LT(widestSpan(end), 2.0);
    }
    const std::vector<std::optional<SatinRails>> alone{head};
    const auto whole = OutlineSatinConversion::partStemTopsOffDiagonals(alone, 0, 0.1);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole.front(), head);
}

// Barlow Semi Condensed's "1" and "2" at 25 mm. The flag of the "1" runs on over the head of its
// stem, cut square under it across the fillet the stem's side ends on, up to the head's flat
// top; the lower end of the "2"'s diagonal runs on round the corner into its base bar's left
// end, the bar cut square where its top turns over a fillet into the diagonal. One column
// fanned the rows from the flag's top, or the diagonal's outer side, to the stem's side (up to
// 4.05 mm long at 25 mm where the stroke is 2.5 mm wide). Parted along the line of the stem's
// side, the head's rows run as the stem's do (level in the "1", upright in the "2"'s bar) up
// to its flat top, and the diagonal's end is sewn to a point where the line meets the top or,
// asked, along the line.
TEST(OutlineSatinConversion, StemTopsPartedUnderFlatTops)
{
    struct Case {
        const char* name;
        SatinRails column, stem;
        FPoint lineFrom, lineTo; // the line up the stem's side, from the cut to the top
        double rowDegrees;       // the stem's rows off level
    };
    const Case cases[] = {
        {"1",
         openRails({{1.214, -22.5}, {1.277, -22.679}, {1.464, -22.857}, {5.357, -24.893}, {5.58, -24.973}, {5.821, -25.0},
                    {7.75, -25.0}},
                   {{1.491, -20.893}, {1.643, -20.821}, {1.821, -20.857}, {5.393, -22.179}, {8.107, -22.189},
                    {8.107, -24.643}}),
         openRails({{8.107, -22.169}, {8.107, -0.357}, {8.018, -0.089}, {7.75, 0.0}},
                   {{5.507, -22.169}, {5.571, -22.071}, {5.571, -0.357}, {5.661, -0.089}, {5.929, 0.0}}),
         {5.571, -22.18}, {5.571, -24.97}, 0},
        {"2",
         openRails({{1.786, -0.357}, {1.786, -1.929}, {1.821, -2.152}, {1.929, -2.393}, {5.475, -7.274}},
                   {{2.143, 0.0}, {4.919, 0.0}, {4.919, -2.309}, {4.939, -2.297}, {4.964, -2.393}, {7.446, -5.808}}),
         openRails({{4.939, -2.255}, {5.036, -2.214}, {14.857, -2.214}, {15.125, -2.125}, {15.214, -1.857}, {15.214, -1.178}},
                   {{4.939, 0.0}, {14.857, 0.0}, {15.125, -0.089}, {15.214, -0.357}, {15.214, -1.178}}),
         {4.919, -2.309}, {1.891, -2.309}, 90},
    };
    auto offRow = [](const SatinRails& rails, double fraction, double rowDegrees) {
        const FPoint a = pointAt(rails.left, fraction), b = pointAt(rails.right, fraction);
        const double degrees = std::atan2(b.y - a.y, b.x - a.x) * 180 / std::numbers::pi;
        return std::fabs(std::remainder(degrees - rowDegrees, 180.0));
    };
    auto near = [](FPoint p, FPoint q) { return p.distance(q) < 0.02; };
    for (const Case& c : cases)
        for (const bool alongLine : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (alongLine ? " along the line" : " to a point"));
            ASSERT_GT(widestSpan(c.column), 3.3);
            const std::vector<std::optional<SatinRails>> columns{c.column, c.stem};
            const auto pieces = OutlineSatinConversion::partStemTopsOffDiagonals(columns, 0, 0.1, alongLine);
            ASSERT_EQ(pieces.size(), 2u);
            // The head: the piece with a rail along the line alone.
            const bool headFirst = pieces[0].left.points.size() == 2 || pieces[0].right.points.size() == 2;
            const SatinRails& head = pieces[headFirst ? 0 : 1];
            const SatinRails& end = pieces[headFirst ? 1 : 0];
            const Polyline& line = head.left.points.size() == 2 ? head.left : head.right;
            ASSERT_EQ(line.points.size(), 2u);
            EXPECT_TRUE((near(line.points.front(), c.lineFrom) && near(line.points.back(), c.lineTo)) ||
                        (near(line.points.back(), c.lineFrom) && near(line.points.front(), c.lineTo)));
            for (int k = 0; k <= 16; ++k)
                EXPECT_LT(offRow(head, k / 16.0, c.rowDegrees), 8.0) << k;
            EXPECT_LT(widestSpan(head), 3.0);
            EXPECT_LT(widestSpan(end), 3.1);
            // The diagonal's end meets the line's top at a point, or ends along the line.
            auto endsAt = [&](bool front, FPoint p, FPoint q) {
                const FPoint l = front ? end.left.points.front() : end.left.points.back();
                const FPoint r = front ? end.right.points.front() : end.right.points.back();
                return (near(l, p) && near(r, q)) || (near(l, q) && near(r, p));
            };
            const FPoint from = alongLine ? c.lineFrom : c.lineTo;
            EXPECT_TRUE(endsAt(true, from, c.lineTo) || endsAt(false, from, c.lineTo));
        }
}

// The tail of Lora's "y" at 25 mm, from its neck round the notch where it curls in and on round
// the ball to the tip where the rails meet: one column fanned its rows from the notch across the
// whole ball, turning them through 69 degrees, up to 3.35 long. No parting leaves half as few of
// its rows over their stroke, but one leaves fewer: the ball parted off across it from beside the
// notch, its rows across the ball within 15 degrees of one another, and the stroke from the neck
// to the parting fanned round the notch. Run the other way, the ball is the first piece.
TEST(OutlineSatinConversion, BallsCurlingInPastANotchPartedOffTheirColumns)
{
    const SatinRails tail = openRails(
        {{5.365, -9.529}, {5.092, -9.609}, {4.321, -9.679}, {3.619, -9.619}, {2.988, -9.440}, {2.429, -9.143},
         {1.992, -8.722}, {1.730, -8.175}, {1.643, -7.500}, {1.690, -7.083}, {1.833, -6.690}, {2.071, -6.321},
         {2.385, -6.024}, {2.621, -5.910}},
        {{5.036, -7.888}, {5.000, -7.893}, {4.759, -7.875}, {4.607, -7.821}, {4.643, -7.536}, {4.607, -7.020},
         {4.500, -6.687}, {4.321, -6.321}, {4.067, -6.008}, {3.687, -5.829}, {3.179, -5.786}, {2.754, -5.845},
         {2.621, -5.910}});
    // The direction of each row, in degrees, at fractions of a piece's rails.
    auto rowDegrees = [](const SatinRails& rails, double fraction) {
        const FPoint a = pointAt(rails.left, fraction), b = pointAt(rails.right, fraction);
        return std::atan2(b.y - a.y, b.x - a.x) * 180 / std::numbers::pi;
    };
    auto turn = [&](const SatinRails& rails) {
        double least = 360, most = -360;
        for (int k = 1; k < 20; ++k) {
            const double d = rowDegrees(rails, k / 20.0);
            least = std::min(least, d);
            most = std::max(most, d);
        }
        return most - least;
    };
    ASSERT_GT(turn(tail), 60.0);
    for (const bool tipLast : {true, false}) {
        SCOPED_TRACE(tipLast ? "tip last" : "tip first");
        const SatinRails column = tipLast ? tail : runBackwards(tail);
        const auto pieces = OutlineSatinConversion::partBallsOffEnds(column);
        ASSERT_EQ(pieces.size(), 2u);
        const SatinRails& ball = tipLast ? pieces[1] : pieces[0];
        const SatinRails& neck = tipLast ? pieces[0] : pieces[1];
        EXPECT_LT(turn(ball), 15.0);
        EXPECT_LT(std::max(widestSpan(ball), widestSpan(neck)), 3.25);
        expectPartedOnce(pieces, column);
    }
}

// The ball of Noto Serif's opening quote at 25 mm, cut off its stroke across the neck: its rails
// run from the neck round either side of the ball to a tip far round its side, the inner one
// under half as long as the other, and the rows paired along them turned to lie along the ball
// towards the tip, up to 4.55 long. The tip moved three points back round the ball is still a
// point, further up the inner side, the neck and the outline as they were, and no row as long.
// Run the other way, the tip moves so too. A tip at a corner (a tail's slanted end), a taper
// wider at its open end and a move that would leave a rail one point stay as they are.
TEST(OutlineSatinConversion, BallTipsSlidRoundTheirBalls)
{
    const SatinRails ball = openRails(
        {{5.209, -19.325}, {5.972, -18.9}, {6.275, -18.678}, {6.548, -18.417}, {6.762, -18.094}, {6.89, -17.686},
         {6.933, -17.192}, {6.859, -16.585}, {6.620, -16.052}},
        {{1.994, -18.731}, {1.961, -18.172}, {2.011, -17.479}, {2.162, -16.868}, {2.414, -16.341}, {2.766, -15.896},
         {3.186, -15.559}, {3.641, -15.319}, {4.132, -15.174}, {4.657, -15.126}, {5.272, -15.184}, {5.808, -15.359},
         {6.268, -15.651}, {6.620, -16.052}});
    ASSERT_GT(widestSpan(ball), 4.5);
    auto ringPoints = [](const SatinRails& rails) {
        std::vector<std::pair<double, double>> out;
        for (const auto* rail : {&rails.left, &rails.right})
            for (const FPoint p : rail->points)
                out.emplace_back(p.x, p.y);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    for (const bool tipLast : {true, false}) {
        SCOPED_TRACE(tipLast ? "tip last" : "tip first");
        const SatinRails column = tipLast ? ball : runBackwards(ball);
        const SatinRails slid = OutlineSatinConversion::ballTipSlid(column, 3);
        const FPoint tip = FPoint(6.89, -17.686);
        EXPECT_EQ(tipLast ? slid.left.points.back() : slid.left.points.front(), tip);
        EXPECT_EQ(tipLast ? slid.right.points.back() : slid.right.points.front(), tip);
        EXPECT_EQ(tipLast ? slid.left.points.front() : slid.left.points.back(),
                  tipLast ? column.left.points.front() : column.left.points.back());
        EXPECT_EQ(tipLast ? slid.right.points.front() : slid.right.points.back(),
                  tipLast ? column.right.points.front() : column.right.points.back());
        EXPECT_EQ(ringPoints(slid), ringPoints(column));
        EXPECT_LT(widestSpan(slid), 4.4);
        EXPECT_EQ(OutlineSatinConversion::ballTipSlid(column, 8), column);
    }
    const SatinRails tail = openRails({{3.9, -23.0}, {4.6, -23.6}, {5.5, -24.2}, {6.5, -24.6}, {7.7, -25.0}},
                                      {{4.9, -22.0}, {5.6, -22.5}, {6.6, -22.9}, {7.7, -23.2}, {7.7, -25.0}});
    ASSERT_GT(widestSpan(tail), 1.5);
    const SatinRails taper = openRails({{0, 0}, {1, -1}, {4, -1}, {8, -1}}, {{0, 0}, {1, 1}, {4, 1}, {8, 1}});
    for (const SatinRails& whole : {tail, taper})
        EXPECT_EQ(OutlineSatinConversion::ballTipSlid(whole, 2), whole);
}

// The bend of DropsPartedOffTheirBends parted at one turn of its bracket, the stroke at the
// column's start run through the corner (the top drop of Lora's "z", whose parting with the rows
// least over their strokes, further round the bracket, laid the drop's last row along the arm's
// top): the rest starts along the line of the through stroke's side from the bracket's first
// point past that turn (level where the arm runs through, upright where the drop does), further
// round the bracket the further the turn, and no row comes out longer than the bend's longest:
// the arm run through and parted at 20 degrees, its row along the line reaching from near the
// bracket's start to the drop's outer side, the bend stays whole.
TEST(OutlineSatinConversion, DropsPartedOffTheirBendsAtOneTurnOfTheBracket)
{
    const double pi = std::numbers::pi;
    std::vector<FPoint> bracket;
    for (int k = 0; k <= 12; ++k)
        bracket.push_back({3 * std::sin(k * pi / 24), 3 - 1.7 * std::cos(k * pi / 24)});
    const SatinRails bend = openRails({{0, 0}, {4.6, 0}, {4.6, 3}}, bracket);
    const auto whole = OutlineSatinConversion::partDropsOffBends(bend, false, true, 20.0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole.front(), bend);
    for (const bool armFirst : {true, false}) {
        SCOPED_TRACE(armFirst ? "arm first" : "drop first");
        const SatinRails column = armFirst ? bend : runBackwards(bend);
        const std::vector<FPoint>& inner = column.right.points;
        const FPoint through = armFirst ? FPoint{1, 0} : FPoint{0, -1};
        // How far round the bracket each parting starts the rest, along the through stroke.
        std::vector<double> round;
        for (const double degrees : {30.0, 45.0, 60.0}) {
            SCOPED_TRACE(degrees);
            const auto pieces = OutlineSatinConversion::partDropsOffBends(column, false, true, degrees);
            ASSERT_EQ(pieces.size(), 2u);
            const SatinRails &first = pieces[0], &rest = pieces[1];
            // The inner side's first point whose step on has turned that far off the through stroke.
            std::size_t m = 0;
            while (m + 1 < inner.size()) {
                const FPoint step{inner[m + 1].x - inner[m].x, inner[m + 1].y - inner[m].y};
                const double cosine = (step.x * through.x + step.y * through.y) / std::hypot(step.x, step.y);
                if (std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / pi >= degrees)
                    break;
                ++m;
            }
            EXPECT_EQ(rest.right.points.front(), inner[m]);
            // The through stroke's inner rail runs on from there along the line to the other's outer side.
            ASSERT_GE(first.right.points.size(), 2u);
            EXPECT_EQ(first.right.points[first.right.points.size() - 2], inner[m]);
            EXPECT_NEAR(armFirst ? first.right.points.back().x : first.right.points.back().y, armFirst ? 4.6 : 0.0, 1e-9);
            const FPoint a = rest.left.points.front(), b = rest.right.points.front();
            EXPECT_NEAR(armFirst ? a.y : a.x, armFirst ? b.y : b.x, 1e-9);
            round.push_back(armFirst ? inner[m].x : -inner[m].y);
            EXPECT_LE(std::max(widestSpan(first), widestSpan(rest)), widestSpan(bend) + 1e-9);
        }
        EXPECT_TRUE(std::is_sorted(round.begin(), round.end()));
        EXPECT_LT(round.front(), round.back());
    }
}

// The bowl of a serif "e" rising from the end of its bar (Lora's at 25 mm): the bar's underside
// runs out 3.5 to a sharp outer corner and turns up the bowl's outer side, which curves round
// towards the counter; the counter's side turns up from the bar's top just past the bar's cut.
// One column fanned its rows from the counter's corner down to the bar's outer corner. With
// curved drops the bar runs on across the bowl's end, its rows upright, and the bowl starts
// along the line of the bar's top, its first row level; the two pieces cover the column (but
// for the bulge of the bowl's side past the bar's end) and the longest row is shorter. Without curved drops, or where the bowl's side bends away from
// the counter, the column stays whole.
TEST(OutlineSatinConversion, BowlsPartedOffTheEndsOfTheirBars)
{
    const std::vector<FPoint> counter = {{14.11, -11.821}, {14.393, -11.821}, {14.368, -12.458},
                                         {14.295, -13.08}, {14.172, -13.69},  {14.076, -14.022}};
    const SatinRails bowl = openRails(counter, {{14.205, -10.475}, {17.75, -10.536}, {17.714, -11.502}, {17.607, -12.402},
                                                {17.429, -13.234}, {17.179, -14.0}, {16.866, -14.717}, {16.687, -15.034}});
    const SatinRails bentAway = openRails(counter, {{14.205, -10.475}, {17.75, -10.536}, {17.5, -11.5}, {17.45, -12.4},
                                                    {17.35, -13.4}, {16.687, -15.034}});
    auto bounded = [](const SatinRails& r) {
        std::vector<FPoint> ring = r.left.points;
        ring.insert(ring.end(), r.right.points.rbegin(), r.right.points.rend());
        return area(ring);
    };
    for (const auto& [column, curved] : {std::pair{bowl, false}, {bentAway, true}}) {
        const auto whole = OutlineSatinConversion::partDropsOffBends(column, curved);
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole.front(), column);
    }
    const auto pieces = OutlineSatinConversion::partDropsOffBends(bowl, true);
    ASSERT_EQ(pieces.size(), 2u);
    const SatinRails &bar = pieces[0], &rest = pieces[1];
    EXPECT_EQ(bar.left.points.front(), bowl.left.points.front());
    EXPECT_EQ(bar.right.points.front(), bowl.right.points.front());
    EXPECT_EQ(rest.left.points.back(), bowl.left.points.back());
    EXPECT_EQ(rest.right.points.back(), bowl.right.points.back());
    // (All but the bulge of the bowl's side past the bar's end, cut straight across it.)
    EXPECT_NEAR(bounded(bar) + bounded(rest), bounded(bowl), 0.002 * bounded(bowl));
    EXPECT_LT(std::max(widestSpan(bar), widestSpan(rest)), 0.9 * widestSpan(bowl));
    for (int k = 0; k <= 16; ++k) {
        const FPoint a = pointAt(bar.left, k / 16.0), b = pointAt(bar.right, k / 16.0);
        EXPECT_LT(std::fabs(b.x - a.x), 0.1 * std::fabs(b.y - a.y)) << k;
    }
    const FPoint first = rest.left.points.front(), other = rest.right.points.front();
    EXPECT_EQ(first, counter[1]);
    EXPECT_LT(std::fabs(other.y - first.y), 0.03 * std::fabs(other.x - first.x));
    EXPECT_GT(other.x, 17.6);
}

// A hairline butted against the thick leg that runs through the point of an "M" ends along
// that leg's side, from the crotch down to the point: its end piece, squared, laid its first
// row along the whole of it, 6 mm on a hairline 1.9 mm wide, and fanned its rows out from the
// crotch. Sewn to a point, the rail ending at the crotch runs on along the end to the point,
// and the rows cross the hairline down to it, the longest half as long; a column whose end is
// no longer than it is wide (a leg's foot cut slanted along the baseline) stays as it is.
TEST(OutlineSatinConversion, EndsAlongSlantedCutsSewnToAPoint)
{
    const auto hairlineEnd = openColumn({{16.214, -5.932}, {16.562, -4.972}, {17.092, -6.45}},
                                        {{15.087, 0}, {16.807, 0}, {18.891, -5.816}});
    const auto slantedFoot = openColumn({{10.78, -20.95}, {15.84, -6.96}, {16.2, 0}}, {{7.69, -19.84}, {12.78, -5.86}, {13.6, 0}});
    const std::vector<std::optional<SatinRails>> was = {hairlineEnd, slantedFoot, std::nullopt};
    std::vector<std::optional<SatinRails>> columns = was;
    OutlineSatinConversion::pointEndsAlongCuts(columns);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1], was[1]);
    EXPECT_FALSE(columns[2]);
    ASSERT_TRUE(columns[0]);
    const SatinRails& pointed = *columns[0];
    EXPECT_GT(widestSpan(*was[0]), 5.5);
    EXPECT_LT(widestSpan(pointed), 0.55 * widestSpan(*was[0]));
    // Both rails start at the point; the end at the hairline's square cut is as it was, and the
    // outline the rails bound is the same.
    EXPECT_EQ(pointed.left.points.front(), (FPoint{15.087, 0}));
    EXPECT_EQ(pointed.right.points.front(), (FPoint{15.087, 0}));
    EXPECT_EQ(pointed.left.points.back(), was[0]->left.points.back());
    EXPECT_EQ(pointed.right.points.back(), was[0]->right.points.back());
    EXPECT_EQ(std::vector<FPoint>(pointed.left.points.begin() + 1, pointed.left.points.end()), was[0]->left.points);
    EXPECT_EQ(pointed.right.points, was[0]->right.points);
}

// Bree Serif's "n" stands its stem on a bracketed foot cut level with the bracket's end, 0.13 mm
// above the foot's top beside the stem's other side: the foot's rows under the stem ran 3.25
// mm up into it, a foot 3.12 thick, and with the pull compensation stood overlong there. The
// stem run on down to the foot's top, the foot's rail runs level across under the stem at that
// top (cutting the bracket's last part off into the stem), and the stem's rails follow it down,
// as far from the foot's as they were; the stem's end at either end of its rails alike. A
// notch as deep as a quarter of the stem's width is left as it is.
TEST(OutlineSatinConversion, StemsRunOnDownLevelWithTheirFeet)
{
    const std::vector<FPoint> footTop = {{10.15, -3.01}, {8.01, -3.12}, {8.01, -3.25}, {3.24, -3.25},
                                         {2.93, -3.08}, {2.44, -2.97}, {1.20, -2.86}};
    const auto foot = openColumn({{10.15, 0}, {1.20, 0}}, footTop);
    const auto stem = openColumn({{3.27, -3.27}, {3.42, -3.49}, {3.50, -3.81}, {3.53, -4.21}, {3.53, -14.21}},
                                 {{8.01, -3.27}, {8.01, -12.22}});
    for (const bool atBack : {false, true}) {
        std::vector<std::optional<SatinRails>> columns = {atBack ? std::optional<SatinRails>(runBackwards(*stem)) : stem, foot, std::nullopt};
        OutlineSatinConversion::endStemsLevelWithFeet(columns);
        ASSERT_EQ(columns.size(), 3u);
        EXPECT_FALSE(columns[2]);
        ASSERT_TRUE(columns[0] && columns[1]) << atBack;
        const SatinRails& run = atBack ? runBackwards(*columns[0]) : *columns[0];
        const SatinRails& level = *columns[1];
        EXPECT_EQ(level.left, foot->left);
        // The foot's top: as it was beside the stem, level at 3.12 mm under it.
        const auto& top = level.right.points;
        ASSERT_EQ(top.size(), 6u) << atBack;
        EXPECT_EQ(top[0], footTop[0]);
        EXPECT_EQ(top[1], footTop[1]);
        EXPECT_NEAR(top[2].y, -3.12, 1e-9);
        EXPECT_NEAR(top[2].x, 3.00, 0.01);
        EXPECT_EQ(std::vector<FPoint>(top.begin() + 3, top.end()),
                  std::vector<FPoint>(footTop.begin() + 4, footTop.end()));
        // The stem reaches down to it, 0.02 mm short, its rails otherwise as they were.
        ASSERT_EQ(run.left.points.size(), stem->left.points.size() + 1) << atBack;
        ASSERT_EQ(run.right.points.size(), stem->right.points.size() + 1) << atBack;
        EXPECT_NEAR(run.left.points.front().x, top[2].x + 0.03, 1e-9);
        EXPECT_NEAR(run.left.points.front().y, -3.14, 1e-9);
        EXPECT_NEAR(run.right.points.front().x, 8.01, 1e-9);
        EXPECT_NEAR(run.right.points.front().y, -3.14, 1e-9);
        EXPECT_EQ(std::vector<FPoint>(run.left.points.begin() + 1, run.left.points.end()), stem->left.points);
        EXPECT_EQ(std::vector<FPoint>(run.right.points.begin() + 1, run.right.points.end()), stem->right.points);
    }
    // A stem 4 mm wide set 1 mm deep into its foot.
    const std::vector<std::optional<SatinRails>> deep = {
        openColumn({{0, -3}, {0, -12}}, {{4, -3}, {4, -12}}),
        openColumn({{-3, 0}, {7, 0}}, {{-3, -2}, {0, -2}, {0, -3}, {4, -3}, {4, -2}, {7, -2}}), std::nullopt};
    std::vector<std::optional<SatinRails>> columns = deep;
    OutlineSatinConversion::endStemsLevelWithFeet(columns);
    EXPECT_EQ(columns, deep);
}

// Down its brackets, a stem whose end stands higher above its foot's top runs on down the foot's
// rail beside it as far as the rail falls steeply, to the higher of the two tops beside the stem,
// the foot's rail level across under it there. Bree Serif's "T" cut its stem 1.7 mm above its
// foot's top, where the bracket on its left starts (its right side running straight down), and
// its "A" its left leg square across it above the wedge its foot took under it, the leg's outer
// corner 1.2 mm above the top: the foot's rows under the stem reached up to the cut, at 25 mm
// the "T" laying 6 stitches longer than the foot is thick. So does the right diagonal of its
// "v" up under its slab, its inner corner standing 0.04 mm past the top its outer corner's
// bracket rounds off to (the slab's rows over the diagonal's square top reached 1.1 mm below the
// slab's underside, 3 of them overlong at 25 mm): it was left as it was, a corner past the level
// read as one the stem could not run on to. Without `downBrackets` all are left as they are; so
// is a stem on a foot whose baseline runs off level (the crossbar of an "A" against its leg's
// side) and one standing in a notch deeper than its brackets. One whose end would come out
// more than 1.3 times as wide runs down its brackets only until it is so wide (the thin left
// stem of Noto Serif's "M" on its tall foot, whose rows under the stem reached 2.6 mm up to its
// cut, 2 of them overlong at 25 mm; none so), but with its sides run on is left as it is. Run
// on down level, a slanted stem runs one
// rail on further than the other: the "A" ran its leg's outer rail 1.4 mm on down its bracket,
// its inner one not at all, and its rows, paired at equal shares of the rails' lengths, leaned
// off square all along the leg (the row halfway along it 14 degrees against 4; the letter 8.5
// degrees at 10 mm against 7.0). Upright only, such a leg is left as it is, and the "T" still
// runs down its brackets.
TEST(OutlineSatinConversion, StemsRunOnDownTheBracketsOfTheirFeet)
{
    struct Case {
        const char* name;
        std::optional<SatinRails> stem, foot;
        // The foot's top and the stem's rails (from the foot up) as run on, or none where left as is.
        std::vector<FPoint> top, stemLeft, stemRight;
        // Whether the stem stands upright on its foot.
        bool upright = false;
    };
    // How far the row halfway along a column leans off square to `along`.
    auto middleLean = [](const SatinRails& rails, FPoint along) {
        const FPoint a = pointAt(rails.left, 0.5), b = pointAt(rails.right, 0.5);
        const double row = std::hypot(b.x - a.x, b.y - a.y), length = std::hypot(along.x, along.y);
        return std::asin(std::fabs((b.x - a.x) * along.x + (b.y - a.y) * along.y) / (row * length)) * 180 / std::numbers::pi;
    };
    const std::vector<FPoint> tTop = {{15.71, -3.19}, {12.74, -3.31}, {12.74, -5.04}, {8.2, -5.04}, {8.2, -4.21},
                                      {8.07, -3.68},  {7.71, -3.33},  {7.11, -3.16},  {5.11, -3.04}};
    const std::vector<FPoint> aTop = {{0.19, -3.04}, {1.43, -3.16}, {1.91, -3.31}, {2.28, -3.66},
                                      {2.56, -4.21}, {2.65, -4.48}, {6.62, -3.31}, {8.87, -3.19}};
    auto tilted = [](std::vector<FPoint> points, double byDegrees) {
        const double c = std::cos(byDegrees * std::numbers::pi / 180), s = std::sin(byDegrees * std::numbers::pi / 180);
        for (auto& q : points)
            q = FPoint{c * q.x - s * q.y, s * q.x + c * q.y};
        return points;
    };
    const std::vector<Case> cases = {
        {"T", openColumn({{8.2, -5.04}, {8.2, -18.6}}, {{12.74, -5.04}, {12.74, -18.6}}),
         openColumn({{15.71, 0}, {5.11, 0}}, tTop),
         {{15.71, -3.19}, {12.74, -3.31}, {12.74, -3.33}, {7.71, -3.33}, {7.11, -3.16}, {5.11, -3.04}},
         {{7.71, -3.33}, {8.07, -3.68}, {8.2, -4.21}, {8.2, -5.04}, {8.2, -18.6}},
         {{12.74, -3.33}, {12.74, -5.04}, {12.74, -18.6}},
         true},
        {"A", openColumn({{2.65, -4.48}, {8.01, -19.96}}, {{6.62, -3.31}, {11.59, -19.1}}),
         openColumn(aTop, {{0.19, 0}, {8.87, 0}}),
         {{0.19, -3.04}, {1.43, -3.16}, {1.91, -3.31}, {6.62, -3.31}, {8.87, -3.19}},
         {{1.91, -3.31}, {2.28, -3.66}, {2.56, -4.21}, {2.65, -4.48}, {8.01, -19.96}},
         {{6.62, -3.31}, {11.59, -19.1}}},
        {"v", openColumn({{18.342, -14.755}, {15.007, -4.442}}, {{14.619, -15.774}, {11.502, -5.518}}),
         openColumn({{12.669, -18.91}, {20.602, -18.91}}, {{12.669, -15.902}, {14.577, -15.806}, {18.348, -14.774},
                                                          {18.651, -15.468}, {18.989, -15.769}, {19.436, -15.902},
                                                          {20.602, -15.977}}),
         {{12.669, -15.902}, {14.577, -15.806}, {18.989, -15.769}, {19.436, -15.902}, {20.602, -15.977}},
         {{18.983, -15.75}, {18.645, -15.449}, {18.342, -14.755}, {15.007, -4.442}},
         {{14.619, -15.774}, {11.502, -5.518}}},
        {"off level", openColumn(tilted({{2.65, -4.48}, {8.01, -19.96}}, 15), tilted({{6.62, -3.31}, {11.59, -19.1}}, 15)),
         openColumn(tilted(aTop, 15), tilted({{0.19, 0}, {8.87, 0}}, 15)), {}, {}, {}},
        {"deep", openColumn({{0, -5}, {0, -12}}, {{4, -5}, {4, -12}}),
         openColumn({{-3, 0}, {7, 0}}, {{-3, -2}, {0, -2}, {0, -5}, {4, -5}, {4, -2}, {7, -2}}), {}, {}, {}},
        {"flared", openColumn({{0, -3}, {0, -12}}, {{4, -3}, {4, -12}}),
         openColumn({{-4, 0}, {8, 0}}, {{-4, -1.95}, {-1, -2}, {0, -3}, {4, -3}, {5, -2}, {8, -1.95}}),
         {{-4, -1.95}, {-1, -2}, {-0.6, -2.4}, {4.6, -2.4}, {5, -2}, {8, -1.95}},
         {{-0.6, -2.4}, {0, -3}, {0, -12}},
         {{4.6, -2.4}, {4, -3}, {4, -12}},
         true},
    };
    for (const auto& c : cases) {
        for (const auto& [downBrackets, uprightOnly] : {std::pair{false, false}, {true, false}, {true, true}}) {
            std::vector<std::optional<SatinRails>> columns = {c.stem, c.foot};
            OutlineSatinConversion::endStemsLevelWithFeet(columns, 0, downBrackets, uprightOnly);
            ASSERT_TRUE(columns[0] && columns[1]) << c.name;
            if (!downBrackets || c.top.empty() || (uprightOnly && !c.upright)) {
                EXPECT_EQ(columns[0], c.stem) << c.name << " " << downBrackets << uprightOnly;
                EXPECT_EQ(columns[1], c.foot) << c.name << " " << downBrackets << uprightOnly;
                continue;
            }
            if (!c.upright) {
                const FPoint along{c.stem->left.points.back().x - c.stem->left.points.front().x,
                                   c.stem->left.points.back().y - c.stem->left.points.front().y};
                EXPECT_GT(middleLean(*columns[0], along), middleLean(*c.stem, along) + 5.0) << c.name;
            }
            auto expectNear = [&](const std::vector<FPoint>& got, const std::vector<FPoint>& want, const char* what) {
                ASSERT_EQ(got.size(), want.size()) << c.name << " " << what;
                for (std::size_t i = 0; i < want.size(); ++i) {
                    EXPECT_NEAR(got[i].x, want[i].x, 0.005) << c.name << " " << what << " " << i;
                    EXPECT_NEAR(got[i].y, want[i].y, 0.005) << c.name << " " << what << " " << i;
                }
            };
            const bool topLeft = columns[1]->left.points.size() > 2;
            expectNear((topLeft ? columns[1]->left : columns[1]->right).points, c.top, "top");
            EXPECT_EQ(topLeft ? columns[1]->right : columns[1]->left, topLeft ? c.foot->right : c.foot->left) << c.name;
            expectNear(columns[0]->left.points, c.stemLeft, "stem left");
            expectNear(columns[0]->right.points, c.stemRight, "stem right");
        }
    }
    // (With its sides run on, the flared stem is left as it is.)
    const Case& flared = cases.back();
    std::vector<std::optional<SatinRails>> columns = {flared.stem, flared.foot};
    OutlineSatinConversion::endStemsLevelWithFeet(columns, 0, true, false, true);
    EXPECT_EQ(columns[0], flared.stem);
    EXPECT_EQ(columns[1], flared.foot);
}

// A slanted stem run on down its foot's brackets (the leg of Bree Serif's "A", above) has its
// run on end cut off square across it, half its width in past where it ended: the leg's rows
// stand as square as they did before it was run on, where run on whole they leaned 14 degrees
// halfway along it, and only the end's rows turn to meet the foot's top. So is a leg whose
// inner side turns round a bar's end just above its foot, the cut square to its straight outer
// side (a way in taken along both sides together skewed the cut by the notch). An upright
// stem run on (a "T"), and a stem not run on, are left whole.
TEST(OutlineSatinConversion, SlantedStemsRunOnHaveTheirEndsCutOffSquare)
{
    const std::vector<FPoint> aTop = {{0.19, -3.04}, {1.43, -3.16}, {1.91, -3.31}, {2.28, -3.66},
                                      {2.56, -4.21}, {2.65, -4.48}, {6.62, -3.31}, {8.87, -3.19}};
    const auto aFoot = openColumn(aTop, {{0.19, 0}, {8.87, 0}});
    const std::vector<FPoint> tTop = {{15.71, -3.19}, {12.74, -3.31}, {12.74, -5.04}, {8.2, -5.04}, {8.2, -4.21},
                                      {8.07, -3.68},  {7.71, -3.33},  {7.11, -3.16},  {5.11, -3.04}};
    struct Case {
        const char* name;
        std::optional<SatinRails> stem, foot;
        bool parted = true;
    };
    const std::vector<Case> cases = {
        {"A", openColumn({{2.65, -4.48}, {8.01, -19.96}}, {{6.62, -3.31}, {11.59, -19.1}}), aFoot},
        {"A round its bar",
         openColumn({{2.65, -4.48}, {8.01, -19.96}},
                    {{6.62, -3.31}, {7.22, -5.22}, {8.17, -4.92}, {8.62, -6.35}, {7.67, -6.65}, {11.59, -19.1}}),
         aFoot},
        {"T", openColumn({{8.2, -5.04}, {8.2, -18.6}}, {{12.74, -5.04}, {12.74, -18.6}}),
         openColumn({{15.71, 0}, {5.11, 0}}, tTop), false},
        {"not run on", openColumn({{2.65, -4.48}, {8.01, -19.96}}, {{6.62, -3.31}, {11.59, -19.1}}),
         openColumn({{0, 0}, {9, 0}}, {{0, -1}, {9, -1}}), false},
    };
    for (const auto& c : cases) {
        std::vector<std::optional<SatinRails>> columns = {c.stem, c.foot};
        OutlineSatinConversion::endStemsLevelWithFeet(columns, 0, true);
        ASSERT_TRUE(columns[0]) << c.name;
        const auto pieces = OutlineSatinConversion::partRunOnEndsOff(*c.stem, *columns[0], 0.5);
        if (!c.parted) {
            ASSERT_EQ(pieces.size(), 1u) << c.name;
            EXPECT_EQ(pieces[0], *columns[0]) << c.name;
            continue;
        }
        ASSERT_EQ(pieces.size(), 2u) << c.name;
        const auto& end = pieces[0];
        const auto& rest = pieces[1];
        // The end is the run on end, from the foot's top up to the cut, where the rest starts.
        EXPECT_EQ(end.left.points.front(), columns[0]->left.points.front()) << c.name;
        EXPECT_EQ(end.right.points.front(), columns[0]->right.points.front()) << c.name;
        EXPECT_EQ(end.left.points.back(), rest.left.points.front()) << c.name;
        EXPECT_EQ(end.right.points.back(), rest.right.points.front()) << c.name;
        EXPECT_EQ(rest.left.points.back(), c.stem->left.points.back()) << c.name;
        // The cut square across the leg's straight outer side (within the degree its sides
        // differ by), half the leg's width in past the old end's inner corner (measured along
        // that side, the cut square to both sides together).
        const FPoint a = rest.left.points.front(), b = rest.right.points.front();
        const FPoint along{8.01 - 2.65, -19.96 + 4.48};
        const double alongLength = std::hypot(along.x, along.y), cutLength = std::hypot(b.x - a.x, b.y - a.y);
        EXPECT_LT(std::fabs((b.x - a.x) * along.x + (b.y - a.y) * along.y) / (alongLength * cutLength),
                  std::sin(1.0 * std::numbers::pi / 180))
            << c.name;
        const double width = std::hypot(6.62 - 2.65, -3.31 + 4.48);
        const double depth = ((a.x - 2.65) * along.x + (a.y + 4.48) * along.y) / alongLength;
        const double innerCorner = ((6.62 - 2.65) * along.x + (-3.31 + 4.48) * along.y) / alongLength;
        EXPECT_NEAR(depth, std::max(0.0, innerCorner) + 0.5 * width, 0.1) << c.name;
    }
}

// Bree Serif's "u" stands its right stem on a foot whose rails start together at the crotch,
// where the bowl's end meets the stem: one runs along the stem's end and down the bracket of the
// foot's spur, the other down the bowl's end, the foot's left side and along its baseline. Its
// rows fanned from the stem's right corner across the whole foot: at 25 mm 7 stitches longer
// than the stroke they crossed, 7 layers piled at the corner. Down its brackets the stem runs on
// through the foot to the baseline, its left rail down the bowl's end and the foot's side, its
// right one down the bracket as far as it falls steeply and on straight down; the spur is sewn
// from there, its rows across it, its end across its own end.
TEST(OutlineSatinConversion, StemsRunOnThroughFeetThatStartAtTheirCrotch)
{
    const auto stem = openColumn({{13.65, -4.32}, {14.35, -5.88}, {14.45, -18.9}}, {{18.91, -4.45}, {18.91, -18.9}});
    const auto foot = openColumn({{13.66, -4.3}, {18.91, -4.42}, {18.96, -3.67}, {19.1, -3.35}, {19.38, -3.19},
                                  {19.85, -3.08}, {21.16, -2.97}},
                                 {{13.66, -4.3}, {14.77, -2.07}, {15.07, -2.44}, {15.07, 0}, {21.16, 0}, {21.16, -2.97}});
    std::vector<std::optional<SatinRails>> columns = {stem, foot};
    OutlineSatinConversion::endStemsLevelWithFeet(columns);
    EXPECT_EQ(columns[0], stem);
    EXPECT_EQ(columns[1], foot);
    OutlineSatinConversion::endStemsLevelWithFeet(columns, 0, true);
    ASSERT_TRUE(columns[0] && columns[1]);
    auto expectNear = [](const std::vector<FPoint>& got, const std::vector<FPoint>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 0.005) << what << " " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 0.005) << what << " " << i;
        }
    };
    // The stem down to the baseline (its ends kept as far from the foot's as they were).
    expectNear(columns[0]->left.points,
               {{15.06, -0.02}, {15.06, -2.46}, {14.76, -2.09}, {13.65, -4.32}, {14.35, -5.88}, {14.45, -18.9}},
               "stem left");
    expectNear(columns[0]->right.points,
               {{19.38, -0.03}, {19.38, -3.22}, {19.1, -3.38}, {18.96, -3.70}, {18.91, -4.45}, {18.91, -18.9}},
               "stem right");
    // The spur from the stem's side to its own end.
    expectNear(columns[1]->left.points, {{19.38, -3.19}, {19.85, -3.08}, {21.16, -2.97}}, "spur top");
    expectNear(columns[1]->right.points, {{19.38, 0}, {21.16, 0}}, "spur baseline");
}

} // namespace
} // namespace qm
