/*
 * Checks how generateDetailedSequence joins the stitches of a design's objects into colour blocks:
 * where jumps, trims, ties, hidden travel and the end record go, and which records each object's
 * span covers. Many tests feed hand-written records through ImportedStitchObject, so the expected
 * blocks can be listed record by record; runs and fills come in where their own ties or geometry
 * matter. Record coordinates are in units of 0.1 mm, while object geometry and thresholds are in
 * mm. Provenance changes the result: imported stitches are altered less than drawn or recovered
 * ones.
 */
#include <gtest/gtest.h>

#include <stop_token>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/RunGenerator.h"
#include "Engine/Model/Design.h"
#include "PipelineTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// The colour numbers used by the tests are indexes into the three stops set here. A policy or
// hiddenTravel that is not given stays unset in the metadata, which is tested as a case of its own
// beside manual and false.
Design makeDesign(std::vector<DesignObject> objects, std::optional<TiePolicy> policy = std::nullopt,
                  std::optional<bool> hiddenTravel = std::nullopt)
{
    Design design;
    design.name = "Test";
    design.colors = {ColorStop{RGB(255, 0, 0), "Red", std::nullopt}, ColorStop{RGB(0, 0, 255), "Blue", std::nullopt},
                     ColorStop{RGB(0, 128, 0), std::nullopt, std::nullopt}};
    // The order of the list is the sewing order, on which the expected joints and blocks depend.
    for (auto& object : objects)
        design.append(std::move(object));
    design.metadata.tiePolicy = policy;
    design.metadata.hiddenTravel = hiddenTravel;
    return design;
}

// Imported provenance matters to the results: it keeps ties away from the trims at colour changes
// and keeps a first stitch that lies 0.1 mm on. Tests of the opposite behaviour change it through
// withBase.
DesignObject stitches(int n, std::int64_t color, std::vector<Stitch> records)
{
    ObjectBase base = makeBase(n, color);
    base.provenance = Provenance::imported;
    return DesignObject(ImportedStitchObject(base, StitchBlock(color, std::move(records))));
}

// Works on its own copy, so an object passed in by name can be reused unchanged in other cases.
DesignObject withBase(DesignObject object, const std::function<void(ObjectBase&)>& change)
{
    object.modifyBase(change);
    return object;
}

// The spans of every block follow each other from record 0 and stop right before the
// block's final trim or end record.
void expectSpansTileBlocks(const GeneratedDesignSequence& generated)
{
    // The span index s runs on across the blocks and is not reset, so the spans must be ordered by
    // block and each block needs at least one.
    const auto& blocks = generated.sequence.blocks;
    std::size_t s = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::int64_t next = 0;
        // A failed ASSERT in a helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(s < generated.objectSpans.size() && generated.objectSpans[s].blockIndex == std::int64_t(b))
            << "block " << b << " has no span";
        for (; s < generated.objectSpans.size() && generated.objectSpans[s].blockIndex == std::int64_t(b); ++s) {
            EXPECT_EQ(generated.objectSpans[s].records.lowerBound, next) << "span " << s;
            // upperBound is exclusive. A span must hold at least one record, and the next one has
            // to start exactly where it ends.
            EXPECT_GT(generated.objectSpans[s].records.upperBound, next) << "span " << s;
            next = generated.objectSpans[s].records.upperBound;
        }
        const auto& records = blocks[b].stitches();
        // The closing record belongs to no object: in a block of jump, two stitches and end, the
        // spans stop at 3 of 4 records. The helper therefore does not suit sequences made without
        // trims at colour changes, whose blocks can end in a plain stitch.
        EXPECT_EQ(next, std::int64_t(records.size()) - 1) << "block " << b;
        const auto last = records.back().kind;
        EXPECT_TRUE(last == Stitch::Kind::trim || last == Stitch::Kind::end) << "block " << b;
    }
    // A span left over here names a block that does not exist or stands out of order.
    EXPECT_EQ(s, generated.objectSpans.size());
}

