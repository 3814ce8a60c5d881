#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/AuthoredSketch.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/StitchFootprint.h"
#include "Engine/Model/DesignObject.h"
#include "PipelineTestSupport.h"

using namespace qm;
using qm::test::makeBase;

namespace {

const std::string kSettings =
    "Use a 0.1–2 mm thread width, 0.001–0.5 mm simplification and at most 128 source objects / one million records.";
const std::string kTooMany = "Footprints currently support at most 10,000 sewn segments. Select a smaller source.";
const std::string kTooDetailed =
    "The footprint is too detailed. Select fewer objects or simplify the source; no partial footprint was created.";
const std::string kNoStitches = "The selection contains no sewn stitches.";
const std::string kCollapsed =
    "The sewn area is smaller than the simplification. Reduce simplification; no footprint was created.";

// A block from (kind, x, y) records in tenths of a millimetre.
StitchBlock block(std::initializer_list<std::tuple<Stitch::Kind, int, int>> records)
{
    StitchBlock b(0);
    for (const auto& [kind, x, y] : records)
        b.append(Stitch(kind, Point{x, y}));
    return b;
}

constexpr auto S = Stitch::Kind::stitch;
constexpr auto J = Stitch::Kind::jump;
constexpr auto T = Stitch::Kind::trim;

std::optional<std::string> messageOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const GenerationError& error) {
        return error.message();
    }
    return std::nullopt;
}

double area(const Polyline& ring)
{
    double twice = 0;
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
        const auto& a = ring.points[i];
        const auto& b = ring.points[(i + 1) % ring.points.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

} // namespace

TEST(StitchFootprint, RefusesSettingsOutOfRange)
{
    const std::vector<StitchBlock> one{block({{S, 0, 0}, {S, 50, 0}})};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double width;
        double simplification;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {0.1, 0.01, std::nullopt}, {2, 0.01, std::nullopt},  {0.4, 0.001, std::nullopt}, {2, 0.5, std::nullopt},
        {0.09, 0.01, kSettings},   {2.01, 0.01, kSettings},  {0.4, 0.0009, kSettings},   {0.4, 0.51, kSettings},
        {nan, 0.01, kSettings},    {0.4, nan, kSettings},    {std::numeric_limits<double>::infinity(), 0.01, kSettings},
    };
    for (const auto& row : rows)
        EXPECT_EQ(messageOf([&] { StitchFootprint::contours(one, row.width, row.simplification); }), row.expected)
            << row.width << " / " << row.simplification;

    const std::vector<StitchBlock> manyBlocks(129, block({{S, 0, 0}}));
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours(manyBlocks, 0.4, 0.01); }), kSettings);
    const std::vector<StitchBlock> blocks128(128, block({{S, 0, 0}}));
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours(blocks128, 0.4, 0.01); }), std::nullopt);

    StitchBlock trims(0);
    trims.append(Stitch::stitchTo({0, 0}));
    for (int i = 0; i < 1000000; ++i)
        trims.append(Stitch::trim);
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({trims}, 0.4, 0.01); }), kSettings);
}

TEST(StitchFootprint, TenThousandStitchesAtMost)
{
    // Back and forth over one 10 mm line: the outline stays a single capsule.
    StitchBlock b(0);
    for (int i = 0; i < 10000; ++i)
        b.append(Stitch::stitchTo({i % 2 == 0 ? 0 : 100, 0}));
    const auto rings = StitchFootprint::contours({b}, 0.4, 0.01);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(area(rings[0]), 10 * 0.4 + M_PI * 0.04, 0.02);
    b.append(Stitch::stitchTo({0, 0}));
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({b}, 0.4, 0.01); }), kTooMany);
    // Counted over all blocks.
    StitchBlock half(0);
    for (int i = 0; i < 5001; ++i)
        half.append(Stitch::stitchTo({0, 0}));
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({half, half}, 0.4, 0.01); }), kTooMany);
}

TEST(StitchFootprint, NoSewnStitches)
{
    const auto onlyMoves = block({{J, 0, 0}, {T, 0, 0}, {J, 50, 50}, {Stitch::Kind::end, 50, 50}});
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({onlyMoves}, 0.4, 0.01); }), kNoStitches);
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({}, 0.4, 0.01); }), kNoStitches);
}

