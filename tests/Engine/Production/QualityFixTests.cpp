/*
 * Hands hand-made issues to QualityLint::fix and looks at the replacement object and title it
 * returns, or at the absence of one. The issues are not taken from an inspection, so a test can
 * pair a kind with an object that the lint itself might not report. The issue carries only an id,
 * so the object is looked up in the design passed alongside, and changes to that design count even
 * when the local copy stays as it was.
 */
#include <gtest/gtest.h>

#include "Engine/Production/Checks/QualityLint.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using Kind = QualityIssue::Kind;

// The message is filler, as the outcomes tested here depend on the kind, the object and the
// design.
QualityIssue issueFor(Kind kind, const DesignObject& object)
{
    return QualityIssue{kind, object.id(), "x"};
}

// The first expectation shows that this satin does get a fix, so the two refusals that follow come
// from the unknown id and from the lock alone.
TEST(QualityFix, MissingOrLockedObjectsGetNoFix)
{
    auto satin = makeSatin("S", 0, 20, 3);
    satin.parameters.density = 2;
    Design design = makeDesign({satin});
    EXPECT_TRUE(QualityLint::fix(issueFor(Kind::spacing, satin), design));
    EXPECT_FALSE(QualityLint::fix(QualityIssue{Kind::spacing, Uuid::random(), "x"}, design));
    // Only the design's copy is locked. The local satin stays unlocked and merely supplies the id,
    // so the refusal proves that the lock is read from the design.
    design.objects[0].modifyBase([](ObjectBase& base) { base.locked = true; });
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::spacing, satin), design));
}

// Knit suggests 0.5 mm, which replaces the satin's density and the fill's spacing. A run has no
// rows, so it gets no fix.
TEST(QualityFix, SpacingTakesTheFabricSpacing)
{
    auto satin = makeSatin("S", 0, 20, 3);
    satin.parameters.endDensity = 0.9;
    auto cross = makeFill("X", rectangle(0, 0, 10, 10));
    cross.parameters.crossStitchCellSizeMM = 2;
    cross.parameters.spacing = 3;
    auto run = makeRun("R", {{0, 0}, {5, 0}});
    Design design = makeDesign({satin, cross, run}, std::string("knit"));
    auto satinFix = QualityLint::fix(issueFor(Kind::spacing, satin), design);
    ASSERT_TRUE(satinFix);
    EXPECT_EQ(satinFix->title, "Use fabric spacing");
    EXPECT_EQ(satinFix->object.as<SatinObject>()->parameters.density, 0.5);
    // The separate end density has to go as well, or the column would still drift towards 0.9 mm
    // at its far end.
    EXPECT_FALSE(satinFix->object.as<SatinObject>()->parameters.endDensity);
    auto crossFix = QualityLint::fixedObject(issueFor(Kind::spacing, cross), design);
    ASSERT_TRUE(crossFix);
    EXPECT_EQ(crossFix->as<FillObject>()->parameters.spacing, 0.5);
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::spacing, run), design));
}

// The replacement is another type of object, so what identifies it has to be carried over by hand:
// colour 2 and a decision trail are set here so that losing either would show.
TEST(QualityFix, NarrowSatinBecomesATripleRunInPlace)
{
    auto satin = makeSatin("Stem", 0, 30, 0.5, 0, 2);
    satin.base.decisionTrail = std::vector<DigitizingDecision>{{"a", "b"}};
    Design design = makeDesign({satin});
    auto result = QualityLint::fix(issueFor(Kind::narrowSatin, satin), design);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Sew as a triple run");
    const auto* run = result->object.as<RunObject>();
    ASSERT_TRUE(run);
    // Comparing the whole base covers the id, name, colour and trail in one step.
    EXPECT_EQ(run->base, satin.base);
    EXPECT_EQ(run->parameters.passes, 3);
    EXPECT_EQ(run->parameters.stitchLength, 2.5);
    EXPECT_FALSE(run->parameters.tieIn);
    EXPECT_FALSE(run->parameters.tieOff);
    EXPECT_FALSE(run->path.closed);
    // A straight centre line simplifies to its two ends.
    ASSERT_EQ(run->path.points.size(), 2u);
    // The rails lie at y = 0 and y = 0.5, so the centre line runs at 0.25.
    EXPECT_DOUBLE_EQ(run->path.points[0].y, 0.25);
    EXPECT_DOUBLE_EQ(run->path.points[1].x, 30);

    // Rails 0.4 mm long: two samples, the midpoints of the rail starts and ends.
    auto tiny = makeSatin("Tiny", 0, 0.4, 0.3);
    auto line = QualityLint::satinCenterLine(tiny);
    ASSERT_TRUE(line);
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_DOUBLE_EQ(line->points[0].y, 0.15);
    auto broken = makeSatin("B", 0, 10, 1);
    // A rail with a single point has no length to sample, so there is no centre line, and the
    // result is empty.
    broken.rails.left.points.resize(1);
    EXPECT_FALSE(QualityLint::satinCenterLine(broken));
}

