// Travel inside row fills: the turns between rows and the way from one section to the next
// are sewn, along the edge of the shape or inside it; a fill holds a jump only after a trim,
// and every trim it makes is tied off before it and tied in where the needle lands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Generation/FillGenerator.h"
#include "FillShapes.h"
#include "FillTestSupport.h"
#include "StitchPng.h"

using namespace qm;
using namespace qm::fillshapes;

namespace {

bool insideRing(const std::vector<FPoint>& ring, FPoint p)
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

// Whether a point lies over bare fabric: in a hole or outside the outline, more than half a
// millimetre from their edges.
bool bare(const Shape& shape, FPoint p)
{
    if (!insideRing(shape.outline.points, p) && distanceToRing(shape.outline.points, p) > 0.5)
        return true;
    for (const auto& hole : shape.holes)
        if (insideRing(hole.points, p) && distanceToRing(hole.points, p) > 0.5)
            return true;
    return false;
}

double lengthMM(Point a, Point b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y) / 10.0;
}

struct Findings {
    int stitches = 0;
    int jumps = 0;
    int untrimmedJumps = 0; // jump records of a travel that holds no trim
    double untrimmedJumpMM = 0;
    int trims = 0;
    int untiedTrims = 0;   // no tie-off before or no tie-in after
    int stitchesOverBareFabric = 0;
};

// Three stitches a, b, a with b a short step from a: a tie.
bool tie(const std::vector<Stitch>& records, std::size_t first)
{
    if (first + 2 >= records.size())
        return false;
    for (std::size_t k = first; k < first + 3; ++k)
        if (records[k].kind != Stitch::Kind::stitch)
            return false;
    const Point a = records[first].point;
    const Point b = records[first + 1].point;
    return records[first + 2].point == a && a != b && lengthMM(a, b) <= 1.2;
}

Findings inspect(const StitchBlock& block, const Shape& shape)
{
    Findings f;
    const auto& records = block.stitches();
    std::optional<Point> at;
    bool trimmed = false;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Stitch& record = records[k];
        if (record.kind == Stitch::Kind::trim) {
            ++f.trims;
            trimmed = true;
            // The tie-off ends the stitches before the trim; the tie-in follows the landing.
            const bool tiedOff = k >= 3 && tie(records, k - 3);
            std::size_t landing = k + 1;
            while (landing < records.size() && records[landing].kind == Stitch::Kind::jump)
                ++landing;
            const bool tiedIn = landing < records.size() && tie(records, landing);
            if (!tiedOff || !tiedIn)
                ++f.untiedTrims;
            continue;
        }
        if (!record.movesNeedle())
            continue;
        if (record.kind == Stitch::Kind::jump) {
            if (at) {
                ++f.jumps;
                if (!trimmed) {
                    ++f.untrimmedJumps;
                    f.untrimmedJumpMM += lengthMM(*at, record.point);
                }
            }
        } else {
            trimmed = false;
            if (at) {
                ++f.stitches;
                const FPoint a{at->x / 10.0, at->y / 10.0};
                const FPoint b{record.point.x / 10.0, record.point.y / 10.0};
                const int samples = static_cast<int>(a.distance(b) / 0.1) + 1;
                for (int s = 1; s < samples; ++s)
                    if (bare(shape, FPoint{a.x + (b.x - a.x) * s / samples, a.y + (b.y - a.y) * s / samples})) {
                        ++f.stitchesOverBareFabric;
                        break;
                    }
            }
        }
        at = record.point;
    }
    return f;
}

FillObject defaultFill(const Shape& shape, double angle)
{
    FillObject fill;
    fill.base.colorIndex = 0;
    fill.outline = shape.outline;
    fill.holes = shape.holes;
    fill.parameters.angle = angle;
    return fill;
}

} // namespace