// Relies on makeBase giving the same id and name for the same n, so that an expected span can
// equal a generated one. The record range includes lower and excludes upper.
GeneratedObjectSpan span(int n, std::int64_t block, std::int64_t lower, std::int64_t upper)
{
    return {makeBase(n).id, makeBase(n).name, block, {lower, upper}};
}

} // namespace

TEST(GenerationPipeline, EmptyAndInvisibleDesigns)
{
    const auto invisible =
        withBase(stitches(1, 0, {st(0, 0), st(10, 0)}), [](ObjectBase& base) { base.visible = false; });
    // A design with only an invisible object must give the same result as one with no objects at
    // all.
    for (const auto& design : {makeDesign({}), makeDesign({invisible})}) {
        const auto generated = generateDetailedSequence(design, GenerationContext{});
        // The colour stops come through whole even when nothing is sewn with them.
        EXPECT_EQ(generated.sequence.colors, design.colors);
        EXPECT_TRUE(generated.sequence.blocks.empty());
        EXPECT_TRUE(generated.objectSpans.empty());
        EXPECT_EQ(generateSequence(design, GenerationContext{}), generated.sequence);
    }
}

TEST(GenerationPipeline, FirstObjectStartsWithAJumpAndTheDesignEnds)
{
    // The object brings its own end record. It is dropped and one end is added for the whole
    // design, so the block has a single end and not two.
    const auto design = makeDesign({stitches(1, 1, {st(10, 20), st(30, 20), Stitch::end})});
    const auto generated = generateDetailedSequence(design, GenerationContext{});
    ASSERT_EQ(generated.sequence.blocks.size(), 1u);
    EXPECT_EQ(generated.sequence.blocks[0], StitchBlock(1, {jp(10, 20), st(10, 20), st(30, 20), Stitch::end}));
    // The end record takes the position of the last penetration, which the bare Stitch::end above
    // does not spell out.
    EXPECT_EQ(generated.sequence.blocks[0].stitches().back(), Stitch(Stitch::Kind::end, {30, 20}));
    // Records 0 to 2: the opening jump counts to the object, the end record does not.
    EXPECT_EQ(generated.objectSpans, (std::vector<GeneratedObjectSpan>{span(1, 0, 0, 3)}));
}

