/*
 * Checks which objects' underlay stitches lie so close that they overlap. UnderlayOverlap::check
 * takes pairs of owner and block, turns the stitches into segments, and returns for each owner
 * involved the set of owners it meets; close decides for two segments. The tests also cover the
 * work limit, cancellation, and underlayBlock, which makes the block to be checked from a design
 * object. Block points are in tenths of a millimetre, but close takes millimetres.
 */
#include <gtest/gtest.h>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Production/Checks/LetteringComponents.h"
#include "Engine/Production/Checks/UnderlayOverlap.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

std::string failure(const UnderlayOverlap::Input& input)
{
    try {
        UnderlayOverlap::check(input);
    } catch (const GenerationError& error) {
        return error.message();
    }
    return {};
}

TEST(UnderlayOverlap, EmptyOrJumpOnlyInputGivesNothing)
{
    EXPECT_TRUE(UnderlayOverlap::check({}).empty());
    Uuid a = Uuid::random(), b = Uuid::random();
    // Both blocks pass over the same points, yet without a stitch there is no segment to compare.
    EXPECT_TRUE(UnderlayOverlap::check({{a, block(0, {{J, 0, 0}, {J, 10, 0}, {T, 0, 0}})},
                                        {b, block(0, {{J, 0, 0}, {J, 10, 0}})}})
                    .empty());
}

TEST(UnderlayOverlap, DistanceThreshold)
{
    struct Case {
        const char* name;
        std::int32_t gap; // tenths of a millimetre between two parallel stitches
        bool paired;
    };
    for (const auto& c : {Case{"0.2 mm pairs", 2, true}, Case{"0.3 mm apart", 3, false}, Case{"touching", 0, true}}) {
        SCOPED_TRACE(c.name);
        Uuid a = Uuid::random(), b = Uuid::random();
        auto result = UnderlayOverlap::check({{a, block(0, {{S, 0, 0}, {S, 100, 0}})},
                                              {b, block(0, {{S, 0, c.gap}, {S, 100, c.gap}})}});
        // An owner without a partner is left out of the result rather than mapped to an empty set.
        // A pair is entered under both owners.
        EXPECT_EQ(result.count(a) == 1, c.paired);
        if (c.paired) {
            EXPECT_EQ(result.at(a), std::set<Uuid>{b});
            EXPECT_EQ(result.at(b), std::set<Uuid>{a});
        }
    }
}

TEST(UnderlayOverlap, ExactDistanceRule)
{
    // The limit itself belongs to the pair: 0.2 mm is close, 0.21 mm is not.
    EXPECT_TRUE(UnderlayOverlap::close({0, 0}, {10, 0}, {0, 0.2}, {10, 0.2}));
    EXPECT_FALSE(UnderlayOverlap::close({0, 0}, {10, 0}, {0, 0.21}, {10, 0.21}));
    // Crossing with no end near the other segment.
    EXPECT_TRUE(UnderlayOverlap::close({0, 0}, {10, 10}, {0, 10}, {10, 0}));
    // A zero-length segment measures to its start.
    EXPECT_TRUE(UnderlayOverlap::close({5, 0.1}, {5, 0.1}, {0, 0}, {10, 0}));
}

// The crossing diagonals have their ends about 7 mm from each other's line, so comparing end
// points alone would miss them.
TEST(UnderlayOverlap, CrossingStitchesPairAndSameOwnerNeverPairs)
{
    Uuid a = Uuid::random(), b = Uuid::random();
    auto crossing = UnderlayOverlap::check(
        {{a, block(0, {{S, 0, 0}, {S, 100, 100}})}, {b, block(0, {{S, 0, 100}, {S, 100, 0}})}});
    EXPECT_EQ(crossing.size(), 2u);
    // The same owner given twice counts as one owner.
    auto same = UnderlayOverlap::check(
        {{a, block(0, {{S, 0, 0}, {S, 100, 0}})}, {a, block(0, {{S, 0, 1}, {S, 100, 1}})}});
    EXPECT_TRUE(same.empty());
}

