/*
 * Checks how an imported stitch block is turned back into editable runs, satins and fills.
 * hardPieces cuts the block at jumps, trims and ends, strippingEndTies takes lock stitches off a
 * piece, stretches separates satin from the rest, and attachingCentreRunUnderlays joins a run to
 * the satin sewn over it. StitchRecovery::recover is tested as a whole: naming, trims, merging of
 * what stays unrecovered, and refusals. The last tests stop a recovery part way and measure how
 * much work it does between two looks for a stop. Points given as FPoint are in millimetres,
 * records in tenths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Recovery/BlockSegmentation.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "RecoveryTestSupport.h"

using namespace qm;
using namespace qm::recovery;
using namespace qm::test;

namespace {

Stitch S(int x, int y)
{
    return Stitch::stitchTo(Point(x, y));
}
Stitch J(int x, int y)
{
    return Stitch::jumpTo(Point(x, y));
}

// Converts millimetres to records. With jumpFirst the first point becomes a landing, so n points
// give n - 1 stitches, which the expected counts below rely on.
void appendPoints(std::vector<Stitch>& records, const std::vector<FPoint>& points, bool jumpFirst)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        records.emplace_back(i == 0 && jumpFirst ? Stitch::Kind::jump : Stitch::Kind::stitch, points[i].quantized());
    }
}

// A satin stroke across y = y0 … y0 + width, advancing along x from x0.
std::vector<FPoint> zigzag(double x0, double y0, int points, double width, double advance)
{
    std::vector<FPoint> result;
    for (int i = 0; i < points; ++i) {
        result.push_back({x0 + i * advance, i % 2 == 0 ? y0 : y0 + width});
    }
    return result;
}

// ---- end ties

TEST(RecoveryEndTies, Patterns)
{
    // A, B, A', C, D, …: B within 1.5 mm, A' within 0.15 mm of A.
    const std::vector<FPoint> tied{{0, 0}, {1, 0}, {0.1, 0}, {3, 0}, {5, 0}, {7, 0}};
    const TieStrip strip = strippingEndTies(tied);
    EXPECT_TRUE(strip.leading);
    EXPECT_FALSE(strip.trailing);
    // lead counts the points taken off the front. Here B and A' go, while A stays as the start of
    // the piece.
    EXPECT_EQ(strip.lead, 2u);
    EXPECT_EQ(strip.points, (std::vector<FPoint>{{0, 0}, {3, 0}, {5, 0}, {7, 0}}));

    // With 4 points only near-duplicates go.
    const TieStrip four = strippingEndTies({{0, 0}, {1, 0}, {0.1, 0}, {3, 0}});
    // The first three points are the same back-and-forth as above, but a piece this short would
    // lose too much of itself.
    EXPECT_FALSE(four.leading);
    EXPECT_EQ(four.points.size(), 4u);

    const TieStrip duplicate = strippingEndTies({{0, 0}, {0.04, 0}, {2, 0}, {4, 0}});
    EXPECT_TRUE(duplicate.leading);
    // The second point is 0.04 mm from the first, so it alone is dropped and the first is kept.
    EXPECT_EQ(duplicate.lead, 1u);
    EXPECT_EQ(duplicate.points, (std::vector<FPoint>{{0, 0}, {2, 0}, {4, 0}}));

    // Trailing back-and-forth and duplicate.
    const TieStrip trailing = strippingEndTies({{0, 0}, {2, 0}, {4, 0}, {6, 0}, {5, 0}, {6.1, 0}, {6.1, 0.01}});
    EXPECT_FALSE(trailing.leading);
    EXPECT_TRUE(trailing.trailing);
    EXPECT_EQ(trailing.points, (std::vector<FPoint>{{0, 0}, {2, 0}, {4, 0}, {6, 0}}));

    // Two points are left alone even when they are equal.
    EXPECT_FALSE(strippingEndTies({{0, 0}, {0, 0}}).leading);
    // Removal leaving fewer than 3 points returns at once.
    const TieStrip shortPiece = strippingEndTies({{0, 0}, {0.01, 0}, {5, 0}});
    EXPECT_TRUE(shortPiece.leading);
    EXPECT_EQ(shortPiece.points.size(), 2u);
}

// ---- hard pieces and stretches

TEST(RecoveryHardPieces, TrimsBelongToTheNextPiece)
{
    // Each jump opens a new piece at its landing point, so the first jump leaves a piece of one
    // point. The trim flag goes to that piece and not on to the next.
    const auto pieces = hardPieces(StitchBlock(0, {Stitch::trim, J(10, 0), J(20, 0), S(30, 0), S(40, 0)}));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (HardPiece{{{1, 0}}, true, false}));
    EXPECT_EQ(pieces[1], (HardPiece{{{2, 0}, {3, 0}, {4, 0}}, false, false}));

    // An end record cuts the block too. The piece after it begins with a stitch instead of a jump,
    // which firstSewn records, and an end does not count as a trim.
    const auto ended = hardPieces(StitchBlock(0, {S(0, 0), S(10, 0), Stitch::end, S(20, 0), S(30, 0)}));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_TRUE(ended[1].firstSewn);
    EXPECT_FALSE(ended[1].trimBefore);
}

TEST(RecoveryStretches, EightReversalsMakeASatinCandidate)
{
    // 10 points of zigzag: interior points 1 … 8 are reversals.
    std::vector<FPoint> points = line({-10, 0}, {0, 0}, 5);
    const auto zig = zigzag(0.5, 0, 10, 3, 0.5);
    points.insert(points.end(), zig.begin(), zig.end());
    const auto eight = stretches(points);
    ASSERT_EQ(eight.size(), 2u);
    EXPECT_FALSE(eight[0].isSatin);
    EXPECT_TRUE(eight[1].isSatin);
    // The satin's records begin one point before its first point, and the straight stretch ends on
    // that same point. The two stretches share it, so the thread between them is not lost.
    EXPECT_EQ(eight[1].recordsFirst, eight[1].first - 1);
    EXPECT_EQ(eight[0].last, eight[1].recordsFirst);

    // Without the last point one reversal fewer remains. Seven are not enough, and the whole piece
    // stays a single plain stretch.
    points.pop_back();
    const auto seven = stretches(points);
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_FALSE(seven[0].isSatin);
}

TEST(RecoveryFillRows, LegsOfASerpentine)
{
    std::vector<FPoint> points;
    for (int r = 0; r < 5; ++r) {
        auto row = line({0, r * 0.5}, {10, r * 0.5}, 4);
        // Odd rows run back, so each row starts beside the end of the one before, as in a sewn
        // fill.
        if (r % 2 == 1) {
            std::reverse(row.begin(), row.end());
        }
        points.insert(points.end(), row.begin(), row.end());
    }
    const auto rows = fillRows(points);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 5u);
    // A straight line has no legs to tell apart, so there are no rows.
    EXPECT_FALSE(fillRows(line({0, 0}, {10, 0}, 6)));
}

// ---- recover

TEST(RecoveryBlock, WholeObjectProposal)
{
    const ImportedStitchObject object = imported(blockFromPoints(line({0, 0}, {20, 0}, 8)));
    const auto result = StitchRecovery::recover(object);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pieces.size(), 1u);
    // When the whole object fits one shape, recover hands on what propose gives instead of cutting
    // the block up.
    EXPECT_EQ(*result->pieces[0].proposal(), *StitchRecovery::propose(object));
    EXPECT_EQ(result->summary(), "1 of 1 pieces recovered: run");
    EXPECT_EQ(result->recoveredCount(), 1);
}

// Refusal means no result at all, not a result with zero recovered pieces: a locked object, a
// colour change inside the block, too many records, or nothing sewn.
TEST(RecoveryBlock, Refusals)
{
    ImportedStitchObject locked = imported(blockFromPoints(line({0, 0}, {20, 0}, 8)));
    locked.base.locked = true;
    EXPECT_FALSE(StitchRecovery::recover(locked));

    std::vector<Stitch> records;
    appendPoints(records, line({0, 0}, {20, 0}, 8), true);
    records.push_back(Stitch::colorChange);
    appendPoints(records, line({0, 5}, {20, 5}, 8), true);
    EXPECT_FALSE(StitchRecovery::recover(imported(StitchBlock(0, records))));

    // One jump and 200,000 stitches make 200,001 records.
    StitchBlock large(0);
    large.append(J(0, 0));
    for (int i = 1; i <= 200'000; ++i) {
        large.append(S(i % 2 == 0 ? 0 : 100, i % 1000));
    }
    EXPECT_FALSE(StitchRecovery::recover(imported(large)));

    // Jumps and a trim without a stitch leave nothing to recover, as does an empty block.
    EXPECT_FALSE(StitchRecovery::recover(imported(StitchBlock(0, {J(0, 0), Stitch::trim, J(10, 10)}))));
    EXPECT_FALSE(StitchRecovery::recover(imported(StitchBlock(0))));
}

// A run, a trim, then a satin column: no whole-object proposal, two recovered pieces.
ImportedStitchObject runTrimSatin(const std::string& name)
{
    std::vector<Stitch> records;
    appendPoints(records, line({0, 0}, {20, 0}, 8), true);
    records.push_back(Stitch::trim);
    appendPoints(records, zigzag(0, 10, 41, 3, 0.25), true);
    return imported(StitchBlock(0, records), name);
}

TEST(RecoveryBlock, PiecesAreNamedAndCarryTheirTrims)
{
    const ImportedStitchObject object = runTrimSatin("Border");
    const auto result = StitchRecovery::recover(object);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary(), "2 of 2 pieces recovered: run, satin");
    const auto objects = result->objects();
    // The first piece takes over the id and name of the imported object. Later pieces get an id of
    // their own and a number after the name.
    EXPECT_EQ(objects[0].id(), object.base.id);
    EXPECT_EQ(objects[0].base().name, "Border");
    EXPECT_NE(objects[1].id(), object.base.id);
    EXPECT_EQ(objects[1].base().name, "Border \u00b7 2");
    EXPECT_EQ(objects[1].base().trimBefore, true);
    // The imported object had no trim setting, so the first piece leaves it unset rather than
    // false. The second is true because of the trim record in front of it.
    EXPECT_EQ(objects[0].base().trimBefore, std::nullopt);
    for (const auto& object : objects) {
        EXPECT_EQ(object.base().provenance, Provenance::recoveredFromStitches);
    }
    // The trimmed satin's stitch object holds its own records; nothing is lost.
    const auto* satin = result->pieces[1].proposal();
    ASSERT_NE(satin, nullptr);
    // The trim itself is not among these records; it lives on as trimBefore, which the next check
    // looks at.
    EXPECT_EQ(satin->original.block.stitchCount(), 40);
    EXPECT_EQ(satin->original.base.trimBefore, true);
}

TEST(RecoveryBlock, KeepsTheUsersTrimBeforeTheFirstPiece)
{
    ImportedStitchObject object = runTrimSatin("Leaf");
    // This setting belongs to the object, not to a record in its block, so cutting the block
    // cannot find it. It has to be carried over to both the recovered object and the stitches kept
    // beside it.
    object.base.trimBefore = true;
    const auto result = StitchRecovery::recover(object);
    ASSERT_TRUE(result);
    ASSERT_GE(result->pieces.size(), 2u);
    EXPECT_EQ(result->objects()[0].base().trimBefore, true);
    EXPECT_EQ(result->pieces[0].proposal()->original.base.trimBefore, true);

    // The whole-object proposal keeps it too.
    ImportedStitchObject whole = imported(blockFromPoints(line({0, 0}, {20, 0}, 8)));
    whole.base.trimBefore = true;
    EXPECT_EQ(StitchRecovery::recover(whole)->objects()[0].base().trimBefore, true);
}

TEST(RecoveryBlock, UnrecoveredNeighboursMerge)
{
    // Trim, jump to A, jump to B, then a straight run: A stays behind as a piece with the trim.
    std::vector<Stitch> records{Stitch::trim, J(-50, -50), J(0, 0)};
    appendPoints(records, line({2.5, 0}, {20, 0}, 7), false);
    const auto result = StitchRecovery::recover(imported(StitchBlock(0, records), "Stem"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pieces.size(), 2u);
    // Each piece holds either a proposal or plain stitches. The accessor for the other kind
    // returns null, so the tests check the pointer before using it.
    const auto* left = result->pieces[0].stitches();
    ASSERT_NE(left, nullptr);
    // The trim has moved out of the records into trimBefore, and the second jump went to the run,
    // whose first point it is.
    EXPECT_EQ(left->block.stitches(), (std::vector<Stitch>{J(-50, -50)}));
    EXPECT_EQ(left->base.trimBefore, true);
    EXPECT_EQ(result->summary(), "1 of 2 pieces recovered: stitches, run");

    // Noise, trim, noise, trim, run: the two noise pieces become one with a trim between them.
    std::vector<Stitch> noisy;
    appendPoints(noisy, {{0, 0}, {3, 7}, {1, 2}, {6, 1}, {2, 5}}, true);
    noisy.push_back(Stitch::trim);
    appendPoints(noisy, {{10, 0}, {13, 7}, {11, 2}, {16, 1}, {12, 5}}, true);
    noisy.push_back(Stitch::trim);
    appendPoints(noisy, line({0, 20}, {20, 20}, 8), true);
    const auto merged = StitchRecovery::recover(imported(StitchBlock(0, noisy)));
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->pieces.size(), 2u);
    const auto* stitches = merged->pieces[0].stitches();
    ASSERT_NE(stitches, nullptr);
    // Each noise piece is a landing and four stitches, together eight. The trim between them stays
    // as a record inside the merged block, while the trim before the run becomes the run's own
    // flag.
    EXPECT_EQ(stitches->block.trimCount(), 1);
    EXPECT_EQ(stitches->block.stitchCount(), 8);
    EXPECT_EQ(merged->pieces[1].proposal()->object.base().trimBefore, true);
}

TEST(RecoveryBlock, NamesCountEveryPiece)
{
    std::vector<Stitch> records;
    appendPoints(records, line({0, 0}, {20, 0}, 8), true);
    records.push_back(Stitch::trim);
    appendPoints(records, {{10, 0}, {13, 7}, {11, 2}, {16, 1}, {12, 5}}, true);
    records.push_back(Stitch::trim);
    appendPoints(records, line({0, 20}, {20, 20}, 8), true);
    const auto result = StitchRecovery::recover(imported(StitchBlock(0, records), "Border"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pieces.size(), 3u);
    // The middle piece stays as stitches but still uses up number 2, so the second run is number
    // 3.
    EXPECT_EQ(result->objects()[2].base().name, "Border \u00b7 3");
    EXPECT_EQ(result->recoveredCount(), 2);
    EXPECT_EQ(result->summary(), "2 of 3 pieces recovered: run, stitches, run");
}

// ---- ties and centre-run underlay

TEST(RecoveryBlock, RunTiesBecomeTieInAndTieOff)
{
    std::vector<FPoint> points{{0, 0}, {1, 0}, {0.1, 0}};
    // Ten points from 2 to 20 in steps of 2. With three points before and two after, the piece has
    // 15.
    const auto body = line({2, 0}, {20, 0}, 9);
    points.insert(points.end(), body.begin(), body.end());
    points.push_back({19, 0});
    // 20, 19, 19.95 is the tie at the end: 19 is within 1.5 mm of 20, and 19.95 within 0.15 mm.
    points.push_back({19.95, 0});
    // Whole-object proposal fails (back-and-forth), the piece is recovered without its ties.
    const auto result = StitchRecovery::recover(imported(blockFromPoints(points)));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pieces.size(), 1u);
    const auto* proposal = result->pieces[0].proposal();
    ASSERT_NE(proposal, nullptr);
    const auto* run = proposal->object.as<RunObject>();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->parameters.tieIn);
    EXPECT_TRUE(run->parameters.tieOff);
    const std::string sentence = " The tie stitches at its ends are kept as the run's tie-in and tie-off.";
    // The sentence about ties is added at the end of the reason, so just the tail of the text is
    // compared.
    EXPECT_EQ(proposal->reason.substr(proposal->reason.size() - sentence.size()), sentence);
    // The ties are missing from the run's path but not from the stitches kept with it: 15 points,
    // the first a landing, make 14.
    EXPECT_EQ(proposal->original.block.stitchCount(), static_cast<std::int64_t>(points.size()) - 1);
}

TEST(RecoveryBlock, SatinTiesAreReported)
{
    const auto body = zigzag(0, 0, 40, 3, 0.25);
    // The tie goes between the first and second points of the zigzag, so removing two points gives
    // back the plain column.
    std::vector<FPoint> points{body[0], {1, 0}, {0.1, 0}};
    points.insert(points.end(), body.begin() + 1, body.end());
    const auto result = StitchRecovery::recover(imported(blockFromPoints(points)));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pieces.size(), 1u);
    const auto* proposal = result->pieces[0].proposal();
    ASSERT_NE(proposal, nullptr);
    EXPECT_EQ(proposal->object.kind(), DesignObjectKind::satin);
    // A satin does not take the ties over as a run does. The reason has to tell the user how to
    // lock it again.
    EXPECT_NE(proposal->reason.find("turn on automatic ties in the Sequence panel to lock it."), std::string::npos);
}

// Builds a Unit by hand, so that attaching can be tested without depending on how runs and satins
// are detected.
Unit runUnit(std::vector<FPoint> points, bool trimBefore = false)
{
    RunObject run(ObjectBase(), Polyline{points, false}, RunParameters());
    return Unit{records(points, false), trimBefore, DesignObject(run), std::nullopt, std::nullopt, points};
}

// The rails lie at y = 0 and y = 4 from x = 0 to 20, the area a run must lie in to count as
// underlay. The three points are just a token zigzag; their number shows up in the merged counts.
Unit satinUnit(bool trimBefore, std::set<UnderlayKind> underlay = {})
{
    SatinParameters parameters;
    parameters.underlay.kinds = std::move(underlay);
    SatinObject satin(ObjectBase(), SatinRails(Polyline{{{0, 0}, {20, 0}}, false}, Polyline{{{0, 4}, {20, 4}}, false}),
                      parameters);
    const std::vector<FPoint> points{{0, 0}, {0.5, 4}, {1, 0}};
    return Unit{records(points, false), trimBefore, DesignObject(satin), std::nullopt, std::nullopt, points};
}

TEST(RecoveryCentreRun, AttachesARunInsideTheSatin)
{
    // A run along y = 2 is midway between the rails. The run must come first and the satin
    // directly after it.
    const auto merged = attachingCentreRunUnderlays({runUnit(line({0, 2}, {20, 2}, 8), true), satinUnit(false)});
    ASSERT_EQ(merged.size(), 1u);
    const auto* satin = merged[0].object->as<SatinObject>();
    ASSERT_NE(satin, nullptr);
    EXPECT_EQ(satin->parameters.underlay.kinds, (std::set<UnderlayKind>{UnderlayKind::centerRun}));
    // The run was the first to be sewn, so its trim becomes the trim of the merged unit, though
    // the satin had none.
    EXPECT_TRUE(merged[0].trimBefore);
    // The nine records of the run and the three of the satin are joined, so the merged unit still
    // accounts for everything sewn.
    EXPECT_EQ(merged[0].records.size(), 9u + 3u);
    EXPECT_EQ(merged[0].points.size(), 9u + 3u);
    EXPECT_EQ(*merged[0].reason, "Alternating needle positions form a satin column; the run sewn inside it first is "
                                 "recovered as its centre-run underlay. Compensation is not inferred.");

    // At most 0.3 mm outside still attaches; 0.31 mm does not (0.3 below y = 0 is -0.3 exactly).
    EXPECT_EQ(attachingCentreRunUnderlays({runUnit({{1, -0.3}, {19, 2}}), satinUnit(false)}).size(), 1u);
    EXPECT_EQ(attachingCentreRunUnderlays({runUnit({{1, -0.31}, {19, 2}}), satinUnit(false)}).size(), 2u);
    // A trim between them, or an underlay already set, keeps them apart.
    EXPECT_EQ(attachingCentreRunUnderlays({runUnit(line({0, 2}, {20, 2}, 8)), satinUnit(true)}).size(), 2u);
    EXPECT_EQ(attachingCentreRunUnderlays(
                  {runUnit(line({0, 2}, {20, 2}, 8)), satinUnit(false, {UnderlayKind::zigzag})})
                  .size(),
              2u);
}

// A point 0.25 mm outside the square passes and one 0.5 mm outside does not. The point at x =
// -0.25 lies next to the edge from the last corner back to the first, which the list does not
// spell out.
TEST(RecoveryCentreRun, InsideOrNear)
{
    const std::vector<FPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(isInsideOrNear({5, 5}, square));
    EXPECT_TRUE(isInsideOrNear({10.25, 5}, square));
    EXPECT_FALSE(isInsideOrNear({10.5, 5}, square));
    // The closing edge counts.
    EXPECT_TRUE(isInsideOrNear({-0.25, 5}, square));
}

TEST(RecoveryBlock, RunThenSatinInOnePieceBecomesOneSatinWithUnderlay)
{
    // A centre run along the column, then the zigzag back over it, sewn without a jump.
    std::vector<FPoint> points = line({0.25, 4.5}, {10, 4.5}, 5);
    // The zigzag goes back from x = 10 to 0.25 between y = 3 and y = 6, so the run at 4.5 is
    // exactly its middle.
    for (int i = 0; i < 40; ++i) {
        points.push_back({10 - i * 0.25, i % 2 == 0 ? 3.0 : 6.0});
    }
    const auto result = StitchRecovery::recover(imported(blockFromPoints(points)));
    ASSERT_TRUE(result);
    // The run and the satin are counted as one piece, since the run is taken into the satin before
    // the pieces are summed up.
    EXPECT_EQ(result->summary(), "1 of 1 pieces recovered: satin");
    const auto objects = result->objects();
    const auto* satin = objects[0].as<SatinObject>();
    ASSERT_NE(satin, nullptr);
    EXPECT_EQ(satin->parameters.underlay.kinds, (std::set<UnderlayKind>{UnderlayKind::centerRun}));
    // 6 + 40 = 46 points, the first a landing, make 45 stitches, the underlay included.
    EXPECT_EQ(result->pieces[0].proposal()->original.block.stitchCount(),
              static_cast<std::int64_t>(points.size()) - 1);
}

} // namespace

namespace {

// Stopped at whatever point the other thread gets to it: the recovery is either whole or
// nothing, never a partial one that reads like a result.
TEST(RecoveryBlock, StoppedPartWayGivesNothingNotAPartialResult)
{
    std::vector<Stitch> records;
    // Six runs and six satins separated by trims give recovery many places at which a stop can
    // reach it.
    for (int i = 0; i < 6; ++i) {
        appendPoints(records, line({0, 30.0 * i}, {20, 30.0 * i}, 8), true);
        records.push_back(Stitch::trim);
        appendPoints(records, zigzag(0, 30.0 * i + 10, 41, 3, 0.25), true);
        records.push_back(Stitch::trim);
    }
    const ImportedStitchObject object = imported(StitchBlock(0, records), "Rows");
    // Recovered once without a stop, as the measure for the rounds below.
    const auto whole = StitchRecovery::recover(object);
    ASSERT_TRUE(whole);
    const std::string complete = whole->summary();
    for (int round = 0; round < 24; ++round) {
        // A stop request cannot be taken back, so each round needs a source of its own.
        std::stop_source source;
        std::atomic<bool> started = false;
        std::thread stopper([&] {
            // Waits until the recovery thread has its scope in place, so that the delay is counted
            // from the start of the work.
            while (!started) {
            }
            // A different amount of work before the stop in every round.
            volatile int spin = 0;
            for (int i = 0; i < round * 20000; ++i)
                spin = spin + 1;
            source.request_stop();
        });
        std::optional<StitchRecovery::BlockRecovery> result;
        {
            CancellationScope scope(source.get_token());
            started = true;
            result = StitchRecovery::recover(object);
        }
        // The thread uses source and started by reference, so it must finish before they go out of
        // scope.
        stopper.join();
        // Timing decides whether a round ends with a result, so both outcomes are accepted. What
        // must not happen is a summary that differs from the complete one.
        if (result) {
            EXPECT_EQ(result->summary(), complete) << round;
        }
    }
}

TEST(RecoveryBlock, CancelledRecoveryProposesNothing)
{
    std::stop_source source;
    source.request_stop();
    CancellationScope scope(source.get_token());
    std::optional<StitchRecovery::BlockRecovery> result;
    // Cancelling is an ordinary outcome for callers of recover: it gives an empty optional and
    // lets no exception out.
    EXPECT_NO_THROW(result = StitchRecovery::recover(runTrimSatin("Late")));
    EXPECT_FALSE(result.has_value());
}

// Generated fills, satins and runs of one colour joined by trims, read back from DST.
ImportedStitchObject generatedObjects()
{
    StitchBlock block(0);
    for (int index = 0; index < 12; ++index) {
        const double x = (index % 3) * 70.0;
        const double y = (index / 3) * 60.0;
        std::optional<DesignObject> object;
        if (index % 3 == 0) {
            FillParameters parameters;
            // Multiplied first, then reduced: the fills at index 0, 3, 6 and 9 get 0°, 111°, 42°
            // and 153°, so no two have the same row direction.
            parameters.angle = index * 37 % 180;
            parameters.underlay = Underlay({}, 2.0, 0.3);
            object = DesignObject(FillObject(authored(), rectangle(x, y, x + 60, y + 50), {}, parameters));
        } else if (index % 3 == 1) {
            object = DesignObject(SatinObject(authored(),
                                              SatinRails(Polyline{{{x, y}, {x + 30, y + 10}}, false},
                                                         Polyline{{{x, y + 4}, {x + 30, y + 14}}, false}),
                                              SatinParameters()));
        } else {
            object = DesignObject(RunObject(authored(), Polyline{{{x, y}, {x + 15, y + 20}, {x + 30, y}}, false},
                                            RunParameters(2.5, 1, false, false, 1.0)));
        }
        // Trims go between objects, so the block neither starts nor ends with one added here.
        if (!block.isEmpty())
            block.append(Stitch::trim);
        const StitchBlock part = generateStitches(*object, GenerationContext::defaultContext());
        for (const Stitch& record : part.stitches())
            block.append(record);
    }
    return throughDST({block}).front();
}

// The most records sewn one after another without a trim: a generated fill is one stroke.
std::int64_t longestStroke(const StitchBlock& block)
{
    std::int64_t longest = 0, current = 0;
    for (const Stitch& record : block.stitches()) {
        // Any record that is not a stitch sets the count back to zero, jumps and colour changes as
        // well as trims.
        current = record.kind == Stitch::Kind::stitch ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

TEST(RecoveryBlock, LooksForAStopWithinBoundedWork)
{
    // The work done between two looks for a stop, counted in stitch records examined or
    // generated (no clock), bounds how long a stop goes unnoticed: here never more than one
    // pass over the block (a detector over one long stroke), and at most 4,096 records where
    // the block falls into small pieces. Before, the whole block was cut into pieces and into
    // strokes without a look, and every detector of a chain still ran after a stop. Generated
    // fills sew their rows and travel as one stroke: there the bound is one stroke examined
    // and the records generated from it.
    const ImportedStitchObject generated = generatedObjects();
    // mostWork is the bound for each block. For the generated objects it is twice the longest
    // stroke, one part for examining it and one for generating from it, but never below 4,096.
    const struct {
        const char* name;
        ImportedStitchObject object;
        std::int64_t mostWork;
    } cases[] = {
        {"jump-heavy block", imported(jumpHeavyBlock(30'000, 3), "Jumps"), 4096},
        {"generated objects", generated, std::max<std::int64_t>(4096, 2 * longestStroke(generated.block))},
        {"one long curve", imported(blockFromPoints([] {
                                        std::vector<FPoint> points;
                                        for (int i = 0; i < 24'000; ++i)
                                            points.push_back({50 + 40 * std::cos(i * 0.013) + i * 0.001,
                                                              50 + 40 * std::sin(i * 0.011)});
                                        return points;
                                    }()),
                                    "Curve"),
         24'000},
    };
    for (const auto& c : cases) {
        // A block smaller than the bound would pass without proving anything, so each has to be
        // well above 4,096 records.
        ASSERT_GE(c.object.block.stitches().size(), 10'000u) << c.name;
        // Must exist before recover starts, since it counts the looks for a stop and the work
        // between them while recovery runs.
        CancellationProbe probe;
        const auto result = StitchRecovery::recover(c.object);
        // Shows that recovery looked for a stop at all, without which the bound below would mean
        // little.
        EXPECT_GT(probe.checks(), 0) << c.name;
        EXPECT_LE(probe.largestWorkBetweenChecks(), c.mostWork) << c.name;
        std::cout << "[ recovery ] " << c.name << ": " << c.object.block.stitches().size() << " records, "
                  << probe.checks() << " looks for a stop, at most " << probe.largestWorkBetweenChecks()
                  << " records of work between two\n";
    }
}

} // namespace