// The height parameter is scaled by the transform before it is sewn, so the fix has to divide the
// minimum by that scale. Rounding goes up: 6.3 x 0.8 = 5.04 mm clears the 5.0 mm minimum, while
// 6.2 x 0.8 = 4.96 mm would miss it.
TEST(QualityFix, SmallTextIsEnlargedToTheNextTenth)
{
    LetteringObject lettering;
    lettering.base = makeBase("Name");
    lettering.parameters.heightMM = 4;
    lettering.transform = AffineTransformMM{0.8, 0, 0, 0.8, 0, 0};
    Design design = makeDesign({lettering});
    design.metadata.fabricPresetID = "cotton";
    // Minimum 5.0 on cotton: 5.0 / 0.8 = 6.25 → 6.3.
    auto result = QualityLint::fix(issueFor(Kind::smallText, lettering), design);
    ASSERT_TRUE(result);
    // The title names the sewn height, not the parameter value of 6.3.
    EXPECT_EQ(result->title, "Enlarge text to 5.0 mm");
    EXPECT_DOUBLE_EQ(result->object.as<LetteringObject>()->parameters.heightMM, 6.3);

    // With a scale of zero no height parameter can reach the minimum, and the division has no
    // usable result, so no fix is offered.
    lettering.transform = AffineTransformMM{0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::smallText, lettering), makeDesign({lettering})));
}

// A ends at 1 mm and B starts at 16 mm, a travel of 15 mm. C starts at 11 mm, which is exactly 10
// mm away and still allowed. D lies where B does but has another colour.
TEST(QualityFix, TrimBeforeOnlyWhenTheTravelIsLong)
{
    auto a = makeImported("A", block(0, {{S, 0, 0}, {S, 10, 0}}));
    auto hidden = makeImported("H", block(0, {{S, 500, 0}, {S, 510, 0}}));
    hidden.base.visible = false;
    auto far = makeImported("B", block(0, {{S, 160, 0}, {S, 170, 0}}));
    auto near = makeImported("C", block(0, {{S, 110, 0}, {S, 120, 0}}));
    auto other = makeImported("D", block(1, {{S, 160, 0}, {S, 170, 0}}));

    Design design = makeDesign({a, hidden, far});
    auto result = QualityLint::fix(issueFor(Kind::longTravel, far), design);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Trim before this object");
    EXPECT_EQ(result->object.base().trimBefore, std::optional<bool>(true));

    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::longTravel, near), makeDesign({a, near})));
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::longTravel, other), makeDesign({a, other})));
    // An object that already asks for a trim has nothing left to fix.
    far.base.trimBefore = true;
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::longTravel, far), makeDesign({a, far})));
}

// The limit is 12 mm and is itself allowed, so 12.5 and 15 are cut to 11.9 while 12.0 is left
// alone. The satin gets no fix for this kind.
TEST(QualityFix, LongStitchShortensRunsAndFillsOnly)
{
    auto run = makeRun("R", {{0, 0}, {50, 0}});
    run.parameters.stitchLength = 12.5;
    auto exact = makeRun("E", {{0, 0}, {50, 0}});
    exact.parameters.stitchLength = 12.0;
    auto fill = makeFill("F", rectangle(0, 0, 30, 30));
    fill.parameters.stitchLength = 15;
    auto satin = makeSatin("S", 0, 20, 3);
    Design design = makeDesign({run, exact, fill, satin});
    auto runFix = QualityLint::fix(issueFor(Kind::longStitch, run), design);
    ASSERT_TRUE(runFix);
    EXPECT_EQ(runFix->title, "Limit stitch length to 11.9 mm");
    EXPECT_EQ(runFix->object.as<RunObject>()->parameters.stitchLength, 11.9);
    EXPECT_EQ(QualityLint::fix(issueFor(Kind::longStitch, fill), design)->object.as<FillObject>()->parameters.stitchLength,
              11.9);
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::longStitch, exact), design));
    EXPECT_FALSE(QualityLint::fix(issueFor(Kind::longStitch, satin), design));
    // The run would qualify for a long stitch fix, so these refusals come from the kind alone.
    for (Kind kind : {Kind::longJump, Kind::shortStitch, Kind::generation, Kind::underlayOverlap})
        EXPECT_FALSE(QualityLint::fix(issueFor(kind, run), design));
}

} // namespace
} // namespace qm
