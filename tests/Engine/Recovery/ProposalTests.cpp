/*
 * Exercises recovery from end to end: imported stitch records go into StitchRecovery::propose,
 * which returns either a proposal or nothing. Later tests call the measuring and limit functions
 * directly, to pin the deviation, the score and the stitch count at their boundaries. Two units
 * meet here: FPoint paths are in millimetres, while Point records hold whole tenths of a
 * millimetre.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Recovery/PathDeviation.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "RecoveryTestSupport.h"

using namespace qm;
using namespace qm::recovery;
using namespace qm::test;

namespace {

// The size test must come first: the sizes are unsigned, so subtracting a longer tail would wrap
// around. An empty tail matches any text.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Nine points make eight stitches of 2.5 mm; the starting point is not counted in
// originalStitches. Other tests alter one thing in this accepted object to show what causes a
// refusal.
ImportedStitchObject straightRun()
{
    return imported(blockFromPoints(line({0, 0}, {20, 0}, 8)));
}

TEST(RecoveryProposal, StraightRunIsUnverified)
{
    const ImportedStitchObject object = straightRun();
    const auto proposal = StitchRecovery::propose(object);
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->original, object);
    EXPECT_EQ(proposal->object.kind(), DesignObjectKind::run);
    EXPECT_EQ(proposal->object.id(), object.base.id);
    EXPECT_EQ(proposal->object.base().name, object.base.name);
    EXPECT_EQ(proposal->object.base().provenance, Provenance::recoveredFromStitches);
    // An empty deviation means the result was not measured against the original, and the
    // detector's score of 1.0 stands as it is.
    EXPECT_FALSE(proposal->verifiedDeviationMM.has_value());
    EXPECT_EQ(proposal->fitScore, 1.0);
    EXPECT_EQ(proposal->originalStitches, 8);
    EXPECT_GT(proposal->regeneratedStitches, 0);
    EXPECT_EQ(proposal->reason,
              "Collinear, forward-moving stitches with regular spacing; recovered as a single run without ties.");
}

TEST(RecoveryProposal, CurvedRunIsVerified)
{
    std::vector<FPoint> arc;
    for (int i = 0; i <= 30; ++i) {
        const double a = i * 0.06;
        arc.push_back({20 * std::cos(a), 20 * std::sin(a)});
    }
    const auto proposal = StitchRecovery::propose(imported(blockFromPoints(arc)));
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->object.kind(), DesignObjectKind::run);
    ASSERT_TRUE(proposal->verifiedDeviationMM.has_value());
    EXPECT_LE(*proposal->verifiedDeviationMM, 0.4);
    // The range follows from verifiedFitScore: a curved run starts at 0.9 and can sink to 0.5 when
    // the deviation reaches its limit of 0.4.
    EXPECT_LE(proposal->fitScore, 0.9);
    EXPECT_GE(proposal->fitScore, 0.5);
}

TEST(RecoveryProposal, Refusals)
{
    ImportedStitchObject locked = straightRun();
    locked.base.locked = true;
    EXPECT_FALSE(StitchRecovery::propose(locked));
    ImportedStitchObject mismatch = straightRun();
    // Just the base changes, so its colour no longer agrees with that of the block.
    mismatch.base.colorIndex = 1;
    EXPECT_FALSE(StitchRecovery::propose(mismatch));
    for (const Stitch& interruption : {Stitch::trim, Stitch::stop, Stitch::colorChange}) {
        ImportedStitchObject interrupted = straightRun();
        // Index 4 falls among the stitches of the run. The position matters: a trim ahead of the
        // first point is accepted, as LeadingTrimBecomesTheObjectsTrimBefore shows.
        interrupted.block.insert(interruption, 4);
        EXPECT_FALSE(StitchRecovery::propose(interrupted));
    }
    EXPECT_FALSE(StitchRecovery::propose(imported(StitchBlock(0))));
    // Noise that no detector explains.
    std::vector<FPoint> noise;
    for (int i = 0; i < 40; ++i) {
        // The scatter comes from fmod and not from a random generator, so the test sees the same
        // 40 points on each run.
        noise.push_back({std::fmod(i * 7.3, 13.0), std::fmod(i * 3.1, 9.0)});
    }
    EXPECT_FALSE(StitchRecovery::propose(imported(blockFromPoints(noise))));
}

TEST(RecoveryProposal, RecordLimit)
{
    // A straight run of 0.1 mm steps: 200,000 records are examined, 200,001 are not.
    StitchBlock block(0);
    block.reserve(200'001);
    block.append(Stitch::jumpTo(Point(0, 0)));
    // The jump plus 199,999 stitches makes exactly 200,000 records.
    for (int i = 1; i < 200'000; ++i) {
        block.append(Stitch::stitchTo(Point(i, 0)));
    }
    ImportedStitchObject object = imported(block);
    EXPECT_TRUE(StitchRecovery::propose(object));
    // The end record adds no penetration, yet it tips the object over the limit: records are
    // counted, not stitches.
    object.block.append(Stitch::end);
    EXPECT_FALSE(StitchRecovery::propose(object));
}

TEST(RecoveryProposal, RepeatedPenetrationsAtRowEnds)
{
    std::vector<Stitch> records;
    for (int r = 0; r < 6; ++r) {
        const int y = r * 5;
        const bool forward = r % 2 == 0;
        // Rows are 0.5 mm apart and 20 mm long, sewn back and forth in stitches of 2.5 mm, with a
        // jump to the start of each row.
        records.push_back(Stitch::jumpTo(Point(forward ? 0 : 200, y)));
        for (int i = 1; i <= 8; ++i) {
            records.push_back(Stitch::stitchTo(Point(forward ? i * 25 : 200 - i * 25, y)));
        }
        // Two copies leave three penetrations on the same spot at the row end. Passing the
        // vector's own last element to push_back is allowed by the standard, even when the storage
        // has to grow.
        records.push_back(records.back());
        records.push_back(records.back());
    }
    const auto proposal = StitchRecovery::propose(imported(StitchBlock(0, records)));
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->object.kind(), DesignObjectKind::fill);
    // The rectangle detector is skipped: the verified one follows the row ends.
    EXPECT_TRUE(proposal->verifiedDeviationMM.has_value());
    EXPECT_TRUE(endsWith(proposal->reason, " Repeated penetrations at row ends were treated as securing stitches "
                                           "and are not reproduced."));
}

TEST(RecoveryProposal, EqualityAndHash)
{
    const auto a = StitchRecovery::propose(straightRun());
    ASSERT_TRUE(a);
    auto b = *a;
    EXPECT_EQ(*a, b);
    EXPECT_EQ(std::hash<StitchRecovery::Proposal>{}(*a), std::hash<StitchRecovery::Proposal>{}(b));
    // A measured deviation of zero is not the same as no measurement, so the two proposals must
    // differ.
    b.verifiedDeviationMM = 0.0;
    EXPECT_NE(*a, b);
    auto c = b;
    // Zero and minus zero compare equal but differ in their bits. Equal proposals must hash alike,
    // or an unordered container could hold both, so the hash cannot simply use the raw bits.
    c.verifiedDeviationMM = -0.0;
    EXPECT_EQ(b, c);
    EXPECT_EQ(std::hash<StitchRecovery::Proposal>{}(b), std::hash<StitchRecovery::Proposal>{}(c));
}

// ---- limits

TEST(RecoveryLimits, DeviationAndCountBoundaries)
{
    // The pair holds the 95th percentile and the largest deviation, with limits of 0.4 and 1.0.
    // Both are inclusive: nextafter gives the very next double, and that already fails.
    EXPECT_TRUE(deviationWithinLimits(std::make_pair(0.4, 1.0)));
    EXPECT_FALSE(deviationWithinLimits(std::make_pair(std::nextafter(0.4, 1.0), 1.0)));
    EXPECT_FALSE(deviationWithinLimits(std::make_pair(0.4, std::nextafter(1.0, 2.0))));
    EXPECT_FALSE(deviationWithinLimits(std::nullopt));
    EXPECT_EQ(verifiedFitScore(0.9, 0.4), 0.5);
    EXPECT_EQ(verifiedFitScore(0.9, 0.0), 0.9);
    // The three results fit the smaller of the detector's score and 1 - 0.5 * deviation / 0.4: at
    // 0.2 that is 0.75, at 0.4 it is 0.5, and at zero the detector's 0.9 is the smaller.
    EXPECT_EQ(verifiedFitScore(0.9, 0.2), 0.75);

    // The first count may be 0.6 to 1.6 times the second, ends included. A second count of zero
    // behaves like one: 1 / 1 is inside the range, 2 / 1 is not.
    EXPECT_TRUE(stitchCountWithinLimits(60, 100));
    EXPECT_FALSE(stitchCountWithinLimits(59, 100));
    EXPECT_TRUE(stitchCountWithinLimits(160, 100));
    EXPECT_FALSE(stitchCountWithinLimits(161, 100));
    EXPECT_TRUE(stitchCountWithinLimits(1, 0));
    EXPECT_FALSE(stitchCountWithinLimits(2, 0));
}

TEST(RecoveryDeviation, MeasuresNeedlePointsAgainstSegments)
{
    const StitchBlock reference(0, {Stitch::jumpTo(Point(0, 0)), Stitch::stitchTo(Point(100, 0))});
    // Points 0.4 mm and 1.0 mm off the segment: in tenths these are exact (4 / 10, 10 / 10).
    StitchBlock measured(0);
    // 39 points at 0.4 mm and one at 1.0 mm: the 95th percentile is element 38 of 40.
    for (int i = 0; i < 39; ++i) {
        measured.append(Stitch::stitchTo(Point(2 * i, 4)));
    }
    measured.append(Stitch::stitchTo(Point(50, 10)));
    const auto deviation = pathDeviation(reference, measured, false);
    ASSERT_TRUE(deviation);
    // One more point at 1.0 mm in place of a near one would put 1.0 at element 38 and fail the
    // limit of 0.4.
    EXPECT_EQ(deviation->first, 0.4);
    EXPECT_EQ(deviation->second, 1.0);
    EXPECT_TRUE(deviationWithinLimits(deviation));

    // No reference segment within the 3 × 3 cells: 10 mm.
    const auto far = pathDeviation(reference, StitchBlock(0, {Stitch::stitchTo(Point(500, 500))}), false);
    ASSERT_TRUE(far);
    // The real distance is about 64 mm, but a point that finds no segment nearby gets the fixed
    // value 10. That is still a result, though far outside the limits.
    EXPECT_EQ(far->second, 10.0);

    // A reference stitch whose box spans 21 × 20 cells.
    const StitchBlock wide(0, {Stitch::jumpTo(Point(0, 0)), Stitch::stitchTo(Point(419, 399))});
    // The figures fit cells of 20 units: 419 reaches into 21 of them and 399 into 20. A box of 420
    // cells is refused, the 400 cells of the next block are not.
    EXPECT_FALSE(pathDeviation(wide, measured, false));
    const StitchBlock fits(0, {Stitch::jumpTo(Point(0, 0)), Stitch::stitchTo(Point(399, 399))});
    EXPECT_TRUE(pathDeviation(fits, measured, false));

    // A block with a jump alone has no needle points to measure, which gives no result instead of
    // a deviation of zero.
    EXPECT_FALSE(pathDeviation(reference, StitchBlock(0, {Stitch::jumpTo(Point(5, 5))}), false));
}

TEST(RecoveryDeviation, SamplingBetweenNeedles)
{
    // The measured stitch cuts a corner of the reference path: only samples see it.
    const StitchBlock reference(0, {Stitch::jumpTo(Point(0, 0)), Stitch::stitchTo(Point(100, 0)),
                                    Stitch::stitchTo(Point(100, 100))});
    const StitchBlock measured(0, {Stitch::jumpTo(Point(0, 0)), Stitch::stitchTo(Point(100, 100))});
    const auto plain = pathDeviation(reference, measured, false);
    const auto sampled = pathDeviation(reference, measured, true);
    ASSERT_TRUE(plain && sampled);
    EXPECT_EQ(plain->second, 0.0);
    // Halfway along, at (50, 50), the stitch is 5 mm from both legs of the reference, while its
    // two ends lie exactly on the path.
    EXPECT_GT(sampled->second, 3.0);
    // A sampled step longer than 100 mm fails the measure.
    const StitchBlock longStep(0, {Stitch::stitchTo(Point(0, 0)), Stitch::stitchTo(Point(1001, 0))});
    EXPECT_FALSE(pathDeviation(reference, longStep, true));
    EXPECT_TRUE(pathDeviation(reference, longStep, false));
}

TEST(RecoveryDeviation, CancelledGivesNothing)
{
    const StitchBlock reference(0, {Stitch::jumpTo(Point(0, 0)), Stitch::stitchTo(Point(100, 0))});
    std::stop_source source;
    // The stop is requested before the measurement begins. pathDeviation takes no token, so the
    // scope is what makes the request reach it; comparing the block with itself would otherwise
    // succeed.
    source.request_stop();
    CancellationScope scope(source.get_token());
    EXPECT_FALSE(pathDeviation(reference, reference, false));
}

} // namespace

namespace {

TEST(RecoveryProposal, LeadingTrimBecomesTheObjectsTrimBefore)
{
    // A DST file reads a long approach as a trim and a jump: the trim belongs before the object.
    StitchBlock block(0, {Stitch::trim});
    const StitchBlock run = blockFromPoints(line({0, 0}, {20, 0}, 8));
    for (const Stitch& record : run.stitches()) {
        block.append(record);
    }
    const ImportedStitchObject object = imported(block);
    const auto proposal = StitchRecovery::propose(object);
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->object.base().trimBefore, true);
    // The original keeps its leading trim record, although the recovered object now expresses it
    // as a setting.
    EXPECT_EQ(proposal->original, object);
    EXPECT_EQ(proposal->originalStitches, 8);
    // Without it the object's own setting is kept.
    const auto plain = StitchRecovery::propose(imported(blockFromPoints(line({0, 0}, {20, 0}, 8))));
    ASSERT_TRUE(plain);
    // The setting stays empty and does not become false: without a trim record, recovery decides
    // nothing about it.
    EXPECT_EQ(plain->object.base().trimBefore, std::nullopt);
}

} // namespace