TEST(UnderlayOverlap, JumpsMakeNoSegmentAndTrimsKeepThePen)
{
    Uuid a = Uuid::random(), b = Uuid::random();
    // a: a jump from (0,0) to (100,0) must not count as a segment near b.
    auto jump = UnderlayOverlap::check(
        {{a, block(0, {{S, 0, 0}, {J, 100, 0}})}, {b, block(0, {{S, 50, 1}, {S, 60, 1}})}});
    // Had the jump made a segment, it would pass 0.1 mm from the stitches of b and pair the two.
    EXPECT_TRUE(jump.empty());
    // a: a trim between two stitches; the stitch after it runs from the stitch before it.
    auto trim = UnderlayOverlap::check(
        {{a, block(0, {{S, 0, 0}, {T, 0, 0}, {S, 100, 0}})}, {b, block(0, {{S, 50, 1}, {S, 60, 1}})}});
    // Here the segment from (0,0) to (100,0) does exist, 0.1 mm from b, so both owners are listed.
    EXPECT_EQ(trim.size(), 2u);
}

TEST(UnderlayOverlap, WorkLimits)
{
    Uuid a = Uuid::random();
    // One diagonal stitch spanning 200 mm each way exceeds the limit by itself, even with no
    // second owner to compare.
    EXPECT_EQ(failure({{a, block(0, {{S, 0, 0}, {S, 2000, 2000}})}}), "Underlay analysis work limit");
    // More than 1,000,000 bucket visits in one check.
    StitchBlock zigzag(0);
    // Each stitch is about 60 mm long, so 40,000 of them need just over 25 bucket visits each to
    // pass the million.
    for (int i = 0; i < 40000; ++i)
        zigzag.append(Stitch::stitchTo(Point{(i % 2) * 600, i}));
    EXPECT_EQ(failure({{a, zigzag}}), "Underlay analysis work limit");
}

TEST(UnderlayOverlap, CancellableCheckStopsWhenCancelled)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_THROW(UnderlayOverlap::checkCancellable({{Uuid::random(), block(0, {{S, 0, 0}})}}), CancellationError);
    // The same cancelled scope is still in force, but plain check does not react to it.
    EXPECT_NO_THROW(UnderlayOverlap::check({{Uuid::random(), block(0, {{S, 0, 0}})}}));
}

TEST(UnderlayOverlap, UnderlayBlocksByKind)
{
    // Runs and imported stitches have no underlay of their own. The empty block still carries the
    // object's colour, as the imported one shows.
    EXPECT_TRUE(UnderlayOverlap::underlayBlock(makeRun("R", {{0, 0}, {10, 0}})).isEmpty());
    auto imported = makeImported("I", block(2, {{S, 0, 0}, {S, 10, 0}}));
    auto empty = UnderlayOverlap::underlayBlock(imported);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.colorIndex, 2);
    SatinObject satin = makeSatin("S", 0, 30, 4);
    auto underlay = UnderlayOverlap::underlayBlock(satin);
    EXPECT_GT(underlay.stitchCount(), 0);
    // The underlay is a part of the full satin, so it must have fewer stitches than the whole.
    EXPECT_LT(underlay.stitchCount(), generateStitches(DesignObject(satin), {}).stitchCount());
}

TEST(UnderlayOverlap, LetteringJoinsItsComponentsUnderlay)
{
    // Stands in for the real layout: two satins with a run between them. The run gives no underlay
    // and so must leave no trace in the joined block.
    setLetteringLayout([](const LetteringObject& lettering, bool covered) {
        EXPECT_FALSE(covered);
        std::vector<DesignObject> parts;
        parts.emplace_back(makeSatin("a", 0, 20, 4, 0, lettering.base.colorIndex));
        parts.emplace_back(makeRun("b", {{0, 0}, {10, 0}}));
        parts.emplace_back(makeSatin("c", 30, 50, 4, 0, lettering.base.colorIndex));
        return parts;
    });
    LetteringObject lettering;
    lettering.base = makeBase("L", 1);
    auto joined = UnderlayOverlap::underlayBlock(lettering);
    auto first = UnderlayOverlap::underlayBlock(makeSatin("a", 0, 20, 4, 0, 1));
    auto third = UnderlayOverlap::underlayBlock(makeSatin("c", 30, 50, 4, 0, 1));
    EXPECT_EQ(joined.colorIndex, 1);
    // The extra record is the one jump that links the two satins; it lands on the third part's
    // first point, so no stitch is sewn across the gap.
    ASSERT_EQ(joined.stitches().size(), first.stitches().size() + 1 + third.stitches().size());
    const auto& joint = joined.stitches()[first.stitches().size()];
    EXPECT_EQ(joint.kind, Stitch::Kind::jump);
    EXPECT_EQ(joint.point, third.stitches().front().point);
    // The layout function outlives this test unless it is cleared. Without one, lettering cannot
    // be laid out and underlayBlock throws.
    setLetteringLayout({});
    EXPECT_THROW(UnderlayOverlap::underlayBlock(lettering), GenerationError);
}

} // namespace
} // namespace qm