TEST(FillTravel, RowTurnsAndSectionTravelAreSewnInsideTheFill)
{
    // Rings, gears and the letters O and B from 5 to 50 mm with the default settings (a
    // tatami underlay under the cover, and with an edge run added), at the default angle and
    // across: no jump without a
    // trim, no trim without its ties, no stitch over a hole or outside the outline.
    int cases = 0, jumps = 0, trims = 0;
    for (double size : kSizesMM)
        for (const auto& shape : shapes(size))
            for (double angle : {45.0, 0.0, 100.0}) {
                const auto block = generateFillStitches(defaultFill(shape, angle));
                const Findings f = inspect(block, shape);
                std::ostringstream name;
                name << shape.name << " " << size << " mm at " << angle << " degrees";
                EXPECT_EQ(f.untrimmedJumps, 0) << name.str() << ": " << f.untrimmedJumpMM << " mm";
                EXPECT_EQ(f.untiedTrims, 0) << name.str();
                EXPECT_EQ(f.stitchesOverBareFabric, 0) << name.str();
                ++cases;
                jumps += f.jumps;
                trims += f.trims;
                // With an edge-run underlay too: its loops are joined inside the fill.
                auto edged = defaultFill(shape, angle);
                edged.parameters.underlay.kinds.insert(UnderlayKind::edgeRun);
                const Findings e = inspect(generateFillStitches(edged), shape);
                EXPECT_EQ(e.untrimmedJumps, 0) << name.str() << ", edge run";
                EXPECT_EQ(e.untiedTrims, 0) << name.str() << ", edge run";
                EXPECT_EQ(e.stitchesOverBareFabric, 0) << name.str() << ", edge run";
                if (angle == 45.0) {
                    std::ostringstream file;
                    file << "fill-" << shape.name << "-" << size << "mm";
                    // The underlay in a pale colour under the cover in blue.
                    const auto underlayRecords = generateFillStitches(defaultFill(shape, angle), false).stitches().size();
                    StitchSequence sequence;
                    sequence.colors = {ColorStop{RGB(230, 170, 170)}, ColorStop{RGB(40, 90, 170)}};
                    StitchBlock underlay(0), cover(1);
                    const auto& records = block.stitches();
                    for (std::size_t k = 0; k < records.size(); ++k)
                        (k < underlayRecords ? underlay : cover).append(records[k]);
                    if (!underlay.isEmpty())
                        cover.insert(Stitch::jumpTo(*underlay.lastPosition()), 0);
                    sequence.blocks = {underlay, cover};
                    test::writeRenderIfRequested(file.str(), sequence);
                    std::cout << "[ fill travel ] " << name.str() << ": " << f.stitches << " stitches, " << f.jumps
                              << " jumps (" << f.untrimmedJumps << " untrimmed, " << f.untrimmedJumpMM << " mm), "
                              << f.trims << " trims\n";
                }
            }
    std::cout << "[ fill travel ] " << cases << " fills, " << jumps << " jumps, " << trims << " trims\n";
}

TEST(FillTravel, ASpanOutOfReachIsTrimmedAndTied)
{
    // The needle stands outside the fill (where an earlier pass ended): no sewn way reaches
    // the first row, so the thread is tied off, trimmed, and tied in where the row starts;
    // the rest of the fill is one thread.
    StitchBlock block;
    block.append(Stitch::stitchTo(Point(400, 500)));
    block.append(Stitch::stitchTo(Point(500, 500)));
    const Polyline square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};
    generateRowFill({square}, {0, 0.5}, 0, false, 0, 0.4, 3.5, 0, 0, 0, block);
    const auto& records = block.stitches();
    ASSERT_GT(records.size(), 12u);
    const std::vector<Stitch> head(records.begin(), records.begin() + 12);
    const std::vector<Stitch> expected{
        Stitch::stitchTo(Point(400, 500)), Stitch::stitchTo(Point(500, 500)),
        // Tie-off back toward the stitch before, trim, and the jump to the first row.
        Stitch::stitchTo(Point(494, 500)), Stitch::stitchTo(Point(500, 500)), Stitch::stitchTo(Point(497, 500)),
        Stitch::stitchTo(Point(500, 500)), Stitch(Stitch::Kind::trim, Point(500, 500)), Stitch::jumpTo(Point(0, 2)),
        // Tie-in along the row, then the row.
        Stitch::stitchTo(Point(0, 2)), Stitch::stitchTo(Point(6, 2)), Stitch::stitchTo(Point(0, 2)),
        Stitch::stitchTo(Point(3, 2))};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(block.jumpCount(), 1);
    EXPECT_EQ(block.trimCount(), 1);
    const Shape shape{"square", square, {}};
    const Findings f = inspect(block, shape);
    EXPECT_EQ(f.untrimmedJumps, 0);
    EXPECT_EQ(f.untiedTrims, 0);
}
