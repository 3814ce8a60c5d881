/*
 * Checks addingSplitPath, which copies a run's path into a satin's list of split paths so that the
 * cover stitches get penetrations where the seam crosses them. The first tests compare the whole
 * returned satin with a hand-built expectation and then generate stitches from it. The later ones
 * cover the refusals, which arrive as three different error types: generation, curve flattening
 * and locked objects. The last test follows how the provenance of both sources decides that of the
 * result. The inputs come from the small builders below, which give each object a fresh random id,
 * so expected objects are copied from the input and never built twice.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/SatinSplitPaths.h"
#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;

namespace {

// Expected when a seam is well formed but leaves the generated penetrations as they were.
const std::string kUnchangedMessage =
    "The run does not change the satin penetrations. Draw an open path through the column and try again.";

// A straight column along x from 0 to 10, 4 mm wide (left rail at y = 0), with 1 mm row
// spacing, no pull compensation and no underlay.
SatinObject column()
{
    SatinObject satin;
    satin.base.id = Uuid::random();
    satin.base.name = "Column";
    satin.base.colorIndex = 3;
    satin.rails = SatinRails(Polyline{{{0, 0}, {10, 0}}, false}, Polyline{{{0, 4}, {10, 4}}, false});
    satin.parameters = SatinParameters(1.0, 0.0, Underlay({}, 2.0, 0.3), CornerStyle::miter, 10.0);
    return satin;
}

// Fills the polyline path and leaves the curve unset; the curved tests do the opposite.
RunObject run(std::vector<FPoint> points, bool closed = false)
{
    RunObject r;
    r.base.id = Uuid::random();
    r.base.name = "Seam";
    r.path = Polyline{std::move(points), closed};
    return r;
}

// A run along the middle of the column, crossing every cover stitch.
RunObject middleRun()
{
    // Overshoots the column by 1 mm at both ends, so the first and last rows are crossed too.
    return run({{-1, 2}, {11, 2}});
}

template <class F>
std::string failureText(F&& body)
{
    return generationtest::failureText(std::forward<F>(body), "(no failure)");
}

StitchBlock generated(const SatinObject& satin)
{
    return generateStitches(DesignObject(satin), GenerationContext::defaultContext());
}

} // namespace

TEST(SatinSplitPaths, AppendsTheRunAsAnAuthoredSeam)
{
    SatinObject satin = column();
    // Both optionals are filled beforehand, so that the result has to append to them instead of
    // replacing them. The expected value below also dereferences them, which needs them to be set.
    satin.parameters.splitPaths = std::vector<Polyline>{Polyline{{{2.2, -1}, {2.2, 5}}, false}};
    satin.base.decisionTrail = std::vector<DigitizingDecision>{{"Earlier", "Kept"}};
    const RunObject seam = middleRun();

    const SatinObject result = addingSplitPath(satin, seam);

    // Starting from a copy means that id, name, colour, rails and underlay must all come through
    // unchanged.
    SatinObject expected = satin;
    expected.parameters.splitPaths->push_back(seam.path);
    expected.base.decisionTrail->push_back(DigitizingDecision(
        "Authored split path", "Seam copied from the source geometry of \u2018Seam\u2019. Cover penetrations follow "
                               "segment intersections; underlay and rails are unchanged."));
    EXPECT_EQ(result, expected);

    // Each of the 20 cover stitches now has a penetration on the middle line.
    const StitchBlock before = generated(satin);
    const StitchBlock after = generated(result);
    EXPECT_EQ(after.stitches().size(), before.stitches().size() + 20);
    // Stitch points are in tenths of a millimetre: y = 20 is the seam's height of 2 mm.
    EXPECT_EQ(after.stitches()[1].point, (Point{3, 20}));
}

TEST(SatinSplitPaths, FlattensACurvedRun)
{
    // A gentle arc across the column.
    RunObject curved;
    curved.base.name = "Arc";
    // At its middle the arc reaches y = (1 + 3*3 + 3*3 + 1) / 8 = 2.5 mm, so it stays between the
    // rails at 0 and 4.
    curved.curve = BezierPath(Uuid::random(),
                              {CubicBezierSegment(Uuid::random(), {-1, 1}, {3, 3}, {7, 3}, {11, 1})}, false);

    const SatinObject result = addingSplitPath(column(), curved);
    ASSERT_TRUE(result.parameters.splitPaths.has_value());
    ASSERT_EQ(result.parameters.splitPaths->size(), 1u);
    const Polyline& seam = result.parameters.splitPaths->front();
    // Points are compared exactly, so a change to the flattening arguments in addingSplitPath has
    // to be repeated here.
    EXPECT_EQ(seam, curved.curve->flattened(0.01, 20, 512));
    EXPECT_GT(seam.points.size(), 2u);
    EXPECT_EQ(seam.points.front(), (FPoint{-1, 1}));
    EXPECT_EQ(seam.points.back(), (FPoint{11, 1}));
}

TEST(SatinSplitPaths, CurveFlatteningErrorsPassThrough)
{
    // A huge bend needs more than 512 points at 0.01 mm.
    RunObject curved;
    curved.curve = BezierPath(Uuid::random(),
                              {CubicBezierSegment(Uuid::random(), {0, 0}, {0, 10000}, {10000, 10000}, {10000, 0})},
                              false);
    // Caught by hand because EXPECT_THROW would check the type but not the error case.
    try {
        addingSplitPath(column(), curved);
        FAIL() << "an oversized curve was accepted";
    } catch (const BezierPathError& e) {
        EXPECT_EQ(e.errorCase(), BezierPathError::Case::outputLimitExceeded);
    }
}

TEST(SatinSplitPaths, LockedSatinOrRunIsRefused)
{
    for (int which = 0; which < 2; ++which) {
        // Both objects are rebuilt on each pass, so the lock set on the satin in pass 0 is gone
        // when pass 1 locks the run.
        SatinObject satin = column();
        RunObject seam = middleRun();
        (which == 0 ? satin.base.locked : seam.base.locked) = true;
        try {
            addingSplitPath(satin, seam);
            FAIL() << "locked object " << which << " was used";
        } catch (const ObjectTransformError& e) {
            EXPECT_EQ(e.errorCase(), ObjectTransformError::Case::lockedObject);
        }
    }
}

TEST(SatinSplitPaths, RefusesSeamsTheGeneratorCannotUse)
{
    // Eight copies of one path: duplicates count towards the limit. With the ninth they hold 18
    // points, far below 512, so it is the number of paths that is refused.
    SatinObject full = column();
    full.parameters.splitPaths = std::vector<Polyline>(8, Polyline{{{1, -1}, {1, 5}}, false});

    // The closed run has three points, so its closed flag alone causes the refusal. The last two
    // runs are valid paths that change nothing: one lies at y = 10, beyond the rail at 4, and the
    // other follows the rail at y = 0, where the cover stitches already end.
    const struct {
        const char* name;
        SatinObject satin;
        RunObject run;
        std::string message;
    } cases[] = {
        {"closed run", column(), run({{2, -1}, {3, 5}, {4, -1}}, true),
         "Satin split paths must be open paths with at least two points."},
        {"single point", column(), run({{2, 2}}), "Satin split paths must be open paths with at least two points."},
        {"ninth path", full, middleRun(), "Use up to eight satin split paths with at most 512 points in total."},
        {"non-finite point", column(), run({{2, -1}, {std::numeric_limits<double>::quiet_NaN(), 5}}),
         "Non-finite or out-of-range geometry"},
        {"outside the column", column(), run({{0, 10}, {10, 10}}), kUnchangedMessage},
        {"along a rail", column(), run({{-1, 0}, {11, 0}}), kUnchangedMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { addingSplitPath(c.satin, c.run); }), c.message) << c.name;
}

TEST(SatinSplitPaths, GenerationErrorsOfTheSatinPassThrough)
{
    SatinObject satin = column();
    // The run is valid here, so the message has to come from the satin's own parameters.
    satin.parameters.density = 0;
    EXPECT_EQ(failureText([&] { addingSplitPath(satin, middleRun()); }), "Satin parameters");
}

TEST(SatinSplitPaths, ResultIsRecoveredWhenEitherSourceCameFromStitches)
{
    const struct {
        Provenance satin, run, result;
    } cases[] = {
        {Provenance::authored, Provenance::imported, Provenance::recoveredFromStitches},
        {Provenance::recoveredFromStitches, Provenance::authored, Provenance::recoveredFromStitches},
        {Provenance::vectorImport, Provenance::autoDigitized, Provenance::authored},
        {Provenance::authored, Provenance::authored, Provenance::authored},
    };
    for (const auto& c : cases) {
        SatinObject satin = column();
        satin.base.provenance = c.satin;
        RunObject seam = middleRun();
        seam.base.provenance = c.run;
        EXPECT_EQ(addingSplitPath(satin, seam).base.provenance, c.result)
            << static_cast<int>(c.satin) << " " << static_cast<int>(c.run);
    }
}