TEST(GenerationPipeline, SameColourConnections)
{
    // The first object ends at x = 20, so second(x) starts (x - 20) / 10 mm further on: second(31)
    // makes a gap of 1.1 mm.
    const auto first = stitches(1, 0, {st(0, 0), st(20, 0)});
    auto second = [](int x) { return stitches(2, 0, {st(x, 0), st(x + 20, 0)}); };
    // The default context sews across 1.0 mm and jumps at 1.1 mm. With 2 mm here, a gap of 1.5 mm
    // is sewn as well.
    GenerationContext wide;
    wide.jumpThresholdMM = 2.0;
    const struct {
        const char* name;
        DesignObject next;
        GenerationContext context;
        std::vector<Stitch> joint; // records between the two objects' own records
        bool firstDropped = false; // the next object's first stitch would be zero-length
        // Three records come before the joint: the opening jump and the first object's two
        // stitches. A jump in the joint counts to the next object, so its span still starts at 3.
        // Only the trim case moves it, to 5, because the two tie-off stitches belong to the first
        // object while the trim and jump belong to the next.
        std::int64_t nextSpanStart = 3;
        std::vector<Stitch> tiedNext{}; // the next object's records with a tie-in, when tied
    } cases[] = {
        {"gap of exactly 1.0 mm", second(30), {}, {}},
        {"gap of 1.1 mm", second(31), {}, {jp(31, 0)}},
        {"gap of 1.5 mm under a 2 mm threshold", second(35), wide, {}},
        {"jump before at the same spot", withBase(second(20), [](ObjectBase& b) { b.jumpBefore = true; }), {},
         {jp(20, 0)}},
        // A trim is tied on both sides although the design leaves ties to the user.
        {"trim before at the same spot", withBase(second(20), [](ObjectBase& b) { b.trimBefore = true; }), {},
         {st(10, 0), st(20, 0), Stitch(Stitch::Kind::trim, {20, 0}), jp(20, 0)}, false, 5,
         {st(20, 0), st(30, 0), st(20, 0), st(40, 0)}},
        {"jump before false is no request", withBase(second(20), [](ObjectBase& b) { b.jumpBefore = false; }), {}, {},
         true},
        {"starting on the last stitch", second(20), {}, {}, true},
        // A stitch under 0.2 mm where two drawn objects meet piles thread up in one hole; the
        // later one's first penetration is left out. Stitches read from a file sew as read.
        {"a drawn object 0.1 mm on", withBase(second(21), [](ObjectBase& b) { b.provenance = Provenance::authored; }),
         {}, {}, true},
        {"a drawn object 0.2 mm on", withBase(second(22), [](ObjectBase& b) { b.provenance = Provenance::authored; }),
         {}, {}},
        {"stitches read 0.1 mm on", second(21), {}, {}},
    };
    // Each expected block is put together in sewing order: first object, joint, next object, end.
    for (const auto& c : cases) {
        const auto generated = generateDetailedSequence(makeDesign({first, c.next}), c.context);
        ASSERT_EQ(generated.sequence.blocks.size(), 1u) << c.name;
        const auto& nextRecords = c.next.as<ImportedStitchObject>()->block.stitches();
        std::vector<Stitch> expected{jp(0, 0), st(0, 0), st(20, 0)};
        expected.insert(expected.end(), c.joint.begin(), c.joint.end());
        // The tied records replace the next object's own, because the tie-in goes in after the
        // first stitch: 20, then 30 and back to 20, then the object's second stitch at 40.
        if (!c.tiedNext.empty())
            expected.insert(expected.end(), c.tiedNext.begin(), c.tiedNext.end());
        else
            expected.insert(expected.end(), nextRecords.begin() + (c.firstDropped ? 1 : 0), nextRecords.end());
        expected.push_back(Stitch::end);
        EXPECT_EQ(generated.sequence.blocks[0], StitchBlock(0, expected)) << c.name;
        EXPECT_EQ(generated.objectSpans[1].records.lowerBound, c.nextSpanStart) << c.name;
        expectSpansTileBlocks(generated);
    }
}

TEST(GenerationPipeline, ColourBlocksAndTrims)
{
    // Objects 1 and 3 share a colour, but object 2 is sewn between them. Only neighbours in sewing
    // order share a block, so colour 0 gets two.
    const auto design = makeDesign({stitches(1, 0, {st(0, 0), st(10, 0)}), stitches(2, 1, {st(50, 0), st(60, 0)}),
                                    stitches(3, 0, {st(100, 0), st(110, 0)})});
    const auto generated = generateDetailedSequence(design, GenerationContext{});
    ASSERT_EQ(generated.sequence.blocks.size(), 3u);
    // Stitches read from a machine file sew as read: the colour changes' trims, no ties.
    EXPECT_EQ(generated.sequence.blocks[0], StitchBlock(0, {jp(0, 0), st(0, 0), st(10, 0), Stitch::trim}));
    EXPECT_EQ(generated.sequence.blocks[1], StitchBlock(1, {jp(50, 0), st(50, 0), st(60, 0), Stitch::trim}));
    EXPECT_EQ(generated.sequence.blocks[2], StitchBlock(0, {jp(100, 0), st(100, 0), st(110, 0), Stitch::end}));
    EXPECT_EQ(generated.sequence.blocks[0].trimCount(), 1);
    EXPECT_EQ(generated.objectSpans,
              (std::vector<GeneratedObjectSpan>{span(1, 0, 0, 3), span(2, 1, 0, 3), span(3, 2, 0, 3)}));
    // Equal spans must hash alike. The span with another upper bound is compared by value only,
    // since unequal values may share a hash.
    const std::hash<GeneratedObjectSpan> hash;
    EXPECT_EQ(hash(generated.objectSpans[1]), hash(span(2, 1, 0, 3)));
    EXPECT_NE(generated.objectSpans[1], span(2, 1, 0, 4));

    // With this off, the first block ends at its last stitch, without any closing record.
    GenerationContext noTrims;
    noTrims.trimBeforeColorChange = false;
    const auto untrimmed = generateSequence(design, noTrims);
    EXPECT_EQ(untrimmed.totalTrimCount(), 0);
    EXPECT_EQ(untrimmed.blocks[0], StitchBlock(0, {jp(0, 0), st(0, 0), st(10, 0)}));
    // The block boundary alone stands for the colour change; no record inside a block repeats it.
    for (const auto& block : untrimmed.blocks)
        for (const auto& record : block.stitches())
            EXPECT_NE(record.kind, Stitch::Kind::colorChange);
}

