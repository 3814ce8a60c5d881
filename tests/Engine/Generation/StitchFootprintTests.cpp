#include <gtest/gtest.h>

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
#include "Engine/Generation/StitchFootprint.h"

using namespace qm;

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
    // A 10 x 1.2 mm frame of 1 mm thread leaves a hole 0.2 mm high inside.
    const auto frame = block({{S, 0, 0}, {S, 100, 0}, {S, 100, 12}, {S, 0, 12}, {S, 0, 0}});
    const auto detailed = StitchFootprint::contours({frame}, 1.0, 0.01);
    ASSERT_EQ(detailed.size(), 2u);
    // The hole alone does not survive that simplification.
    EXPECT_THROW(AuthoredSketch::path(detailed[1].points, true, 0.2), GenerationError);
    const auto rings = StitchFootprint::contours({frame}, 1.0, 0.2);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(area(rings[0]), 11 * 2.2 - (4 - M_PI) * 0.25, 0.5);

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