TEST(StitchFootprint, ThreadShapes)
{
    // A first stitch is a round dot of the thread's width.
    const auto dot = StitchFootprint::contours({block({{S, 30, 40}})}, 1.0, 0.001);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_TRUE(dot[0].closed);
    for (const auto& p : dot[0].points)
        EXPECT_NEAR(p.distance({3, 4}), 0.5, 0.002);
    EXPECT_NEAR(area(dot[0]), M_PI * 0.25, 0.02);

    struct Row {
        const char* name;
        std::vector<StitchBlock> blocks;
        std::size_t rings;
        double area;
    };
    const double capsule10 = 10 * 0.4 + M_PI * 0.04; // 10 mm of 0.4 mm thread
    const double dot04 = M_PI * 0.04;
    const Row rows[] = {
        {"two blocks never connect", {block({{S, 0, 0}}), block({{S, 100, 0}})}, 2, 2 * dot04},
        {"a trim does not break the line", {block({{S, 0, 0}, {T, 0, 0}, {S, 100, 0}})}, 1, capsule10},
        {"a jump draws nothing", {block({{S, 0, 0}, {J, 50, 0}, {S, 100, 0}})}, 2, dot04 + 5 * 0.4 + dot04},
        {"a jump first moves the start", {block({{J, 0, 0}, {S, 100, 0}})}, 1, capsule10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto rings = StitchFootprint::contours(row.blocks, 0.4, 0.001);
        ASSERT_EQ(rings.size(), row.rings);
        double total = 0;
        for (const auto& ring : rings)
            total += area(ring);
        EXPECT_NEAR(total, row.area, 0.01);
    }
}

// A ring thinner than the simplification tolerance collapses; it is dropped rather than
// failing the footprint.
TEST(StitchFootprint, CollapsedRingsAreDropped)
{
    // A 10 x 0.3 mm frame of 0.1 mm thread leaves a hole 0.2 mm high inside.
    const auto frame = block({{S, 0, 0}, {S, 100, 0}, {S, 100, 3}, {S, 0, 3}, {S, 0, 0}});
    const auto detailed = StitchFootprint::contours({frame}, 0.1, 0.01);
    ASSERT_EQ(detailed.size(), 2u);
    // The hole alone does not survive that simplification.
    EXPECT_THROW(AuthoredSketch::path(detailed[1].points, true, 0.2), GenerationError);
    const auto rings = StitchFootprint::contours({frame}, 0.1, 0.2);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(area(rings[0]), 10.1 * 0.4, 0.5);

    // A dot that collapses next to an area that does not: only the dot goes.
    StitchBlock rows(0);
    for (int y = 0; y <= 21; y += 3) {
        rows.append(Stitch::stitchTo({0, y}));
        rows.append(Stitch::stitchTo({100, y}));
    }
    const auto rings2 = StitchFootprint::contours({rows, block({{S, 0, 100}})}, 0.4, 0.3);
    ASSERT_EQ(rings2.size(), 1u);
    EXPECT_GT(area(rings2[0]), 20);

    // Nothing left at all.
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({block({{S, 0, 0}})}, 0.1, 0.5); }), kCollapsed);
}

TEST(StitchFootprint, TooDetailed)
{
    // 300 separate dots: more rings or points than the polygon operations take.
    StitchBlock dots(0);
    for (int i = 0; i < 300; ++i) {
        dots.append(Stitch::jumpTo({(i % 20) * 20, (i / 20) * 20}));
        dots.append(Stitch::stitchTo({(i % 20) * 20, (i / 20) * 20}));
    }
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours({dots}, 0.1, 0.001); }), kTooDetailed);
}

TEST(StitchFootprint, StopsWhenCancelled)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(StitchFootprint::contours({block({{S, 0, 0}, {S, 100, 0}})}, 0.4, 0.01), CancellationError);
}

// Footprints of what a digitizer really selects: satin columns and a large fill, generated
// by the engine, then sewn as a knockdown and as a border.
namespace {

SatinObject satinColumn(int n, double x, double y, double lengthMM = 20)
{
    return SatinObject(makeBase(n), SatinRails(Polyline{{{x, y}, {x, y + lengthMM}}, false},
                                               Polyline{{{x + 4, y}, {x + 4, y + lengthMM}}, false}),
                       SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter,
                                       10.0));
}