TEST(GenerationPipeline, EmptyBlocksAreSkippedAndEndRecordsDropped)
{
    // Object 2 has no records, so colour 1 opens no block and objects 1 and 3 meet in one. The end
    // record inside object 3 goes away and 25 follows 15 directly. From 10 to 15 is 0.5 mm, too
    // short for a jump.
    const auto design = makeDesign({stitches(1, 0, {st(0, 0), st(10, 0), Stitch::end}), stitches(2, 1, {}),
                                    stitches(3, 0, {st(15, 0), Stitch::end, st(25, 0)})});
    const auto generated = generateDetailedSequence(design, GenerationContext{});
    ASSERT_EQ(generated.sequence.blocks.size(), 1u);
    EXPECT_EQ(generated.sequence.blocks[0],
              StitchBlock(0, {jp(0, 0), st(0, 0), st(10, 0), st(15, 0), st(25, 0), Stitch::end}));
    // Object 2 gets no span at all, not an empty one, so every span still holds at least one
    // record.
    EXPECT_EQ(generated.objectSpans, (std::vector<GeneratedObjectSpan>{span(1, 0, 0, 3), span(3, 0, 3, 5)}));
}

TEST(GenerationPipeline, SewingBoundaryIsApplied)
{
    auto clipped = stitches(1, 0, {st(0, 0), st(50, 0), st(100, 0), st(150, 0), st(200, 0)});
    // The boundary is in mm: its right edge at 10 is x = 100 in records, so the stitches at 150
    // and 200 lie outside.
    clipped.modifyBase([](ObjectBase& base) { base.sewingClip = SewingClip({rect(-1, -1, 10, 1)}, {}); });
    const auto generated = generateSequence(makeDesign({clipped}), GenerationContext{});
    ASSERT_EQ(generated.blocks.size(), 1u);
    EXPECT_LE(generated.blocks[0].bounds().maxX, 100);
    const auto alone = generateStitches(clipped, GenerationContext{});
    // generateStitches has already applied the boundary. The pipeline adds just the opening jump
    // and the end record, hence + 2.
    EXPECT_EQ(generated.blocks[0].stitches().size(), alone.stitches().size() + 2);
}

TEST(GenerationPipeline, AutomaticTies)
{
    // From 100 to 300 is a gap of 20 mm, so the two objects are joined by a jump whatever the
    // policy.
    const auto a = stitches(1, 0, {st(0, 0), st(50, 0), st(100, 0)});
    const auto b = stitches(2, 0, {st(300, 0), st(350, 0), st(400, 0)});
    for (auto policy : {std::optional<TiePolicy>{}, std::optional<TiePolicy>{TiePolicy::manual}}) {
        const auto plain = generateSequence(makeDesign({a, b}, policy), GenerationContext{});
        EXPECT_EQ(plain.blocks[0], StitchBlock(0, {jp(0, 0), st(0, 0), st(50, 0), st(100, 0), jp(300, 0), st(300, 0),
                                                   st(350, 0), st(400, 0), Stitch::end}));
    }

    // A tie-in sews 1 mm towards the second stitch and back, giving 0, 10, 0. A tie-off goes 1 mm
    // back along the last stitch and returns, giving 100, 90, 100. Both ends of the jump are tied,
    // not just the start and end of the design.
    const auto generated = generateDetailedSequence(makeDesign({a, b}, TiePolicy::automatic), GenerationContext{});
    ASSERT_EQ(generated.sequence.blocks.size(), 1u);
    EXPECT_EQ(generated.sequence.blocks[0],
              StitchBlock(0, {jp(0, 0), st(0, 0), st(10, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0),
                              jp(300, 0), st(300, 0), st(310, 0), st(300, 0), st(350, 0), st(400, 0), st(390, 0),
                              st(400, 0), Stitch::end}));
    // The tie-off belongs to the object it secures.
    EXPECT_EQ(generated.objectSpans, (std::vector<GeneratedObjectSpan>{span(1, 0, 0, 8), span(2, 0, 8, 16)}));

    // Across a colour change the tie-off comes before the trim.
    const auto colours = generateDetailedSequence(
        makeDesign({a, stitches(2, 1, {st(300, 0), st(400, 0)})}, TiePolicy::automatic), GenerationContext{});
    EXPECT_EQ(colours.sequence.blocks[0], StitchBlock(0, {jp(0, 0), st(0, 0), st(10, 0), st(0, 0), st(50, 0),
                                                          st(100, 0), st(90, 0), st(100, 0), Stitch::trim}));
    expectSpansTileBlocks(colours);
}

