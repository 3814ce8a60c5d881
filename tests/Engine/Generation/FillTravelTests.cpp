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

namespace {

std::vector<Polyline*> ringsOf(Shape& shape)
{
    std::vector<Polyline*> rings{&shape.outline};
    for (auto& hole : shape.holes)
        rings.push_back(&hole);
    return rings;
}

// Length of the travel of one pass (records first to last) that lies on top of rows the pass
// has already sewn, in mm. Rows run along x (a fill at angle 0): a row is a run of stitches at
// one height from edge to edge (travel along a row still to come starts or ends inside), and
// it covers the fabric half a row spacing either side of it once sewn. Every other stitch is
// travel; the parts of it within half a millimetre of the outline or a hole (turns and travel
// along the edge) do not count.
double travelOverFinishedRowsMM(const std::vector<Stitch>& records, std::size_t first, std::size_t last,
                                const Shape& shape)
{
    constexpr double kCellMM = 0.1;
    constexpr int kHalfRowCells = 2; // rows 0.4 mm apart: ±0.2 mm of each row is sewn
    constexpr int kExtent = 400;     // cells either side of the origin (the shapes reach 25 mm)
    constexpr int kSide = 2 * kExtent + 1;
    std::vector<bool> sewn(std::size_t(kSide) * kSide, false);
    auto cell = [&](double mm) { return static_cast<int>(std::lround(mm / kCellMM)) + kExtent; };
    auto at = [&](int cx, int cy) -> std::vector<bool>::reference { return sewn[std::size_t(cy) * kSide + cx]; };
    auto edgeDistance = [&](FPoint p) {
        double d = distanceToRing(shape.outline.points, p);
        for (const auto& hole : shape.holes)
            d = std::min(d, distanceToRing(hole.points, p));
        return d;
    };
    auto mm = [](Point p) { return FPoint{p.x / 10.0, p.y / 10.0}; };

    // The stitches of the pass as segments, those of rows marked.
    struct Segment {
        Point from, to;
        bool row = false;
    };
    std::vector<Segment> segments;
    std::optional<Point> needle;
    for (std::size_t k = first; k < last; ++k) {
        const Stitch& record = records[k];
        if (record.kind == Stitch::Kind::jump || record.kind == Stitch::Kind::trim)
            needle.reset();
        if (record.kind != Stitch::Kind::stitch)
            continue;
        if (needle && *needle != record.point)
            segments.push_back(Segment{*needle, record.point});
        needle = record.point;
    }
    for (std::size_t i = 0; i < segments.size();) {
        // A run one way at one height.
        std::size_t j = i;
        auto level = [&](std::size_t k) { return segments[k].from.y == segments[k].to.y; };
        auto way = [&](std::size_t k) { return segments[k].to.x > segments[k].from.x; };
        while (j < segments.size() && level(j) && level(i) && segments[j].from.y == segments[i].from.y &&
               way(j) == way(i) && (j == i || segments[j].from == segments[j - 1].to))
            ++j;
        if (j == i) {
            ++i;
            continue;
        }
        // Travel along a row still to come to its start: the row sets off back from its end.
        const bool leadsIn = j < segments.size() && level(j) && segments[j].from == segments[j - 1].to &&
                             segments[j].from.y == segments[i].from.y;
        const bool row = !leadsIn && edgeDistance(mm(segments[i].from)) <= 0.6 &&
                         edgeDistance(mm(segments[j - 1].to)) <= 0.6;
        for (std::size_t k = i; k < j; ++k)
            segments[k].row = row;
        i = j;
    }

    double over = 0;
    for (const auto& segment : segments) {
        const FPoint a = mm(segment.from);
        const FPoint b = mm(segment.to);
        const double length = a.distance(b);
        const int samples = std::max(1, static_cast<int>(std::ceil(length / kCellMM)));
        for (int s = 1; s < samples; ++s) {
            const FPoint p{a.x + (b.x - a.x) * s / samples, a.y + (b.y - a.y) * s / samples};
            const int cx = cell(p.x), cy = cell(p.y);
            if (cx >= 0 && cy >= 0 && cx < kSide && cy < kSide && at(cx, cy) && edgeDistance(p) > 0.5)
                over += length / samples;
        }
        if (segment.row) {
            const int cy = cell(a.y);
            for (int cx = cell(std::min(a.x, b.x)); cx <= cell(std::max(a.x, b.x)); ++cx)
                for (int dy = -kHalfRowCells; dy <= kHalfRowCells; ++dy)
                    if (cx >= 0 && cx < kSide && cy + dy >= 0 && cy + dy < kSide)
                        at(cx, cy + dy) = true;
        }
    }
    return over;
}

} // namespace

