/*
 * Checks the helpers that stitch generation builds on: the context defaults, the error texts, the
 * geometry guard, the step count, the laying of a run and the measuring of rails. Geometry comes
 * in as millimetres and is stored in a StitchBlock in whole tenths. appendRunStitches reports the
 * same messages as the guard and the step count, so their limits show through it. For rails,
 * railArcLengths has to come first, because pointAlongRail works from its points, lengths and
 * total. Failures are compared by message, with an empty text for success.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Stitches/StitchBlock.h"
#include "tests/Engine/Generation/GenerationTestSupport.h"

using namespace qm;
using namespace qm::generationtest;

namespace {

} // namespace

TEST(GenerationContext, DefaultsAndSharedConstant)
{
    GenerationContext context;
    EXPECT_TRUE(context.trimBeforeColorChange);
    EXPECT_EQ(context.jumpThresholdMM, 1.0);
    EXPECT_FALSE(context.hideLetteringTravel);
    EXPECT_EQ(context, GenerationContext::defaultContext());
    // One changed field is enough to make two contexts unequal, so the threshold takes part in the
    // comparison.
    context.jumpThresholdMM = 2;
    EXPECT_NE(context, GenerationContext::defaultContext());
    EXPECT_EQ(std::string(EngineInfo::name), "QuillmarshEngine");
    EXPECT_EQ(std::string(EngineInfo::version), "0.1.0");
}

TEST(GenerationError, TextsAndEquality)
{
    // The kind's name is put into the sentence, and the description, the user-facing message and
    // what() all have to give the same text.
    const struct {
        DesignObjectKind kind;
        const char* text;
    } kinds[] = {
        {DesignObjectKind::run, "Generation is not available for this run object."},
        {DesignObjectKind::lettering, "Generation is not available for this lettering object."},
        {DesignObjectKind::importedStitches, "Generation is not available for this importedStitches object."},
    };
    for (const auto& c : kinds) {
        auto error = GenerationError::notImplemented(c.kind);
        EXPECT_EQ(error.errorDescription(), std::optional<std::string>(c.text));
        EXPECT_EQ(userFacingMessage(error), c.text);
        EXPECT_EQ(std::string(error.what()), c.text);
    }
    // An invalid parameter shows its text as given; only caseText adds the case name and the
    // quotes.
    auto satin = GenerationError::invalidParameter("Satin parameters");
    EXPECT_EQ(satin.errorDescription(), std::optional<std::string>("Satin parameters"));
    EXPECT_EQ(satin.caseText(), "invalidParameter(\"Satin parameters\")");
    EXPECT_EQ(GenerationError::notImplemented(DesignObjectKind::fill).caseText(), "notImplemented(fill)");

    EXPECT_EQ(satin, GenerationError::invalidParameter("Satin parameters"));
    EXPECT_FALSE(satin == GenerationError::invalidParameter("Fill parameters"));
    EXPECT_EQ(GenerationError::notImplemented(DesignObjectKind::fill), GenerationError::notImplemented(DesignObjectKind::fill));
    EXPECT_FALSE(GenerationError::notImplemented(DesignObjectKind::fill) == GenerationError::notImplemented(DesignObjectKind::run));
    // Errors of different cases are unequal even when one has an empty text.
    EXPECT_FALSE(GenerationError::notImplemented(DesignObjectKind::run) == GenerationError::invalidParameter(""));
}

TEST(GenerationOperations, GeometryGuard)
{
    const std::string message = "Non-finite or out-of-range geometry";
    // In tenths of a millimetre 214748364.5 is 2147483645, just under the largest 32-bit integer,
    // and one tenth more is refused. The bound holds for both axes and both signs, and a bad point
    // counts wherever it stands in the list, as the NaN in second place shows.
    const struct {
        std::vector<FPoint> points;
        bool passes;
    } cases[] = {
        {{}, true},
        {{{214748364.5, 0}}, true},
        {{{0, -214748364.5}}, true},
        {{{214748364.6, 0}}, false},
        {{{0, -214748364.6}}, false},
        {{{1, 1}, {kNaN, 0}}, false},
        {{{0, kInf}}, false},
        {{{-kInf, 0}}, false},
    };
    for (const auto& c : cases) {
        auto text = failureText([&] { validateStitchableGeometry(c.points); });
        EXPECT_EQ(text, c.passes ? "" : message);
    }
}

TEST(GenerationOperations, SegmentStepCount)
{
    // A length of zero still gives one step, so the count can be divided by. Otherwise the
    // quotient is rounded up: 10.1 / 0.5 = 20.2 gives 21, which keeps each step within the
    // spacing.
    EXPECT_EQ(segmentStepCount(0, 0.5), 1);
    EXPECT_EQ(segmentStepCount(10, 0.5), 20);
    EXPECT_EQ(segmentStepCount(10.1, 0.5), 21);
    EXPECT_EQ(segmentStepCount(-0.1, 0.5), 1); // ceil gives -0, which is not negative
    // The largest count that passes: 999999.5 / 0.5 = 1999999. A length of 1000000 makes it
    // 2000000 and is among the failures below.
    EXPECT_EQ(segmentStepCount(999999.5, 0.5), 1999999);

    const std::string message = "Spacing would exceed the generation limit";
    // An infinite spacing is refused although 10 / infinity would be a harmless-looking 0, and a
    // length of -3 fails because its count of -6 is negative.
    const struct {
        double length;
        double spacing;
    } failing[] = {
        {-3, 0.5}, {10, 0}, {10, -1}, {10, kNaN}, {10, kInf}, {1000000, 0.5}, {kNaN, 1}, {kInf, 1}, {-kInf, 1},
    };
    for (const auto& c : failing)
        EXPECT_EQ(failureText([&] { segmentStepCount(c.length, c.spacing); }), message)
            << c.length << " / " << c.spacing;
}

TEST(GenerationOperations, AppendRunStitchesIntoEmptyAndFilledBlock)
{
    StitchBlock empty(3);
    // 6 / 2.5 = 2.4 is rounded up to three steps, so the stitches fall every 2 mm, at 20, 40 and
    // 60 tenths, and not at 2.5 mm with a short one left over.
    appendRunStitches({{0, 0}, {6, 0}}, empty, 2.5);
    EXPECT_EQ(empty.stitches(), (std::vector<Stitch>{Stitch::stitchTo({0, 0}), Stitch::stitchTo({20, 0}),
                                                     Stitch::stitchTo({40, 0}), Stitch::stitchTo({60, 0})}));
    EXPECT_EQ(empty.stitchCount(), 4);
    // The thread length is in tenths of a millimetre too: 60 for the 6 mm run.
    EXPECT_EQ(empty.threadLength(), 60.0);
    EXPECT_EQ(empty.colorIndex, 3);

    StitchBlock filled(0, {Stitch::stitchTo({100, 100})});
    appendRunStitches({{0, 0}, {6, 0}}, filled, 2.5);
    // Six records: the stitch already there, the jump to the start, a stitch at the start and the
    // three steps.
    ASSERT_EQ(filled.stitches().size(), 6u);
    EXPECT_EQ(filled.stitches()[1], Stitch::jumpTo({0, 0}));
    EXPECT_EQ(filled.stitches()[2], Stitch::stitchTo({0, 0}));
    EXPECT_EQ(filled.jumpCount(), 1);

    // Nothing to lay: nothing appended, not even the jump.
    appendRunStitches({}, filled, 2.5);
    EXPECT_EQ(filled.stitches().size(), 6u);
}

TEST(GenerationOperations, AppendRunStitchesEdgeCases)
{
    // Rounding is half away from zero; a zero-length segment adds no second stitch.
    StitchBlock block;
    // -0.05 mm is -0.5 tenths and becomes -1, while 0.05 mm becomes 1. The second point rounds to
    // the same place and is left out.
    appendRunStitches({{-0.05, 0.05}, {-0.05, 0.05}}, block, 1);
    EXPECT_EQ(block.stitches(), (std::vector<Stitch>{Stitch::stitchTo({-1, 1})}));

    StitchBlock untouched(0, {Stitch::stitchTo({1, 1})});
    EXPECT_EQ(failureText([&] { appendRunStitches({{0, 0}, {kNaN, 0}}, untouched, 1); }),
              "Non-finite or out-of-range geometry");
    EXPECT_EQ(untouched.stitches().size(), 1u); // the guard runs before anything is appended
    EXPECT_EQ(failureText([&] { appendRunStitches({{0, 0}, {1, 0}}, untouched, 0); }),
              "Spacing would exceed the generation limit");

    // 1,999,999 steps fit in an empty block with its first stitch (2,000,000 records); the
    // same run after one existing record (jump + stitch + steps) does not.
    StitchBlock big;
    EXPECT_EQ(failureText([&] { appendRunStitches({{0, 0}, {1999999, 0}}, big, 1); }), "");
    EXPECT_EQ(big.stitches().size(), 2000000u);
    // Here the total is 1 + 1 + 1 + 1999999 = 2000002 records, over the limit of 2000000.
    StitchBlock tooMany(0, {Stitch::stitchTo({0, 0})});
    EXPECT_EQ(failureText([&] { appendRunStitches({{0, 0}, {1999999, 0}}, tooMany, 1); }),
              "Too many generated stitches");
}

// A run ends on the machine point of its last point, as a run starting there begins: from
// 3.8 mm the step to 1.55 mm interpolated to 1.5499…, a tenth short of where the satin cover
// after it started (a 0.1 mm stitch in the satin "L", "N" and "Ñ" at 25 mm).
TEST(GenerationOperations, AppendRunStitchesEndsOnItsLastPoint)
{
    // Each end has an x halfway between two tenths (15.5, 1.5 and 3.5), where the smallest error
    // in interpolation tips the rounding to the other side.
    for (const auto& [from, to] : {std::pair{FPoint{3.8, -4.3}, FPoint{1.55, -4.0}},
                                   std::pair{FPoint{3.8, 2.0}, FPoint{0.15, 2.0}}, std::pair{FPoint{2.3, 0}, FPoint{0.35, 0}}}) {
        StitchBlock block;
        appendRunStitches({from, to}, block, 3.0);
        // This run begins at the same point in an empty block, so its first stitch shows how the
        // point itself rounds; the run before has to end exactly there.
        StitchBlock next;
        appendRunStitches({to, {to.x, to.y + 1}}, next, 3.0);
        EXPECT_EQ(block.stitches().back().point, next.stitches().front().point) << to.x;
    }
}

TEST(GenerationOperations, RailArcLengthsAndPointAlongRail)
{
    // The first segment is a 3-4-5 triangle, 5 mm long, and the second adds 6 mm, which gives the
    // lengths 0, 5 and 11.
    auto rail = railArcLengths({{0, 0}, {3, 4}, {3, 10}});
    EXPECT_EQ(rail.arcLengths, (std::vector<double>{0, 5, 11}));
    EXPECT_EQ(rail.totalLength, 11);
    EXPECT_EQ(rail.points.size(), 3u);

    // Fractions are of the whole length: 8/11 is 8 mm along, 3 mm past the corner at 5 mm, so y =
    // 4 + 3 = 7. Values below 0 or above 1 are held to the ends, and NaN gives the start.
    const struct {
        double fraction;
        FPoint expected;
    } cases[] = {
        {0, {0, 0}},     {1, {3, 10}},   {1.5, {3, 10}},        {-1, {0, 0}},
        {kNaN, {0, 0}},   {5.0 / 11, {3, 4}}, {8.0 / 11, {3, 7}}, {0.5 / 11 * 2, {0.6, 0.8}},
    };
    for (const auto& c : cases) {
        FPoint p = pointAlongRail(rail.points, rail.arcLengths, c.fraction, rail.totalLength);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.fraction;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.fraction;
    }
    // Two points: no search, straight interpolation.
    auto two = railArcLengths({{0, 0}, {10, 0}});
    EXPECT_EQ(pointAlongRail(two.points, two.arcLengths, 0.25, two.totalLength), (FPoint{2.5, 0}));

    // Walked in increasing order, the rail gives exactly the points searched for, a repeated
    // point (a segment of no length) and fractions past either end included.
    auto repeated = railArcLengths({{0, 0}, {3, 4}, {3, 4}, {3, 10}, {7, 13}, {7, 13}});
    // The position is kept from one call to the next, so the fractions must not decrease and
    // another rail needs a fresh 0. The rail is 5 + 0 + 6 + 5 = 16 mm long, so 5/16 falls on the
    // repeated point, and asking for it twice must give the same result.
    std::size_t segment = 0;
    for (const double fraction : {-1.0, 0.0, 0.1, 5.0 / 16, 5.0 / 16, 0.5, 11.0 / 16, 0.9, 1.0, 1.5})
        EXPECT_EQ(pointAlongRail(repeated.points, repeated.arcLengths, fraction, repeated.totalLength, segment),
                  pointAlongRail(repeated.points, repeated.arcLengths, fraction, repeated.totalLength))
            << fraction;

    EXPECT_EQ(failureText([] { railArcLengths({{1, 1}}); }), "A rail needs at least two points");
    EXPECT_EQ(failureText([] { railArcLengths({}); }), "A rail needs at least two points");
    // Two points are enough in number, but a rail without length has nothing for a fraction to
    // measure.
    EXPECT_EQ(failureText([] { railArcLengths({{1, 1}, {1, 1}}); }), "A rail must have nonzero length");
    EXPECT_EQ(failureText([] { railArcLengths({{0, 0}, {kInf, 0}}); }), "Non-finite or out-of-range geometry");
}