TEST(GenerationPipeline, TrimsBeforeAnObjectAreTiedUnderEveryPolicy)
{
    const auto a = stitches(1, 0, {st(0, 0), st(50, 0), st(100, 0)});
    const auto b = withBase(stitches(2, 0, {st(300, 0), st(350, 0), st(400, 0)}),
                            [](ObjectBase& base) { base.trimBefore = true; });
    // The trim sits where the first object was last sewn, not where the next one starts.
    const Stitch trim(Stitch::Kind::trim, {100, 0});
    // Ties required by the trim and ties from the policy must not add up: under automatic and
    // compact lock each side of the trim still has one tie. The compact lock goes 0.6 mm out and
    // back, then 0.3 mm out and back: 0, 6, 0, 3, 0. It keeps that form at the trim, while an
    // unset or manual policy gets the plain 1 mm tie there.
    const struct {
        const char* name;
        std::optional<TiePolicy> policy;
        std::vector<Stitch> records;
    } cases[] = {
        // Left to the user: only the trim's two sides are tied, plainly.
        {"policy not set", std::nullopt,
         {jp(0, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0), trim, jp(300, 0), st(300, 0), st(310, 0),
          st(300, 0), st(350, 0), st(400, 0), Stitch::end}},
        {"manual", TiePolicy::manual,
         {jp(0, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0), trim, jp(300, 0), st(300, 0), st(310, 0),
          st(300, 0), st(350, 0), st(400, 0), Stitch::end}},
        {"automatic", TiePolicy::automatic,
         {jp(0, 0), st(0, 0), st(10, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0), trim, jp(300, 0),
          st(300, 0), st(310, 0), st(300, 0), st(350, 0), st(400, 0), st(390, 0), st(400, 0), Stitch::end}},
        {"compact lock", TiePolicy::lockStitch,
         {jp(0, 0), st(0, 0), st(6, 0), st(0, 0), st(3, 0), st(0, 0), st(50, 0), st(100, 0), st(94, 0), st(100, 0),
          st(97, 0), st(100, 0), trim, jp(300, 0), st(300, 0), st(306, 0), st(300, 0), st(303, 0), st(300, 0),
          st(350, 0), st(400, 0), st(394, 0), st(400, 0), st(397, 0), st(400, 0), Stitch::end}},
    };
    for (const auto& c : cases) {
        const auto generated = generateDetailedSequence(makeDesign({a, b}, c.policy), GenerationContext{});
        ASSERT_EQ(generated.sequence.blocks.size(), 1u) << c.name;
        EXPECT_EQ(generated.sequence.blocks[0], StitchBlock(0, c.records)) << c.name;
        expectSpansTileBlocks(generated);
    }
}

