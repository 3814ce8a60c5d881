/*
 * Checks two ways of turning a stitch sequence into sewing time: SewTimeEstimate with a
 * MachineSpeedProfile, and SewTimeEstimator with a SewSpeedProfile. Small helpers build the
 * sequences by hand, so the expected numbers can be worked out from the stitches. Points are in
 * tenths of a millimetre, while lengths come back in millimetres. A MachineSpeedProfile rejects
 * bad numbers when it is constructed; a SewSpeedProfile can hold them until validate or estimate
 * looks at them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Sewing/MachineSpeedProfile.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
constexpr auto C = Stitch::Kind::colorChange;
constexpr auto E = Stitch::Kind::end;
constexpr auto P = Stitch::Kind::stop;

StitchSequence sequenceOf(std::vector<StitchBlock> blocks)
{
    StitchSequence sequence;
    sequence.blocks = std::move(blocks);
    return sequence;
}

// The stitches land on one shared point, so a block has a stitch count but no length between its
// stitches. This keeps needle time apart from distance.
StitchBlock stitches(std::int64_t color, int count, std::int32_t x = 0)
{
    StitchBlock b(color);
    for (int i = 0; i < count; ++i)
        b.append(Stitch::stitchTo(Point{x, 0}));
    return b;
}

std::int64_t colourChanges(std::vector<StitchBlock> blocks)
{
    return SewTimeEstimate(sequenceOf(std::move(blocks)), MachineSpeedProfile::generic()).colorChangeCount;
}

TEST(SewTimeEstimate, GenericProfileCounts)
{
    EXPECT_EQ(SewTimeEstimate(sequenceOf({}), MachineSpeedProfile::generic()), SewTimeEstimate());
    // Blocks without records are passed over, so going from colour 0 to colour 1 costs nothing
    // here.
    EXPECT_EQ(SewTimeEstimate(sequenceOf({StitchBlock(0), StitchBlock(1)}), MachineSpeedProfile::generic()),
              SewTimeEstimate());
    auto six = stitches(0, 600);
    six.append(Stitch(E, {}));
    SewTimeEstimate estimate(sequenceOf({six}), MachineSpeedProfile::generic());
    EXPECT_EQ(estimate.stitchCount, 600);
    EXPECT_EQ(estimate.sewingSeconds, 60);
    EXPECT_EQ(estimate.overheadSeconds, 0);
    EXPECT_EQ(estimate.totalSeconds(), 60);

    // 2 trims, 1 implied colour change and 1 stop: 2 × 2 + 15 + 30.
    auto overhead = SewTimeEstimate(sequenceOf({block(0, {{S, 0, 0}, {T, 0, 0}, {S, 1, 0}, {T, 0, 0}, {P, 0, 0}}),
                                                block(1, {{S, 0, 0}})}),
                                    MachineSpeedProfile::generic());
    EXPECT_EQ(overhead.overheadSeconds, 49);
}

TEST(SewTimeEstimate, ImpliedAndExplicitColourChanges)
{
    EXPECT_EQ(colourChanges({stitches(0, 2), stitches(1, 2)}), 1);
    EXPECT_EQ(colourChanges({stitches(0, 2), stitches(1, 2), stitches(2, 2)}), 2);
    // An explicit change and the colour step between two blocks are one change, not two. The
    // record may close the old block or open the new one, and jumps or trims around it do not
    // separate the two.
    EXPECT_EQ(colourChanges({block(0, {{S, 0, 0}, {C, 0, 0}}), block(1, {{S, 0, 0}})}), 1);
    EXPECT_EQ(colourChanges({block(0, {{S, 0, 0}}), block(1, {{C, 0, 0}, {J, 5, 5}, {S, 0, 0}})}), 1);
    EXPECT_EQ(colourChanges({block(0, {{S, 0, 0}, {C, 0, 0}, {J, 5, 5}, {T, 0, 0}}), block(1, {{S, 0, 0}})}), 1);
    // The empty middle block is skipped, which leaves a single step from colour 0 to colour 2.
    EXPECT_EQ(colourChanges({stitches(0, 2), StitchBlock(1), stitches(2, 2)}), 1);
    // A block with a jump and a trim but no stitch still counts as using its colour.
    EXPECT_EQ(colourChanges({block(0, {{J, 0, 0}, {T, 0, 0}}), stitches(1, 2)}), 1);
    // Counting stops at the end record, so neither the explicit change after it nor the next block
    // adds one.
    EXPECT_EQ(colourChanges({block(0, {{S, 0, 0}, {E, 0, 0}, {C, 0, 0}}), stitches(1, 2)}), 0);
}

TEST(MachineSpeedProfile, Validation)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN makes every ordered comparison false, so a check for speed <= 0 alone would let it
    // through; infinity needs a finite check too.
    for (double speed : {0.0, -600.0, inf, nan}) {
        try {
            MachineSpeedProfile(speed, 0, 0, 0);
            ADD_FAILURE() << speed;
        } catch (const MachineSpeedProfile::ValidationError& error) {
            EXPECT_EQ(error, MachineSpeedProfile::ValidationError::invalidSpeed());
        }
    }
    try {
        // Two pauses are negative; the error names the trim, which comes first in argument order.
        MachineSpeedProfile(600, -1, 0, -1);
        ADD_FAILURE();
    } catch (const MachineSpeedProfile::ValidationError& error) {
        EXPECT_EQ(error, MachineSpeedProfile::ValidationError::invalidOverhead("trim"));
    }
    EXPECT_NO_THROW(MachineSpeedProfile(600, 0, -0.0, 0));
    EXPECT_NO_THROW(MachineSpeedProfile(std::numeric_limits<double>::denorm_min(), 0, 0, 0));
}

TEST(SewTimeEstimator, WorkedExamples)
{
    auto standard = SewSpeedProfile::standard();
    auto many = stitches(0, 4500);
    many.append(Stitch(E, {}));
    auto needle = SewTimeEstimator::estimate(sequenceOf({many}), standard);
    EXPECT_EQ(needle.needleSeconds, 600);
    EXPECT_EQ(needle.sewnLengthMM, 0);
    EXPECT_EQ(needle.totalSeconds(), 600);

    // 300 and 400 tenths make a jump of 50 mm, so one second means 50 mm per second.
    auto travel = SewTimeEstimator::estimate(sequenceOf({block(0, {{J, 300, 400}})}), standard);
    EXPECT_EQ(travel.travelSeconds, 1);

    // The first stitch is measured from the origin: 3 mm across and 4 mm up give 5 mm.
    auto first = SewTimeEstimator::estimate(sequenceOf({block(0, {{S, 30, 40}})}), standard);
    EXPECT_EQ(first.sewnLengthMM, 5);

    auto twoBlocks = sequenceOf({stitches(0, 2), stitches(1, 2)});
    EXPECT_EQ(SewTimeEstimator::estimate(twoBlocks, standard).colorChangeSeconds, 45);
    EXPECT_EQ(SewTimeEstimator::estimate(twoBlocks, SewSpeedProfile::multiNeedle()).colorChangeSeconds, 8);

    // A trim adds no length and leaves the position alone, so the next stitch is again 5 mm long.
    auto trim = SewTimeEstimator::estimate(sequenceOf({block(0, {{S, 0, 0}, {T, 0, 0}, {S, 30, 40}})}), standard);
    EXPECT_EQ(trim.sewnLengthMM, 5);
    EXPECT_EQ(trim.trims, 1);

    // An end record closes the whole sequence, not just its block: one stitch is counted, and the
    // second block adds neither stitches nor a colour change.
    auto ended = SewTimeEstimator::estimate(
        sequenceOf({block(0, {{S, 0, 0}, {E, 0, 0}, {S, 100, 0}}), stitches(1, 3, 50)}), standard);
    EXPECT_EQ(ended.stitchCount, 1);
    EXPECT_EQ(ended.sewnLengthMM, 0);
    EXPECT_EQ(ended.colorChanges, 0);
}

TEST(SewTimeEstimator, ProfileValidationAndCoding)
{
    const std::string sentence = "Enter a name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.";
    auto failure = [&](SewSpeedProfile profile) {
        try {
            SewTimeEstimator::validate(profile);
        } catch (const GenerationError& error) {
            return error.message();
        }
        return std::string();
    };
    auto profile = SewSpeedProfile::standard();
    profile.efficiency = 1;
    EXPECT_EQ(failure(profile), "");
    // Efficiency may be exactly 1 but not 0, and the slightest excess over 1 is refused.
    for (double efficiency : {1.0000001, 0.0, -0.5}) {
        profile.efficiency = efficiency;
        EXPECT_EQ(failure(profile), sentence) << efficiency;
    }
    profile = SewSpeedProfile::standard();
    profile.name = "   ";
    EXPECT_EQ(failure(profile), sentence);
    profile = SewSpeedProfile::standard();
    profile.id = "";
    EXPECT_EQ(failure(profile), "");

    Json json = SewSpeedProfile::standard().toJson();
    // Decoding keeps an efficiency of 2 as it stands. The refusal comes from estimate, which
    // checks the profile even when there is nothing to sew.
    json["efficiency"] = 2;
    auto decoded = SewSpeedProfile::fromJson(json);
    EXPECT_EQ(decoded.efficiency, 2);
    EXPECT_THROW(SewTimeEstimator::estimate(sequenceOf({}), decoded), GenerationError);
    EXPECT_EQ(SewSpeedProfile::fromJson(SewSpeedProfile::standard().toJson()), SewSpeedProfile::standard());
    auto starting = SewTimeEstimator::startingProfiles();
    ASSERT_EQ(starting.size(), 2u);
    EXPECT_EQ(starting[0].id, "generic-single");
    EXPECT_EQ(starting[1].id, "generic-multi");

    // The smallest positive double passes as a positive speed, but 500 mm of travel divided by it
    // overflows to infinity. That can be seen in the result, not in the profile.
    profile = SewSpeedProfile::standard();
    profile.travelMMPerSecond = std::numeric_limits<double>::denorm_min();
    try {
        SewTimeEstimator::estimate(sequenceOf({block(0, {{J, 3000, 4000}})}), profile);
        ADD_FAILURE();
    } catch (const GenerationError& error) {
        EXPECT_EQ(error.message(), "The selected speeds produce an unbounded estimate.");
    }
}

} // namespace
} // namespace qm
