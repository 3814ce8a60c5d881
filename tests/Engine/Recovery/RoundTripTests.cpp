// The main oracle: objects made by our own generators, written to DST, read back and
// imported, are recovered as the same kind with close parameters and a small deviation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Recovery/PathDeviation.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "RecoveryTestSupport.h"
#include "tests/Engine/Generation/StitchPng.h"

using namespace qm;
using namespace qm::test;

namespace {

// Each case builds an object, sews it into one block, passes that block through throughDST and
// gives the single imported object to StitchRecovery::recover. Each proposal that comes back is
// generated again and measured against its own imported stitches, after which the case's compare
// function judges the parameters. The comparers report by returning text, where "" means
// agreement, so the mismatches of several pieces add up to one message. The last test takes a
// longer way: it sends a run and a fill through the design pipeline, so that both lie in one
// colour block.
struct RoundTripCase {
    std::string name;
    std::function<DesignObject()> make;
    // Tie stitches added at both ends of the generated block, as the design pipeline does.
    TiePolicy ties = TiePolicy::manual;
    // Checks the recovered object against the generated one and its stitches; returns a
    // failure text or "".
    std::function<std::string(const DesignObject& source, const DesignObject& recovered, const StitchBlock& generated)>
        compare;
    // The satin generator trims between a centre run and the cover it sews from the other end,
    // and a run is only taken as a satin's underlay when no trim lies between them: the
    // underlay then comes back as a run piece of its own.
    bool underlayAsRun = false;
    // Our fill generator travels around a hole by chains of jumps, which DST reads back as
    // trims; the stroke split refuses both, so such a fill comes back in pieces. Only the
    // limits are checked then (the band detector's holes are tested on its own).
    bool inPieces = false;
};

// GoogleTest prints a failing parameter through this operator; without it the message would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RoundTripCase& c)
{
    return out << c.name;
}

// The path is open, and only its points and the stitch length differ between cases.
DesignObject run(std::vector<FPoint> path, double stitchLength)
{
    RunParameters parameters(stitchLength, 1, false, false, 1.0);
    return RunObject(authored("run"), Polyline{std::move(path), false}, parameters);
}

// Both end angles are included, so the step is the span divided by points - 1 and at least two
// points are needed: one point would divide zero by zero. From 200 to 330 degrees with 40 points
// the step is 130 / 39 = 3.33 degrees, which on a radius of 20 mm gives chords of about 1.16 mm.
std::vector<FPoint> arc(FPoint centre, double radius, double fromDegrees, double toDegrees, int points)
{
    std::vector<FPoint> result;
    for (int i = 0; i < points; ++i) {
        const double a = (fromDegrees + (toDegrees - fromDegrees) * i / (points - 1)) * std::numbers::pi / 180.0;
        result.push_back(FPoint{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return result;
}

// Rails, density and underlay kinds are left to the case. Pull compensation is held at zero, and
// compareSatin looks at neither it nor the rails.
DesignObject satin(Polyline left, Polyline right, double density, std::set<UnderlayKind> underlay)
{
    SatinParameters parameters;
    parameters.density = density;
    parameters.pullCompensation = 0;
    parameters.underlay = Underlay(std::move(underlay), 2.0, 0.3);
    return SatinObject(authored("satin"), SatinRails(std::move(left), std::move(right)), parameters);
}

// Angle, spacing and holes vary by case, and these are what compareFill checks; the stitch length
// stays at 3.0 and there is no underlay whose rows could mix with the cover.
DesignObject fill(Polyline outline, std::vector<Polyline> holes, double angle, double spacing)
{
    FillParameters parameters;
    parameters.angle = angle;
    parameters.spacing = spacing;
    parameters.stitchLength = 3.0;
    parameters.pullCompensation = 0;
    parameters.underlay = Underlay({}, 2.0, 0.3);
    return FillObject(authored("fill"), std::move(outline), std::move(holes), parameters);
}

// The tolerance is inclusive, and a NaN counts as a mismatch because its comparison is false. The
// text ends in "; " so that callers can append further findings: 0.6 against 0.4 with tolerance
// 0.15 gives "density 0.600000 instead of 0.400000; ".
std::string near(const char* what, double got, double want, double tolerance)
{
    if (std::abs(got - want) <= tolerance) {
        return "";
    }
    return std::string(what) + " " + std::to_string(got) + " instead of " + std::to_string(want) + "; ";
}

// Angles of undirected rows: equal modulo 180°.
double angleGap(double a, double b)
{
    // The remainder lies in [0, 180), and the shorter way round is at most 90. For 178 and 1 the
    // difference is 177, so the gap is 3; for -45 and 135 it is 180, which wraps to 0.
    double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// The spacing the generator actually sewed: path vertices closer than the stitch length are
// sewn as they are, so a recovered curve's step is the generated step, not the parameter.
double medianStitchStep(const StitchBlock& block)
{
    std::vector<double> steps;
    const auto& records = block.stitches();
    for (std::size_t i = 1; i < records.size(); ++i) {
        // A step ends at a stitch and starts at a record that moves the needle, so the first
        // stitch after the opening jump is measured too.
        if (records[i].kind == Stitch::Kind::stitch && records[i - 1].movesNeedle()) {
            // Points are in tenths of a millimetre, hence the division by 10 to compare with
            // parameters in millimetres.
            const double step = records[i].point.distance(records[i - 1].point) / 10.0;
            // Repeated points and very short stitches are left out, since they would pull the
            // median down.
            if (step > 0.3) {
                steps.push_back(step);
            }
        }
    }
    std::sort(steps.begin(), steps.end());
    // With an even count this takes the upper of the two middle values, for example the third of
    // four. An empty list must be caught first, because index 0 would not exist.
    return steps.empty() ? 0.0 : steps[steps.size() / 2];
}

std::string compareRun(const DesignObject&, const DesignObject& recovered, const StitchBlock& generated)
{
    const auto* got = recovered.as<RunObject>();
    if (got == nullptr) {
        return "not a run";
    }
    return near("stitch length", got->parameters.stitchLength, medianStitchStep(generated), 0.35);
}

std::string compareSatin(const DesignObject& source, const DesignObject& recovered, const StitchBlock&)
{
    const auto* want = source.as<SatinObject>();
    const auto* got = recovered.as<SatinObject>();
    if (got == nullptr) {
        return "not a satin";
    }
    std::string failure = near("density", got->parameters.density, want->parameters.density, 0.15);
    // A lost underlay is accepted here because it may have come back as a separate run; whether
    // that extra run is allowed is decided by underlayAsRun in the test. An underlay that was not
    // asked for, or one of other kinds, still fails below.
    if (!want->parameters.underlay.kinds.empty() && got->parameters.underlay.kinds.empty()) {
        return failure;
    }
    if (got->parameters.underlay.kinds != want->parameters.underlay.kinds) {
        failure += "underlay differs; ";
    }
    return failure;
}

// The outline itself is not compared here; its fit is covered by the path deviation that the
// parameter test measures for each proposal. Holes are compared by number only.
std::string compareFill(const DesignObject& source, const DesignObject& recovered, const StitchBlock&)
{
    const auto* want = source.as<FillObject>();
    const auto* got = recovered.as<FillObject>();
    if (got == nullptr) {
        return "not a fill";
    }
    std::string failure = near("spacing", got->parameters.spacing, want->parameters.spacing, 0.06);
    if (angleGap(got->parameters.angle, want->parameters.angle) > 2.0) {
        failure += "angle " + std::to_string(got->parameters.angle) + "; ";
    }
    if (got->holes.size() != want->holes.size()) {
        failure += "holes " + std::to_string(got->holes.size()) + "; ";
    }
    return failure;
}

// The names become GoogleTest parameter names, so they must be unique and hold only letters,
// digits and underscores.
std::vector<RoundTripCase> cases()
{
    std::vector<RoundTripCase> list;
    for (double length : {1.8, 2.5, 3.5}) {
        // The factor 10 keeps the decimal in the name without a point: 1.8 becomes straightRun18.
        list.push_back({"straightRun" + std::to_string(static_cast<int>(length * 10)),
                        [length] { return run({{5, 5}, {45, 25}}, length); }, TiePolicy::manual, compareRun});
    }
    list.push_back({"straightRunWithTies", [] { return run({{5, 5}, {45, 5}}, 2.5); }, TiePolicy::automatic,
                    compareRun});
    list.push_back({"curvedRun", [] { return run(arc({30, 30}, 20, 200, 330, 40), 2.0); }, TiePolicy::manual,
                    compareRun});
    list.push_back({"curvedRunWithTies", [] { return run(arc({30, 30}, 20, 200, 330, 40), 2.0); },
                    TiePolicy::automatic, compareRun});
    for (double width : {2.0, 4.0, 7.0}) {
        // The second rail lies `width` above the first and runs the same way, over a length of 40
        // mm.
        list.push_back({"straightSatin" + std::to_string(static_cast<int>(width)),
                        [width] {
                            return satin(Polyline{{{5, 5}, {45, 5}}, false},
                                         Polyline{{{5, 5 + width}, {45, 5 + width}}, false}, 0.4, {});
                        },
                        TiePolicy::manual, compareSatin});
    }
    // Both arcs use the same angles and point count, so the rails match point for point at a
    // constant width of 20 - 16 = 4 mm.
    list.push_back({"curvedSatin",
                    [] {
                        return satin(Polyline{arc({30, 30}, 20, 200, 320, 30), false},
                                     Polyline{arc({30, 30}, 16, 200, 320, 30), false}, 0.45, {});
                    },
                    TiePolicy::manual, compareSatin});
    // The trailing true is underlayAsRun: besides the satin, a run piece may come back.
    list.push_back({"straightSatinCentreRun",
                    [] {
                        return satin(Polyline{{{5, 5}, {45, 5}}, false}, Polyline{{{5, 9}, {45, 9}}, false}, 0.4,
                                     {UnderlayKind::centerRun});
                    },
                    TiePolicy::manual, compareSatin, true});
    list.push_back({"curvedSatinCentreRunWithTies",
                    [] {
                        return satin(Polyline{arc({30, 30}, 20, 200, 320, 30), false},
                                     Polyline{arc({30, 30}, 15, 200, 320, 30), false}, 0.45,
                                     {UnderlayKind::centerRun});
                    },
                    TiePolicy::automatic, compareSatin, true});
    list.push_back({"straightSatinWithTies",
                    [] {
                        return satin(Polyline{{{5, 5}, {45, 5}}, false}, Polyline{{{5, 9}, {45, 9}}, false}, 0.4,
                                     {});
                    },
                    TiePolicy::automatic, compareSatin});
    for (double angle : {0.0, 30.0, 90.0, 135.0}) {
        list.push_back({"fill" + std::to_string(static_cast<int>(angle)),
                        [angle] { return fill(rectangle(5, 5, 35, 25), {}, angle, 0.5); }, TiePolicy::manual,
                        compareFill});
    }
    for (TiePolicy ties : {TiePolicy::automatic, TiePolicy::lockStitch}) {
        // The suffix keeps the two names apart; a duplicate name would be refused when the suite
        // is registered.
        list.push_back({std::string("fillWithTies") + (ties == TiePolicy::automatic ? "" : "Locked"),
                        [] { return fill(rectangle(5, 5, 35, 25), {}, 30.0, 0.5); }, ties, compareFill});
    }
    // The trailing values are underlayAsRun = false and inPieces = true, so compareFill is given
    // but not called for this case.
    list.push_back({"fillWithHole",
                    [] { return fill(rectangle(5, 5, 25, 20), {rectangle(12, 10, 18, 15)}, 0.0, 0.5); },
                    TiePolicy::manual, compareFill, false, true});
    list.push_back({"fillWithHoleAt45",
                    [] { return fill(rectangle(5, 5, 25, 20), {rectangle(12, 10, 18, 15)}, 45.0, 0.6); },
                    TiePolicy::manual, compareFill, false, true});
    return list;
}

StitchBlock generatedWithTies(const DesignObject& object, TiePolicy ties)
{
    StitchBlock block = generateStitches(object, GenerationContext::defaultContext());
    if (ties == TiePolicy::manual) {
        return block;
    }
    // The tie-in works on a plain list of records and the tie-off on a block, so the records are
    // copied out, changed and put into a new block with the same colour index.
    std::vector<Stitch> records = block.stitches();
    insertTieIn(records, ties);
    StitchBlock tied(block.colorIndex, records);
    appendTieOff(tied, ties);
    return tied;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, RecoversTheSameKindWithCloseParameters)
{
    const RoundTripCase& c = GetParam();
    const DesignObject source = c.make();
    const StitchBlock generated = generatedWithTies(source, c.ties);
    const auto importedObjects = throughDST({generated});
    // One colour block went in, so exactly one object must come out; front() below relies on it.
    ASSERT_EQ(importedObjects.size(), 1u);
    const ImportedStitchObject& object = importedObjects.front();

    const auto result = StitchRecovery::recover(object);
    // Drawing comes before the checks, so a case that fails them can still leave its picture.
    if (result) {
        writeRenderIfRequested("roundtrip." + c.name, sideBySide(object, *result));
    }
    // A fill with a hole may yield no recovery at all, which is no failure; this must stand before
    // the assertion that demands a result.
    if (c.inPieces && !result) {
        return;
    }
    ASSERT_TRUE(result.has_value()) << "nothing recovered";
    std::string failures;
    int sameKind = 0;
    for (const auto& piece : result->pieces) {
        const auto* proposal = piece.proposal();
        // A piece without a proposal has nothing to regenerate or compare.
        if (proposal == nullptr) {
            continue;
        }
        // Every recovered piece sews close to its imported stitches.
        const StitchBlock regenerated = generateStitches(proposal->object, GenerationContext::defaultContext());
        // The reference is the piece's own part of the import. Measured against the whole block,
        // an underlay run would be charged with the cover it does not sew.
        const auto deviation = recovery::pathDeviation(regenerated, proposal->original.block, false);
        ASSERT_TRUE(deviation.has_value());
        EXPECT_LE(deviation->first, 0.4) << c.name;
        // The deviation stored by recovery is optional, so it is checked only where present, in
        // addition to the one measured here.
        if (proposal->verifiedDeviationMM) {
            EXPECT_LE(*proposal->verifiedDeviationMM, 0.4);
        }
        if (c.inPieces) {
            continue;
        }
        if (proposal->object.kind() != source.kind()) {
            if (!(c.underlayAsRun && proposal->object.kind() == DesignObjectKind::run)) {
                failures += "extra " + std::string(rawValue(proposal->object.kind())) + " piece; ";
            }
            continue;
        }
        ++sameKind;
        failures += c.compare(source, proposal->object, generated);
    }
    // Exactly one piece of the source's kind is required, so an object split into two good halves
    // fails even though each half passes its comparison.
    if (!c.inPieces) {
        EXPECT_EQ(sameKind, 1) << result->summary();
    }
    EXPECT_EQ(failures, "") << result->summary();
}

// cases() runs when the tests are registered; the objects themselves are made later, in the test
// body, through `make`.
INSTANTIATE_TEST_SUITE_P(Generated, RoundTrip, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A run and a fill of one colour sewn in one block, as the design pipeline joins them, with
// ties: the fill comes back as one fill and the run as a run.
TEST(RoundTripBlock, FillSharingItsColourBlockWithARun)
{
    for (TiePolicy ties : {TiePolicy::manual, TiePolicy::automatic}) {
        Design design;
        design.colors = {ColorStop{RGB(30, 60, 160), std::nullopt, std::nullopt}};
        design.metadata.tiePolicy = ties;
        // Both objects have colour 0 and so share one block; the run at y = 40 lies 15 mm beyond
        // the fill's edge at y = 25.
        design.objects.push_back(run({{5, 40}, {45, 40}}, 2.5));
        design.objects.push_back(fill(rectangle(5, 5, 35, 25), {}, 30.0, 0.5));
        // Ties come from the design's metadata here, not from generatedWithTies.
        const auto sequence = generateDetailedSequence(design, GenerationContext{}).sequence;
        ASSERT_EQ(sequence.blocks.size(), 1u);
        const auto imported = throughDST({sequence.blocks[0]});
        ASSERT_EQ(imported.size(), 1u);
        const auto result = StitchRecovery::recover(imported[0]);
        ASSERT_TRUE(result.has_value()) << rawValue(ties);
        writeRenderIfRequested(std::string("roundtrip.sharedBlock.") + std::string(rawValue(ties)),
                               sideBySide(imported[0], *result));
        int fills = 0, runs = 0;
        for (const auto& piece : result->pieces)
            if (const auto* proposal = piece.proposal()) {
                if (proposal->object.kind() == DesignObjectKind::fill) {
                    ++fills;
                    // compareFill ignores the generated block, so an empty one is enough.
                    EXPECT_EQ(compareFill(design.objects[1], proposal->object, {}), "") << rawValue(ties);
                }
                runs += proposal->object.kind() == DesignObjectKind::run;
            }
        // Only proposals are counted, so pieces left as plain stitches do not disturb these
        // totals.
        EXPECT_EQ(fills, 1) << rawValue(ties) << ": " << result->summary();
        EXPECT_EQ(runs, 1) << rawValue(ties) << ": " << result->summary();
    }
}

} // namespace
