// The sewing order of row fills: spans grouped into sections sewn serpentine, so that the
// travel between rows does not run back and forth across holes or outside a concave outline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <numbers>
#include <string>
#include <vector>

#include "Engine/Generation/FillGenerator.h"
#include "Engine/Generation/RunGenerator.h"
#include "FillTestSupport.h"

using namespace qm;
using namespace qm::filltest;

namespace {

Polyline circle(double cx, double cy, double radius, int count)
{
    std::vector<FPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return Polyline{std::move(points), true};
}

// An annulus sector: the outer arc from `from` to `to` degrees and the inner arc back.
Polyline arcBand(double cx, double cy, double inner, double outer, double from, double to, int count)
{
    std::vector<FPoint> points;
    for (int i = 0; i <= count; ++i) {
        const double a = (from + (to - from) * i / count) * std::numbers::pi / 180;
        points.push_back({cx + outer * std::cos(a), cy + outer * std::sin(a)});
    }
    for (int i = count; i >= 0; --i) {
        const double a = (from + (to - from) * i / count) * std::numbers::pi / 180;
        points.push_back({cx + inner * std::cos(a), cy + inner * std::sin(a)});
    }
    return Polyline{std::move(points), true};
}

Polyline star(double cx, double cy, double outer, double inner, int tips)
{
    std::vector<FPoint> points;
    for (int i = 0; i < 2 * tips; ++i) {
        const double a = std::numbers::pi * i / tips + std::numbers::pi / 2;
        const double r = i % 2 == 0 ? outer : inner;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Polyline{std::move(points), true};
}

bool inside(const std::vector<FPoint>& ring, FPoint p)
{
    bool in = false;
    for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
        const FPoint a = ring[k];
        const FPoint b = ring[(k + 1) % n];
        if ((a.y <= p.y && p.y < b.y) || (b.y <= p.y && p.y < a.y))
            if (a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) > p.x)
                in = !in;
    }
    return in;
}

