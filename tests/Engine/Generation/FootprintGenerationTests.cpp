/*
 * Takes footprints from their contours to stitches and checks each stage: footprintRegions grows
 * or shrinks the contours by the offset, footprintEditableObjects turns the regions into fill
 * objects (knockdown) or closed runs (border), and generateStitches joins the stitches of those
 * objects into one block. Most expectations are built from the stage before, so a change in the
 * regions moves the expected objects with it. Failures are compared by their message, and an empty
 * text means that nothing was thrown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Generation/FootprintGeneration.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/DesignObject.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Provenance, offset, thread width, simplification and source count all fail with this one text,
// so a case must break a single value to show which check it exercises.
const char* const kInvalid = "Invalid footprint parameters or missing stitch-derived provenance.";
const char* const kIslands = "Offset removes the footprint or produces too many islands.";

// The values set here have to pass every parameter check: the tests change one field at a time and
// put the failure down to that field.
FootprintObject footprint(std::vector<Polyline> contours, FootprintObject::Mode mode, double offsetMM = 1.0)
{
    FootprintObject object(makeBase(7, 2), std::move(contours), {}, 0.4, 0.05, mode);
    object.offsetMM = offsetMM;
    return object;
}

// Three rings: a 30 mm square with two 5 mm square holes.
std::vector<Polyline> squareWithTwoHoles()
{
    auto hole1 = rect(5, 5, 10, 10);
    auto hole2 = rect(15, 15, 20, 20);
    // rect winds each ring the same way; reversed, the two inner rings run against the outer one,
    // as holes do.
    std::reverse(hole1.points.begin(), hole1.points.end());
    std::reverse(hole2.points.begin(), hole2.points.end());
    return {rect(0, 0, 30, 30), hole1, hole2};
}

} // namespace

TEST(Footprint, ParameterChecks)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Builds a new footprint for each case, so a change made for one case can't reach the next.
    auto with = [](auto change) {
        FootprintObject object = footprint({rect(0, 0, 10, 10)}, FootprintObject::Mode::knockdown);
        change(object);
        return object;
    };
    // The limits themselves are allowed: offset 100 and 128 sources pass, 100.5 and 129 fail.
    // Offset -6 is within range but takes 6 mm from each side of a 10 mm square, and 10 - 12
    // leaves nothing, so it fails later and with the islands text.
    const struct {
        const char* name;
        FootprintObject object;
        std::string text;
    } cases[] = {
        {"authored provenance", with([](auto& o) { o.base.provenance = Provenance::authored; }), kInvalid},
        {"offset 100.5", with([](auto& o) { o.offsetMM = 100.5; }), kInvalid},
        {"offset not a number", with([](auto& o) { o.offsetMM = nan; }), kInvalid},
        {"thread width 2.5", with([](auto& o) { o.threadWidthMM = 2.5; }), kInvalid},
        {"thread width 0.05", with([](auto& o) { o.threadWidthMM = 0.05; }), kInvalid},
        {"simplification 0.0005", with([](auto& o) { o.simplificationMM = 0.0005; }), kInvalid},
        {"simplification 0.6", with([](auto& o) { o.simplificationMM = 0.6; }), kInvalid},
        {"129 sources", with([](auto& o) { o.sourceIDs.assign(129, Uuid{}); }), kInvalid},
        {"128 sources", with([](auto& o) { o.sourceIDs.assign(128, Uuid{}); }), ""},
        {"offset 100", with([](auto& o) { o.offsetMM = 100; }), ""},
        {"offset -100 passes the check, removes the area", with([](auto& o) { o.offsetMM = -100; }), kIslands},
        {"offset -6 removes a 10 mm square", with([](auto& o) { o.offsetMM = -6; }), kIslands},
        {"open contour", with([](auto& o) { o.contours[0].closed = false; }), "invalidInput"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureText([&] { footprintRegions(c.object); }), c.text) << c.name;
        EXPECT_EQ(failureText([&] { footprintEditableObjects(c.object); }), c.text) << c.name;
        // Only failing cases go on to the stitch generator, which has to pass on the same text and
        // not report one of its own.
        if (!c.text.empty()) {
            EXPECT_EQ(failureText([&] { generateStitches(c.object, GenerationContext{}); }), c.text) << c.name;
        }
    }
}

TEST(Footprint, RegionsAndKnockdownObjects)
{
    // Grown by 2 mm, the squares end at x = 12 and begin at x = 28, so they stay two regions and
    // don't merge.
    const auto object = footprint({rect(0, 0, 10, 10), rect(30, 0, 40, 10)}, FootprintObject::Mode::knockdown, 2);
    const auto regions = footprintRegions(object);
    ASSERT_EQ(regions.size(), 2u);
    const auto objects = footprintEditableObjects(object);
    ASSERT_EQ(objects.size(), 2u);
    // Object k comes from region k. The fill parameters are taken over unchanged from the
    // footprint, and the colour 2 is the one given to makeBase.
    for (std::size_t k = 0; k < objects.size(); ++k) {
        const auto* fill = objects[k].as<FillObject>();
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->outline, regions[k].outline);
        EXPECT_EQ(fill->holes, regions[k].holes);
        EXPECT_EQ(fill->parameters, object.fill);
        EXPECT_FALSE(fill->coverage);
        EXPECT_EQ(fill->base.provenance, Provenance::recoveredFromStitches);
        EXPECT_EQ(fill->base.colorIndex, 2);
    }
    // Grown by 2 mm.
    const auto bounds = regions[0].outline.bounds();
    EXPECT_NEAR(bounds->minX, -2, 1e-3);
    EXPECT_NEAR(bounds->maxX, 12, 1e-3);
}

TEST(Footprint, BorderObjectsAndDerivedIdentities)
{
    // At 0.5 mm the outline grows to 31 mm while each 5 mm hole shrinks to 4 mm; all three rings
    // survive and each becomes a run.
    auto object = footprint(squareWithTwoHoles(), FootprintObject::Mode::border, 0.5);
    object.base.id = Uuid::fromString("01234567-89AB-CDEF-0011-223344556677");
    const auto objects = footprintEditableObjects(object);
    ASSERT_EQ(objects.size(), 3u);
    const auto regions = footprintRegions(object);
    ASSERT_EQ(regions.size(), 1u);
    // The order is fixed, outline first and then the holes in the region's order, and the derived
    // identities below depend on it.
    EXPECT_EQ(objects[0].as<RunObject>()->path.points, regions[0].outline.points);
    EXPECT_EQ(objects[1].as<RunObject>()->path.points, regions[0].holes[0].points);
    EXPECT_EQ(objects[2].as<RunObject>()->path.points, regions[0].holes[1].points);
    for (const auto& derived : objects) {
        const auto* run = derived.as<RunObject>();
        EXPECT_TRUE(run->path.closed);
        EXPECT_FALSE(run->curve);
        EXPECT_EQ(run->parameters, object.run);
    }
    // Last eight bytes, little-endian, xor k.
    EXPECT_EQ(objects[0].id(), Uuid::fromString("01234567-89AB-CDEF-0111-223344556677"));
    // k counts from one. The low byte is stored first, so the 00 that opens "0011" becomes 01 for
    // the outline and 02 and 03 for the holes, while the other bytes stay as they are.
    EXPECT_EQ(objects[1].id(), Uuid::fromString("01234567-89AB-CDEF-0211-223344556677"));
    EXPECT_EQ(objects[2].id(), Uuid::fromString("01234567-89AB-CDEF-0311-223344556677"));
    // Stable across conversions.
    EXPECT_EQ(footprintEditableObjects(object), objects);
}

TEST(Footprint, StitchesJoinTheDerivedBlocksWithJumps)
{
    // The 20 mm gap shrinks to 18 mm at this offset, which leaves two separate rings and so one
    // join to check.
    const auto object = footprint({rect(0, 0, 10, 10), rect(30, 0, 40, 10)}, FootprintObject::Mode::border, 1);
    const auto derived = footprintEditableObjects(object);
    ASSERT_EQ(derived.size(), 2u);
    const auto first = generateStitches(derived[0], GenerationContext{});
    const auto second = generateStitches(derived[1], GenerationContext{});

    const auto block = generateStitches(object, GenerationContext{});
    EXPECT_EQ(block.colorIndex, 2);
    std::vector<Stitch> expected = first.stitches();
    // The jump goes to the first point of the second block, and that block's own first stitch
    // still follows at the same point; neither replaces the other.
    expected.push_back(Stitch::jumpTo(second.stitches().front().point));
    expected.insert(expected.end(), second.stitches().begin(), second.stitches().end());
    EXPECT_EQ(block.stitches(), expected);
    // Jumps stand between blocks only, so the joined block opens with a stitch.
    EXPECT_EQ(block.stitches().front().kind, Stitch::Kind::stitch);

    // Through the object and the dispatch the same block comes out.
    EXPECT_EQ(generateStitches(DesignObject(object), GenerationContext{}), block);
}

TEST(Footprint, NoStitchesAndRecordLimit)
{
    // The area is still there, 2.2 mm wide after the offset, so the failure comes from the missing
    // stitches and not from the islands check.
    auto sparse = footprint({rect(0, 0, 2, 2)}, FootprintObject::Mode::knockdown, 0.1);
    // Cross-stitch cells far larger than the area: no cell is sewn.
    sparse.fill.crossStitchCellSizeMM = 50;
    EXPECT_EQ(failureText([&] { generateStitches(sparse, GenerationContext{}); }),
              "These footprint settings produce no stitches. Increase the offset or reduce fill spacing.");

    // Five border rings of about 416,000 stitches each (stitches that round onto one point
    // are left out, so the rings are large enough to hold that many distinct points).
    std::vector<Polyline> squares;
    // The squares stand 4000 mm apart and stay five rings.
    for (int i = 0; i < 5; ++i)
        squares.push_back(rect(i * 30000.0, 0, i * 30000.0 + 26000, 26000));
    auto dense = footprint(squares, FootprintObject::Mode::border, 0);
    // A ring is 4 × 26000 = 104000 mm long, which at 0.25 mm gives 416000 stitches. Five rings
    // make 2080000, over the limit; four would make 1664000 and pass.
    dense.run.stitchLength = 0.25;
    EXPECT_EQ(failureText([&] { generateStitches(dense, GenerationContext{}); }),
              "Footprint exceeds two million generated records.");
}

TEST(Footprint, GeneratedAsADesignObjectKeepsTheStitchDerivedProvenance)
{
    // Decoded footprints keep whatever provenance was stored; written back through the
    // object's base, a footprint is always stitch-derived again.
    auto stored = footprint({rect(0, 0, 10, 10)}, FootprintObject::Mode::border, 1);
    stored.base.provenance = Provenance::authored;
    // Handed over directly, the footprint is checked with the provenance it holds.
    EXPECT_EQ(failureText([&] { generateStitches(stored, GenerationContext{}); }), kInvalid);
    const auto block = generateStitches(DesignObject(stored), GenerationContext{});
    EXPECT_GT(block.stitchCount(), 0);
    EXPECT_EQ(block.colorIndex, 2);
}