TEST(FillTravel, TravelStaysOffRowsAlreadySewn)
{
    // Between sections the cover's thread runs under rows still to come or along the edge,
    // never on top of the rows already sewn (36 mm of it on the 50 mm gear before): on the
    // rings, gears and letters at every size, rows across and along (the shape turned a
    // quarter). The underlay's travel may cross its own rows: the cover hides it.
    constexpr double kToleranceMM = 1.0;
    double worst = 0;
    for (double size : kSizesMM)
        for (const auto& base : shapes(size))
            for (bool turned : {false, true}) {
                Shape shape = base;
                if (turned)
                    for (Polyline* ring : ringsOf(shape))
                        for (auto& p : ring->points)
                            p = FPoint{-p.y, p.x};
                const FillObject fill = defaultFill(shape, 0.0);
                const auto block = generateFillStitches(fill);
                const auto underlayRecords = generateFillStitches(fill, false).stitches().size();
                const auto& records = block.stitches();
                const double cover = travelOverFinishedRowsMM(records, underlayRecords, records.size(), shape);
                std::ostringstream name;
                name << shape.name << " " << size << " mm" << (turned ? ", turned" : "");
                EXPECT_LE(cover, kToleranceMM) << name.str();
                worst = std::max(worst, cover);
                std::cout << "[ fill travel ] " << name.str() << ": " << cover << " mm of travel over rows already sewn\n";
                if (!turned) {
                    StitchSequence sequence;
                    sequence.colors = {ColorStop{RGB(40, 90, 170)}};
                    sequence.blocks = {StitchBlock(0, std::vector<Stitch>(records.begin() + underlayRecords, records.end()))};
                    test::writeRenderIfRequested("fill-cover-" + shape.name + "-" + std::to_string(int(size)) + "mm", sequence);
                }
            }
    std::cout << "[ fill travel ] most travel over rows already sewn: " << worst << " mm\n";
}

TEST(FillTravel, EchoAndCrossStitchFillsAreJoinedBySewnTravel)
{
    // The same shapes as echo loops (with the default underlay) and as cross-stitch: the next
    // loop or cell is reached by stitches on the fill, a trim only where no way exists, and
    // every trim is tied.
    for (double size : kSizesMM)
        for (const auto& shape : shapes(size)) {
            auto echo = defaultFill(shape, 45);
            echo.parameters.patternID = "contour-echo";
            echo.parameters.spacing = 0.8;
            auto cross = defaultFill(shape, 0);
            cross.parameters.crossStitchCellSizeMM = std::max(0.5, size / 20);
            cross.parameters.underlay.kinds.clear();
            cross.parameters.pullCompensation = 0;
            cross.parameters.pullCompensationPercent.reset();
            for (const auto* fill : {&echo, &cross}) {
                const Findings f = inspect(generateFillStitches(*fill), shape);
                std::ostringstream name;
                name << shape.name << " " << size << " mm, " << (fill == &echo ? "echo" : "cross-stitch");
                EXPECT_EQ(f.untrimmedJumps, 0) << name.str() << ": " << f.untrimmedJumpMM << " mm";
                EXPECT_EQ(f.untiedTrims, 0) << name.str();
                EXPECT_EQ(f.stitchesOverBareFabric, 0) << name.str();
                EXPECT_GT(f.stitches, 0) << name.str();
                if (size == 20) {
                    StitchSequence sequence;
                    sequence.colors = {ColorStop{RGB(40, 90, 170)}};
                    sequence.blocks = {generateFillStitches(*fill)};
                    test::writeRenderIfRequested(std::string(fill == &echo ? "echo-" : "cross-") + shape.name,
                                                 sequence);
                }
            }
        }
}