StitchBlock sewn(const DesignObject& object)
{
    return generateStitches(object, GenerationContext::defaultContext());
}

// Whether p lies inside the area of the rings (even-odd over outlines and holes).
bool inside(const std::vector<Polyline>& rings, const FPoint& p)
{
    bool in = false;
    for (const auto& ring : rings)
        for (std::size_t i = 0, j = ring.points.size() - 1; i < ring.points.size(); j = i++) {
            const auto& a = ring.points[i];
            const auto& b = ring.points[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
    return in;
}

double distanceToRings(const std::vector<Polyline>& rings, const FPoint& p)
{
    double nearest = std::numeric_limits<double>::infinity();
    for (const auto& ring : rings)
        for (std::size_t i = 0, j = ring.points.size() - 1; i < ring.points.size(); j = i++) {
            const auto& a = ring.points[j];
            const auto& b = ring.points[i];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            const double t =
                length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
            nearest = std::min(nearest, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
    return nearest;
}

std::size_t pointCount(const std::vector<Polyline>& rings)
{
    std::size_t total = 0;
    for (const auto& ring : rings)
        total += ring.points.size();
    return total;
}

// The covered area: outlines and holes run in opposite directions, so signed areas add up.
double netArea(const std::vector<Polyline>& rings)
{
    double twice = 0;
    for (const auto& ring : rings)
        for (std::size_t i = 0; i < ring.points.size(); ++i) {
            const auto& a = ring.points[i];
            const auto& b = ring.points[(i + 1) % ring.points.size()];
            twice += a.x * b.y - b.x * a.y;
        }
    return std::fabs(twice) / 2;
}

// The footprint fits a footprint object, every needle point lies inside it (or within the
// simplification of its edge), and it sews both as a knockdown fill and as a border run.
void expectUsableFootprint(const std::vector<StitchBlock>& blocks, const std::vector<Polyline>& rings,
                           double simplificationMM)
{
    EXPECT_LE(rings.size(), 256u);
    EXPECT_LE(pointCount(rings), 2048u);
    std::size_t outside = 0;
    for (const auto& block : blocks)
        for (const auto& record : block.stitches()) {
            const FPoint p{record.point.x / 10.0, record.point.y / 10.0};
            if (record.kind == Stitch::Kind::stitch && !inside(rings, p) &&
                distanceToRings(rings, p) > simplificationMM)
                ++outside;
        }
    EXPECT_EQ(outside, 0u);
    for (const auto mode : {FootprintObject::Mode::knockdown, FootprintObject::Mode::border}) {
        FootprintObject footprint(makeBase(200, 1), rings, {}, 0.4, simplificationMM, mode);
        footprint.base.provenance = Provenance::recoveredFromStitches;
        EXPECT_GT(generateStitches(DesignObject(footprint), GenerationContext::defaultContext()).stitchCount(), 0)
            << (mode == FootprintObject::Mode::knockdown ? "knockdown" : "border");
    }
}

} // namespace

TEST(StitchFootprint, SatinColumnAtEverySimplification)
{
    // 111 stitches whose unsimplified outline has far more points than a footprint holds.
    const std::vector<StitchBlock> blocks{sewn(satinColumn(1, 0, 0))};
    for (const double simplification : {0.02, 0.1, 0.5}) {
        SCOPED_TRACE(simplification);
        const auto rings = StitchFootprint::contours(blocks, 0.4, simplification);
        expectUsableFootprint(blocks, rings, simplification);
        // The 20 x 4 mm column, its pull compensation and the thread's width around it.
        EXPECT_GT(netArea(rings), 20 * 4.0);
        EXPECT_LT(netArea(rings), 21 * 5.0);
    }
}

TEST(StitchFootprint, ManySourcesAndAFill)
{
    // 128 columns 9.5 mm long, 6 mm apart, within the 10,000 stitches a footprint takes (a
    // longer column sews its return to the start and no longer fits 128 times).
    std::vector<StitchBlock> columns;
    for (int n = 0; n < 128; ++n)
        columns.push_back(sewn(satinColumn(n, (n % 16) * 6.0, (n / 16) * 18.0, 9.5)));

    const auto rings = StitchFootprint::contours(columns, 0.4, 0.5);
    EXPECT_EQ(rings.size(), 128u);
    expectUsableFootprint(columns, rings, 0.5);

    const std::vector<StitchBlock> fill{sewn(FillObject(makeBase(2), qm::test::rect(0, 0, 20, 20), {}, FillParameters{}))};
    for (const double simplification : {0.02, 0.5}) {
        SCOPED_TRACE(simplification);
        const auto fillRings = StitchFootprint::contours(fill, 0.4, simplification);
        expectUsableFootprint(fill, fillRings, simplification);
        EXPECT_GT(netArea(fillRings), 20 * 20 * 0.98);
    }
}

// A hole that a thread could not pass through is covered once sewn: it is closed.
TEST(StitchFootprint, HolesNarrowerThanTheThreadAreClosed)
{
    // A 10 x 1.2 mm frame: inside it a hole 1.2 mm less one thread width high.
    const auto frame = block({{S, 0, 0}, {S, 100, 0}, {S, 100, 12}, {S, 0, 12}, {S, 0, 0}});
    struct Row {
        double width;
        std::size_t rings;
        double area;
    };
    const Row rows[] = {
        {1.0, 1, 11 * 2.2 - (4 - M_PI) * 0.25},               // a 0.2 mm hole in 1 mm thread: closed
        {0.4, 2, 10.4 * 1.6 - (4 - M_PI) * 0.04 - 9.6 * 0.8}, // a 0.8 mm hole in 0.4 mm thread: kept
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        const auto rings = StitchFootprint::contours({frame}, row.width, 0.01);
        ASSERT_EQ(rings.size(), row.rings);
        EXPECT_NEAR(netArea(rings), row.area, 0.1);
    }
}

// One ordinary fill at the default settings: its rows, a thread width apart, leave slivers
// between them where the stitch positions round off, hundreds of holes that would break the
// limits and notches along the edge; the footprint closes them and is the fill's one solid
// area.
TEST(StitchFootprint, DefaultFillAtTheDefaultSimplification)
{
    const std::vector<StitchBlock> fill{
        sewn(FillObject(makeBase(2), qm::test::rect(0, 0, 50, 50), {}, FillParameters{}))};
    for (const double simplification : {0.02, 0.1, 0.5}) {
        SCOPED_TRACE(simplification);
        const auto rings = StitchFootprint::contours(fill, 0.4, simplification);
        expectUsableFootprint(fill, rings, simplification);
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_GT(netArea(rings), 50 * 50.0);
        EXPECT_LT(netArea(rings), 51 * 51.0);
        // The slivers that reach the edge are closed too: the outline follows the square's
        // edge instead of running into the fill between its rows (where a border would follow).
        double deepest = 0;
        for (const auto& p : rings[0].points)
            deepest = std::max(deepest,
                               std::min({std::fabs(p.x), std::fabs(p.x - 50), std::fabs(p.y), std::fabs(p.y - 50)}));
        EXPECT_LT(deepest, 0.5);
    }

    // A 100 mm one sews more than the 10,000 stitches a footprint takes.
    const std::vector<StitchBlock> large{
        sewn(FillObject(makeBase(3), qm::test::rect(0, 0, 100, 100), {}, FillParameters{}))};
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours(large, 0.4, 0.02); }), kTooMany);
}

// Sources whose footprint cannot fit are still refused whole, with the reason.
TEST(StitchFootprint, RealSourcesOverTheLimits)
{
    // Eight separate columns at a fine simplification: more outline points than a footprint
    // holds; a coarser one fits.
    std::vector<StitchBlock> eight;
    for (int n = 0; n < 8; ++n)
        eight.push_back(sewn(satinColumn(n, n * 6.0, 0)));
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours(eight, 0.4, 0.02); }), kTooDetailed);
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours(eight, 0.4, 0.5); }), std::nullopt);

    // 128 full 20 mm columns sew more than 10,000 stitches.
    std::vector<StitchBlock> columns;
    for (int n = 0; n < 128; ++n)
        columns.push_back(sewn(satinColumn(n, (n % 16) * 6.0, (n / 16) * 24.0)));
    EXPECT_EQ(messageOf([&] { StitchFootprint::contours(columns, 0.4, 0.5); }), kTooMany);
}