// The trim the program puts before a colour change is tied on both sides whatever the
// design's policy; the design's first stitch and last stitch keep following the policy, and
// without that trim nothing is tied where the design leaves ties to the user. (The stitches
// here are recovered ones, which the program sequences; stitches read from a machine file
// sew as read, below.)
TEST(GenerationPipeline, ColourChangeTrimsAreTiedUnderEveryPolicy)
{
    // Replaces the imported provenance set by stitches(); this is what separates these objects
    // from the machine-file pair at the end of the test.
    const auto recovered = [](DesignObject object) {
        return withBase(std::move(object), [](ObjectBase& base) { base.provenance = Provenance::recoveredFromStitches; });
    };
    const auto a = recovered(stitches(1, 0, {st(0, 0), st(50, 0), st(100, 0)}));
    const auto b = recovered(stitches(2, 1, {st(300, 0), st(350, 0), st(400, 0)}));
    const Stitch trim(Stitch::Kind::trim, {100, 0});
    // The two record lists are the two colour blocks. Comparing the manual rows shows that the
    // trim brings the ties: without it, 90, 100 and 310, 300 are gone too.
    const struct {
        const char* name;
        std::optional<TiePolicy> policy;
        bool trimBeforeColorChange;
        std::vector<Stitch> first, second;
    } cases[] = {
        {"policy not set", std::nullopt, true,
         {jp(0, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0), trim},
         {jp(300, 0), st(300, 0), st(310, 0), st(300, 0), st(350, 0), st(400, 0), Stitch::end}},
        {"manual", TiePolicy::manual, true, {jp(0, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0), trim},
         {jp(300, 0), st(300, 0), st(310, 0), st(300, 0), st(350, 0), st(400, 0), Stitch::end}},
        {"manual, no trim", TiePolicy::manual, false, {jp(0, 0), st(0, 0), st(50, 0), st(100, 0)},
         {jp(300, 0), st(300, 0), st(350, 0), st(400, 0), Stitch::end}},
        {"automatic", TiePolicy::automatic, true,
         {jp(0, 0), st(0, 0), st(10, 0), st(0, 0), st(50, 0), st(100, 0), st(90, 0), st(100, 0), trim},
         {jp(300, 0), st(300, 0), st(310, 0), st(300, 0), st(350, 0), st(400, 0), st(390, 0), st(400, 0),
          Stitch::end}},
        {"compact lock", TiePolicy::lockStitch, true,
         {jp(0, 0), st(0, 0), st(6, 0), st(0, 0), st(3, 0), st(0, 0), st(50, 0), st(100, 0), st(94, 0), st(100, 0),
          st(97, 0), st(100, 0), trim},
         {jp(300, 0), st(300, 0), st(306, 0), st(300, 0), st(303, 0), st(300, 0), st(350, 0), st(400, 0), st(394, 0),
          st(400, 0), st(397, 0), st(400, 0), Stitch::end}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenerationContext context;
        context.trimBeforeColorChange = c.trimBeforeColorChange;
        const auto generated = generateDetailedSequence(makeDesign({a, b}, c.policy), context);
        ASSERT_EQ(generated.sequence.blocks.size(), 2u);
        EXPECT_EQ(generated.sequence.blocks[0], StitchBlock(0, c.first));
        EXPECT_EQ(generated.sequence.blocks[1], StitchBlock(1, c.second));
        // The helper expects a trim or end record at the end of every block, which the row without
        // trims does not have.
        if (c.trimBeforeColorChange)
            expectSpansTileBlocks(generated);
    }
    // A machine file opened and written again sews the same: its colour change gets the trim
    // but no ties the file did not have.
    const auto readA = stitches(1, 0, {st(0, 0), st(50, 0), st(100, 0)});
    // The same records as a and b, but imported: the first block goes from 100 straight to the
    // trim. An object's own trimBefore does tie imported stitches, as the test above shows, so the
    // two sources of a trim have to be told apart.
    const auto readB = stitches(2, 1, {st(300, 0), st(350, 0), st(400, 0)});
    GenerationContext context;
    context.trimBeforeColorChange = true;
    const auto read = generateDetailedSequence(makeDesign({readA, readB}, TiePolicy::manual), context);
    ASSERT_EQ(read.sequence.blocks.size(), 2u);
    EXPECT_EQ(read.sequence.blocks[0], StitchBlock(0, {jp(0, 0), st(0, 0), st(50, 0), st(100, 0), trim}));
    EXPECT_EQ(read.sequence.blocks[1], StitchBlock(1, {jp(300, 0), st(300, 0), st(350, 0), st(400, 0), Stitch::end}));
}

TEST(GenerationPipeline, RunsWithTheirOwnTiesGetNoAutomaticTies)
{
    RunObject run(makeBase(1), Polyline{{{0, 0}, {10, 0}}, false}, RunParameters{});
    run.parameters.tieIn = true;
    run.parameters.tieOff = true;
    // The run generated alone, its own ties included. The pipeline must pass these records on
    // unaltered, with only a jump before and an end after them.
    const auto own = generateRunStitches(run);
    // Both policies that add ties are tried, since either could put a second tie on top of the
    // run's own.
    for (auto policy : {TiePolicy::automatic, TiePolicy::lockStitch}) {
        const auto generated = generateSequence(makeDesign({DesignObject(run)}, policy), GenerationContext{});
        std::vector<Stitch> expected{Stitch::jumpTo(own.stitches().front().point)};
        expected.insert(expected.end(), own.stitches().begin(), own.stitches().end());
        expected.push_back(Stitch::end);
        EXPECT_EQ(generated.blocks[0].stitches(), StitchBlock(0, expected).stitches());
    }
    // Without its own ties the same run gets the automatic ones.
    run.parameters.tieIn = false;
    run.parameters.tieOff = false;
    const auto automatic = generateSequence(makeDesign({DesignObject(run)}, TiePolicy::automatic), GenerationContext{});
    // 2 stands for the opening jump and the end record, 4 for the automatic ties: tie-in and
    // tie-off add two stitches each, one out and one back.
    EXPECT_EQ(automatic.blocks[0].stitches().size(), generateRunStitches(run).stitches().size() + 2 + 4);
}

namespace {

// Two overlapping fills in one colour forming an L; the first ends at (18, 2) mm, the second
// starts at (2, 28) mm, so the straight line between them leaves the L.
std::vector<DesignObject> lShapedFills()
{
    // The rectangles share the strip with x from 0 to 10 and y from 9 to 10, and this 1 mm of
    // overlap is where travel can pass from one fill to the other.
    FillObject lower(makeBase(1), rect(0, 0, 20, 10), {}, FillParameters{});
    // A fixed exit and entry make the joint predictable. The line between them leaves the lower
    // fill at y = 10, where x is about 13.1, and enters the upper one only at x = 10, y = 15.
    // Travel along it would lie uncovered in between.
    lower.parameters.exitPoint = FPoint{18, 2};
    FillObject upper(makeBase(2), rect(0, 9, 10, 30), {}, FillParameters{});
    upper.parameters.entryPoint = FPoint{2, 28};
    return {DesignObject(lower), DesignObject(upper)};
}

} // namespace

TEST(GenerationPipeline, HiddenTravelInsideBothFills)
{
    const auto generated = generateDetailedSequence(makeDesign(lShapedFills(), std::nullopt, true), GenerationContext{});
    ASSERT_EQ(generated.sequence.blocks.size(), 1u);
    const auto& block = generated.sequence.blocks[0];
    // No trim, and one jump less than without hidden travel.
    EXPECT_EQ(block.trimCount(), 0);
    // The opening jump is there either way; only the one between the fills gives way to sewn
    // travel.
    EXPECT_EQ(block.jumpCount(), generateSequence(makeDesign(lShapedFills()), GenerationContext{}).totalJumpCount() - 1);
    ASSERT_EQ(generated.objectSpans.size(), 2u);
    const auto& records = block.stitches();
    // The travel counts to the second object, so its span begins with the first travel stitch and
    // the record before it is the first fill's last.
    const auto travelStart = static_cast<std::size_t>(generated.objectSpans[1].records.lowerBound);
    // The exit point (18, 2) mm in record units.
    EXPECT_EQ(records[travelStart - 1], st(180, 20));
    // The travel runs in steps of 3 mm (give or take the rounding to machine units) up to the
    // second fill's first stitch, which is sewn once.
    std::size_t entry = travelStart;
    while (records[entry] != st(20, 280))
        ++entry;
    // Exit and entry are about 30.5 mm apart even in a straight line, which takes more than ten
    // steps of 3 mm. The bound of five is loose and only rules out a few long stitches.
    EXPECT_GT(entry, travelStart + 5);
    // Begins with the step out of the exit point and runs one record past the entry, so an entry
    // stitch sewn twice would show up as a distance of 0.
    for (std::size_t i = travelStart; i <= entry + 1; ++i) {
        EXPECT_EQ(records[i].kind, Stitch::Kind::stitch);
        EXPECT_GT(records[i - 1].point.distance(records[i].point), 0) << i;
        // 3 mm is 30 units. If each end is rounded by up to half a unit per axis, a step can grow
        // by about 1.4, which 31.5 still allows.
        EXPECT_LE(records[i - 1].point.distance(records[i].point), 31.5) << i;
    }
    expectSpansTileBlocks(generated);
}

TEST(GenerationPipeline, HiddenTravelFallsBackToAJump)
{
    // apart and jumpFirst below are copies, so each of them changes one condition and fills itself
    // stays usable for the plain cases.
    auto fills = lShapedFills();
    // Off, or asked for a jump, or the fills do not meet: a jump connection.
    auto apart = fills;
    // Starting at y = 12 leaves 2 mm to the lower fill's top at 10. The entry point (2, 28) is
    // still inside, so the jump target stays the same.
    apart[1].as<FillObject>()->outline = rect(0, 12, 10, 30);
    auto jumpFirst = fills;
    jumpFirst[1].modifyBase([](ObjectBase& base) { base.jumpBefore = true; });
    // The first two designs leave hidden travel unset and set it to false; both count as off.
    for (const auto& design : {makeDesign(fills), makeDesign(fills, std::nullopt, false),
                               makeDesign(apart, std::nullopt, true), makeDesign(jumpFirst, std::nullopt, true)}) {
        const auto generated = generateDetailedSequence(design, GenerationContext{});
        const auto& records = generated.sequence.blocks[0].stitches();
        const auto joint = static_cast<std::size_t>(generated.objectSpans[1].records.lowerBound);
        // The second span opens with a jump straight to the entry point, with no travel stitches
        // before it.
        EXPECT_EQ(records[joint], jp(20, 280));
    }
}

TEST(GenerationPipeline, CancelledHiddenTravelSearchEndsTheRun)
{
    // These fills need a route around the corner of the L, so generation has a search to cancel.
    const auto design = makeDesign(lShapedFills(), std::nullopt, true);
    std::stop_source source;
    // The stop is requested before generation starts, so the result does not depend on timing. The
    // scope hands the token over without an argument and has to live through the call. The
    // cancellation must reach the caller as an error; a jump, as in the test above, would pass for
    // a finished result.
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(generateDetailedSequence(design, GenerationContext{}), CancellationError);
}

TEST(GenerationPipeline, FirstGeneratorErrorEndsTheRun)
{
    RunObject bad(makeBase(2), Polyline{{{0, 0}, {10, 0}}, false}, RunParameters{});
    // The value is simply stored here; it is rejected when the run is generated.
    bad.parameters.passes = 7;
    // The first object is valid and sewn earlier, yet the caller gets the second one's error and
    // no partial sequence.
    const auto design = makeDesign({stitches(1, 0, {st(0, 0), st(10, 0)}), DesignObject(bad)});
    EXPECT_EQ(failureText([&] { generateDetailedSequence(design, GenerationContext{}); }),
              "A run is sewn in 1, 2 or 3 passes.");
    const auto lettering = makeDesign({DesignObject(LetteringObject(makeBase(3), "A", "f", LetteringParameters{}))});
    // The plain form has to raise an object's error just as the detailed one does.
    EXPECT_EQ(failureText([&] { generateSequence(lettering, GenerationContext{}); }),
              "Generation is not available for this lettering object.");
}