double distanceToRing(const std::vector<FPoint>& ring, FPoint p)
{
    double best = INFINITY;
    for (std::size_t k = 0, n = ring.size(); k < n; ++k) {
        const FPoint a = ring[k];
        const FPoint b = ring[(k + 1) % n];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

struct Travel {
    int jumps = 0;
    int jumpsAcrossGaps = 0; // through a hole or outside the outline
    double jumpLengthMM = 0;
    int zeroLengthStitches = 0;
};

// Jumps of a fill block and whether each runs through unsewn area: a point along it lies in
// a hole or outside the outline, more than half a millimetre from their edges.
Travel travel(const StitchBlock& block, const FillObject& fill)
{
    Travel result;
    std::optional<FPoint> at;
    std::optional<Point> lastStitch;
    for (const auto& record : block.stitches()) {
        const FPoint p{record.point.x / 10.0, record.point.y / 10.0};
        if (record.kind == Stitch::Kind::stitch) {
            if (lastStitch && *lastStitch == record.point)
                ++result.zeroLengthStitches;
            lastStitch = record.point;
        } else {
            lastStitch.reset();
        }
        if (record.kind == Stitch::Kind::jump && at) {
            ++result.jumps;
            const double length = at->distance(p);
            result.jumpLengthMM += length;
            const int samples = static_cast<int>(length / 0.1) + 1;
            for (int s = 1; s < samples; ++s) {
                const FPoint q{at->x + (p.x - at->x) * s / samples, at->y + (p.y - at->y) * s / samples};
                bool gap = !inside(fill.outline.points, q) && distanceToRing(fill.outline.points, q) > 0.5;
                for (const auto& hole : fill.holes)
                    gap = gap || (inside(hole.points, q) && distanceToRing(hole.points, q) > 0.5);
                if (gap) {
                    ++result.jumpsAcrossGaps;
                    break;
                }
            }
        }
        if (record.kind == Stitch::Kind::stitch || record.kind == Stitch::Kind::jump)
            at = p;
    }
    return result;
}

} // namespace

TEST(RowFillOrder, TravelStaysInsideTheFill)
{
    const Underlay tatami({UnderlayKind::tatami}, 3.0, 0.5);
    std::vector<FPoint> field{{0, 0}, {24, 0}, {24, 16}, {0, 16}};
    const struct Case {
        std::string name;
        Polyline outline;
        std::vector<Polyline> holes;
        double angle;
        double spacing;
        std::optional<Underlay> underlay;
        double maxJumpLengthMM; // total
    } cases[] = {
        // Sewn row by row these had 144, 242, 68, 236 and 88 jumps across a gap and 9,360,
        // 14,106, 2,802, 13,049 and 3,501 mm of jumps. With sections alone the three holes
        // and the C kept one jump across a gap each, where no unsewn section was in straight
        // reach inside the fill; travel through sewn sections costs some jump length there.
        {"100 mm disc, 30 mm hole", circle(50, 50, 50, 96), {circle(50, 50, 15, 64)}, 0, 0.4, {}, 360},
        {"disc, three holes", circle(50, 50, 50, 96),
         {circle(30, 40, 8, 32), circle(70, 40, 8, 32), circle(50, 72, 10, 32)}, 30, 0.4, {}, 420},
        {"C shape", arcBand(40, 40, 20, 38, 40, 320, 48), {}, 0, 0.4, {}, 270},
        {"ring", circle(40, 40, 38, 96), {circle(40, 40, 24, 96)}, 15, 0.4, {}, 245},
        {"star", star(50, 50, 45, 18, 5), {}, 0, 0.4, {}, 260},
        // The underlay's rows run across the cover's; its sections need the same care (the
        // field with a hole jumped across the hole twice in its underlay).
        {"field with a hole, tatami underlay", Polyline{field, true}, {circle(12, 8, 4, 24)}, 30, 0.6, tatami, 170},
        {"disc, three holes, tatami underlay", circle(50, 50, 50, 96),
         {circle(30, 40, 8, 32), circle(70, 40, 8, 32), circle(50, 72, 10, 32)}, 30, 0.4, tatami, 1000},
        {"C shape, tatami underlay", arcBand(40, 40, 20, 38, 40, 320, 48), {}, 0, 0.4, tatami, 640},
    };
    for (const auto& c : cases) {
        auto fill = plainFill(c.outline, c.holes);
        fill.parameters.angle = c.angle;
        fill.parameters.spacing = c.spacing;
        if (c.underlay)
            fill.parameters.underlay = *c.underlay;
        const auto block = generateFillStitches(fill);
        const Travel t = travel(block, fill);
        EXPECT_EQ(t.jumpsAcrossGaps, 0) << c.name;
        EXPECT_LT(t.jumpLengthMM, c.maxJumpLengthMM) << c.name;
        EXPECT_EQ(t.zeroLengthStitches, 0) << c.name;
        std::cout << "[ row fill ] " << c.name << ": " << t.jumps << " jumps, " << t.jumpsAcrossGaps
                  << " across a gap, " << t.jumpLengthMM << " mm of jumps\n";
    }
}

// A gear: `teeth` teeth between radius 0.8 r and r, each half of its pitch wide.
Polyline gear(double cx, double cy, double radius, int teeth)
{
    std::vector<FPoint> points;
    for (int t = 0; t < teeth; ++t)
        for (int k = 0; k < 4; ++k) {
            const double a = 2 * std::numbers::pi * (t + k * 0.25) / teeth;
            const double r = k == 1 || k == 2 ? radius : 0.8 * radius;
            points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    return Polyline{std::move(points), true};
}

TEST(RowFillOrder, TravelStaysInsideTheFillAtEverySize)
{
    // Rings, gears and discs with holes from 5 to 100 mm across, with the default settings
    // and with a sparse (3 mm) tatami underlay, at a few angles: no jump runs through a hole
    // or outside the outline. Sparse rows left such jumps: between the ends of neighbouring
    // rows beside a hole, and straight across from one row to the next over a hole lying
    // between them.
    const double sizes[] = {5, 8, 12, 16, 25, 40, 60, 100};
    const double angles[] = {0, 30, 75};
    struct Shape {
        std::string name;
        std::function<std::pair<Polyline, std::vector<Polyline>>(double)> make;
    };
    const Shape shapes[] = {
        {"ring", [](double d) { return std::pair{circle(0, 0, d / 2, 96), std::vector{circle(0, 0, d / 4, 64)}}; }},
        {"thin ring", [](double d) { return std::pair{circle(0, 0, d / 2, 96), std::vector{circle(0, 0, d * 0.38, 96)}}; }},
        {"gear", [](double d) { return std::pair{gear(0, 0, d / 2, 12), std::vector{circle(0, 0, d * 0.15, 32)}}; }},
        {"disc, off-centre holes", [](double d) {
             return std::pair{circle(0, 0, d / 2, 96),
                              std::vector{circle(-d / 5, 0, d / 10, 32), circle(d / 5, d / 8, d / 12, 32)}};
         }},
    };
    const Underlay tatami({UnderlayKind::tatami}, 3.0, 0.5);
    int failures = 0;
    double jumpLengthMM = 0;
    for (const auto& shape : shapes)
        for (double size : sizes)
            for (double angle : angles)
                for (int settings = 0; settings < 2; ++settings) {
                    auto [outline, holes] = shape.make(size);
                    FillObject fill;
                    fill.outline = outline;
                    fill.holes = holes;
                    fill.parameters.angle = angle;
                    if (settings == 1) {
                        fill = plainFill(outline, holes);
                        fill.parameters.angle = angle;
                        fill.parameters.underlay = tatami;
                    }
                    const auto block = generateFillStitches(fill);
                    const Travel t = travel(block, fill);
                    if (t.jumpsAcrossGaps != 0)
                        ++failures;
                    jumpLengthMM += t.jumpLengthMM;
                    EXPECT_EQ(t.jumpsAcrossGaps, 0)
                        << shape.name << " " << size << " mm at " << angle << " degrees"
                        << (settings == 1 ? ", tatami underlay" : ", default settings");
                }
    std::cout << "[ row fill ] " << failures << " fills with jumps across a gap, " << jumpLengthMM
              << " mm of jumps in all\n";
}

TEST(RowFillOrder, SectionsAreSewnSerpentine)
{
    // A 10 mm square with a 2 mm square hole at 4-6 mm: rows 0-9 below the hole are one
    // section, rows 10-14 split into a left and a right section, rows 15-24 are the top one.
    // The first row starts as plain row order does; within a section each row starts where
    // the last one stopped and runs the other way; every span is sewn once.
    const auto fill = plainFill(square(0, 10), {square(4, 6)});
    const auto rows = filltest::rows(generateFillStitches(fill), fill);
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[0].front(), Point(0, 2));
    EXPECT_EQ(rows[0].back(), Point(100, 2));
    // Bottom, then the left of the hole entered right above where the bottom ended, then the
    // right of the hole from its top (along the hole's top edge), then the top (along the
    // outline's right edge): no travel runs over rows already sewn.
    const std::size_t sectionStarts[] = {10, 15, 20};
    EXPECT_EQ(rows[9].back(), Point(0, 38));
    EXPECT_EQ(rows[10].front(), Point(0, 42));
    EXPECT_EQ(rows[14].back(), Point(40, 58));
    EXPECT_EQ(rows[15].front(), Point(60, 58));
    EXPECT_EQ(rows[19].back(), Point(100, 42));
    EXPECT_EQ(rows[20].front(), Point(100, 62));
    EXPECT_EQ(rows[29].back(), Point(100, 98));
    std::vector<int> seen;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto& run = rows[k];
        seen.push_back(run.front().y * 1000 + std::min(run.front().x, run.back().x));
        if (k == 0 || std::find(std::begin(sectionStarts), std::end(sectionStarts), k) != std::end(sectionStarts))
            continue;
        const auto& previous = rows[k - 1];
        EXPECT_EQ(std::abs(run.front().y - previous.front().y), 4) << "run " << k;
        EXPECT_EQ(run.front().x, previous.back().x) << "run " << k;
        EXPECT_NE(run.front().x < run.back().x, previous.front().x < previous.back().x) << "run " << k;
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a span sewn twice";
}

TEST(ZeroLengthStitches, NoneAfterRounding)
{
    // A 1 m spiral of 4,000 vertices at equal angles: near the centre neighbouring vertices
    // lie hundredths of a millimetre apart and round onto one tenth of a millimetre.
    std::vector<FPoint> spiral;
    double length = 0;
    for (int i = 0; i < 4000; ++i) {
        const double t = i * 0.05;
        spiral.push_back({60 + (0.1 + 0.05 * t) * std::cos(t), 60 + (0.1 + 0.05 * t) * std::sin(t)});
        if (i > 0)
            length += spiral[i - 1].distance(spiral[i]);
    }
    ASSERT_GT(length, 900);
    const RunObject run(ObjectBase(), Polyline{spiral, false}, RunParameters(2.5, 1, true, true, 1.0));
    const auto runBlock = generateRunStitches(run);

    auto fill = plainFill(circle(50, 50, 50, 96), {circle(50, 50, 15, 64)});
    fill.parameters.angle = 30;
    const auto fillBlock = generateFillStitches(fill);

    for (const StitchBlock* block : {&runBlock, &fillBlock}) {
        int repeated = 0;
        const auto& records = block->stitches();
        for (std::size_t k = 1; k < records.size(); ++k)
            if (records[k].kind == Stitch::Kind::stitch && records[k - 1].kind == Stitch::Kind::stitch &&
                records[k].point == records[k - 1].point)
                ++repeated;
        EXPECT_EQ(repeated, 0);
    }
}
