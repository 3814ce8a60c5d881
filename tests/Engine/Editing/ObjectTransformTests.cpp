/*
 * Checks how an affine transform is built, validated and applied to a single object and to a
 * selection. A transform is composed around a pivot, tested for invertibility, and then carried
 * into the geometry each kind of object owns, while settings such as spacing stay as they were.
 * Applied to a selection, it changes all chosen objects or none. Bounds are tested here too,
 * because a sewing clip narrows what an object occupies. Geometry is in millimetres, but imported
 * stitches are whole tenths of a millimetre.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::makeDesign;
using test::makeRun;
using test::numberedID;

ObjectBase baseFor(std::uint64_t n)
{
    return ObjectBase(numberedID(n), "o", 0, Provenance::authored, true, false);
}

Polyline line(std::vector<FPoint> points, bool closed = false)
{
    return Polyline{std::move(points), closed};
}

// Shared by several tests as outline, contour and clip. A move by 5 takes its second point from
// (10, 0) to (15, 0).
const Polyline square = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);

AffineTransformMM moveBy(double dx, double dy)
{
    return AffineTransformMM{1, 0, 0, 1, dx, dy};
}

// Allows for the rounding of sines and cosines, which exact comparison would reject.
void expectNear(const FPoint& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

TEST(ObjectTransforms, AroundAndChecks)
{
    // The arguments are the pivot, the shift, the angle in degrees, the two scales and the two
    // skews. Around (10, 0), the point (20, 0) has the offset (10, 0), which turns to (0, 10) and
    // ends at (10, 10).
    auto turn = transformAround({10, 0}, {0, 0}, 90, 1, 1, 0, 0);
    expectNear(turn.applying({20, 0}), 10, 10);
    // The shift is added after scaling and is not scaled itself: (1·2 + 2, 1·3 + 3) = (4, 6).
    auto skewed = transformAround({0, 0}, {2, 3}, 0, 2, 3, 0, 0);
    expectNear(skewed.applying({1, 1}), 4, 6);

    EXPECT_THROW(checkInvertible(transformAround({0, 0}, {0, 0}, 0, 0, 1, 0, 0)), ObjectTransformError);
    // Skewing both axes by 45° makes the two columns equal, so the plane collapses onto a line
    // although no scale is zero.
    EXPECT_THROW(checkInvertible(transformAround({0, 0}, {0, 0}, 0, 1, 1, 45, 45)), ObjectTransformError);
    // A determinant of 1e-10 is not zero but still counts as not invertible.
    EXPECT_THROW(checkInvertible(AffineTransformMM{1e-10, 0, 0, 1, 0, 0}), ObjectTransformError);
    // The linear part is fine here. The translation has to be finite as well.
    EXPECT_THROW(checkInvertible(AffineTransformMM{1, 0, 0, 1, std::nan(""), 0}), ObjectTransformError);
    // A mirror has the determinant -1 and must pass, so the test is on the size and not the sign.
    EXPECT_NO_THROW(checkInvertible(transformAround({0, 0}, {0, 0}, 0, -1, 1, 0, 0)));

    const auto mirror = transformAround({5, 5}, {0, 0}, 0, -1, 1, 0, 0);
    // Mirroring left to right turns an angle a into 180 - a. The pivot has no influence on
    // directions.
    EXPECT_EQ(mappingAngle(mirror, 30), 150);
    EXPECT_EQ(mappingAngle(AffineTransformMM{}, 180), 180);
    // Angles are normalised so that the half turn is always written as 180, never -180.
    EXPECT_EQ(mappingAngle(AffineTransformMM{}, -180), 180);
    EXPECT_EQ(mappingAngle(transformAround({0, 0}, {0, 0}, 90, 1, 1, 0, 0), 45), 135);
}

// Which fields move per kind, and which stay.
TEST(ObjectTransforms, KindTable)
{
    const auto t = moveBy(5, 0);
    // The check gets the object before and after the move, so a case can also prove that a field
    // stayed the same.
    struct Case {
        const char* name;
        DesignObject object;
        std::function<void(const DesignObject&, const DesignObject&)> check;
    };
    SatinObject satin;
    satin.base = baseFor(1);
    satin.rails = SatinRails{line({{0, 0}, {10, 0}}), line({{0, 3}, {10, 3}})};
    satin.parameters.entryPoint = FPoint{0, 1};
    // Split paths are geometry and move. Split fractions are relative values and must not.
    satin.parameters.splitPaths = std::vector<Polyline>{line({{1, 1}, {2, 2}})};
    satin.parameters.splitFractions = std::vector<double>{0.5};
    FillObject fill(baseFor(2), square, {line({{2, 2}, {4, 2}, {4, 4}}, true)}, FillParameters());
    fill.parameters.angle = 30;
    fill.parameters.exitPoint = FPoint{1, 1};
    MotifObject motif;
    motif.base = baseFor(3);
    motif.path = square;
    motif.area = MotifArea{{line({{1, 1}, {2, 1}, {2, 2}}, true)}, 10};
    FootprintObject footprint;
    footprint.base = baseFor(4);
    footprint.base.provenance = Provenance::recoveredFromStitches;
    footprint.contours = {square};
    footprint.fill.angle = 20;
    // This point stays at (3, 3) while the contours move, unlike the entry and exit points of
    // satin and fill.
    footprint.fill.entryPoint = FPoint{3, 3};
    AppliqueObject applique;
    applique.base = baseFor(5);
    applique.outline = square;
    LetteringObject lettering;
    lettering.base = baseFor(6);
    ImportedStitchObject imported;
    imported.base = baseFor(7);
    imported.base.provenance = Provenance::imported;
    // Stitch points count tenths of a millimetre, so the move of 5 mm adds 50 to x: 15 becomes 65
    // and 25 becomes 75.
    imported.block = StitchBlock(2, {Stitch(Stitch::Kind::jump, Point{15, -15}), Stitch(Stitch::Kind::stitch, Point{25, 5}),
                                     Stitch(Stitch::Kind::trim, Point{0, 0})});
    RunObject curved(baseFor(8),
                     BezierPath(numberedID(80), {CubicBezierSegment(numberedID(81), {0, 0}, {3, -5}, {7, -5}, {10, 0})}, false),
                     RunParameters());
    // The path differs from the curve on purpose. When a curve is present, the curve is what
    // moves, and the stored path is left untouched.
    curved.path = line({{0, 0}, {1, 1}});

    const std::vector<Case> cases = {
        {"run", makeRun(9), [](const DesignObject& before, const DesignObject& after) {
             expectNear(after.as<RunObject>()->path.points[1], 15, 5);
             EXPECT_EQ(after.as<RunObject>()->parameters, before.as<RunObject>()->parameters);
         }},
        {"curve run", curved, [](const DesignObject& before, const DesignObject& after) {
             const auto& s = after.as<RunObject>()->curve->segments()[0];
             expectNear(s.control1(), 8, -5);
             EXPECT_EQ(s.id(), numberedID(81));
             EXPECT_EQ(after.as<RunObject>()->path, before.as<RunObject>()->path);
         }},
        {"satin", satin, [](const DesignObject&, const DesignObject& after) {
             const auto& s = *after.as<SatinObject>();
             expectNear(s.rails.right.points[1], 15, 3);
             expectNear(*s.parameters.entryPoint, 5, 1);
             expectNear((*s.parameters.splitPaths)[0].points[0], 6, 1);
             EXPECT_EQ(*s.parameters.splitFractions, std::vector<double>{0.5});
         }},
        {"fill", fill, [](const DesignObject&, const DesignObject& after) {
             const auto& f = *after.as<FillObject>();
             expectNear(f.outline.points[2], 15, 10);
             expectNear(f.holes[0].points[0], 7, 2);
             expectNear(*f.parameters.exitPoint, 6, 1);
             EXPECT_EQ(f.parameters.angle, 30);
             EXPECT_EQ(f.parameters.spacing, FillParameters().spacing);
         }},
        {"motif", motif, [](const DesignObject&, const DesignObject& after) {
             expectNear(after.as<MotifObject>()->area->holes[0].points[0], 6, 1);
             EXPECT_EQ(after.as<MotifObject>()->area->angleDegrees, 10);
         }},
        {"footprint", footprint, [](const DesignObject&, const DesignObject& after) {
             const auto& f = *after.as<FootprintObject>();
             expectNear(f.contours[0].points[1], 15, 0);
             expectNear(*f.fill.entryPoint, 3, 3);
         }},
        {"applique", applique, [](const DesignObject&, const DesignObject& after) {
             expectNear(after.as<AppliqueObject>()->outline.points[0], 5, 0);
         }},
        {"lettering", lettering, [](const DesignObject&, const DesignObject& after) {
             // Lettering keeps its text and parameters and takes the move into its own transform.
             EXPECT_EQ(after.as<LetteringObject>()->transform, moveBy(5, 0));
         }},
        {"imported", imported, [](const DesignObject&, const DesignObject& after) {
             const auto& block = after.as<ImportedStitchObject>()->block;
             EXPECT_EQ(block.colorIndex, 2);
             ASSERT_EQ(block.stitches().size(), 3u);
             EXPECT_EQ(block.stitches()[0].point, (Point{65, -15}));
             EXPECT_EQ(block.stitches()[1].point, (Point{75, 5}));
             EXPECT_EQ(block.stitches()[2].kind, Stitch::Kind::trim);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesignObject after = transformed(c.object, t);
        // None of these objects has a sewing clip, so the whole base can be compared for equality.
        EXPECT_EQ(after.base(), c.object.base());
        EXPECT_EQ(after.kind(), c.object.kind());
        c.check(c.object, after);
    }

    // A mirrored fill direction, and a rotated footprint direction.
    EXPECT_EQ(transformed(fill, transformAround({0, 0}, {0, 0}, 0, -1, 1, 0, 0)).as<FillObject>()->parameters.angle, 150);
    EXPECT_EQ(transformed(footprint, transformAround({0, 0}, {0, 0}, 90, 1, 1, 0, 0)).as<FootprintObject>()->fill.angle,
              110);
}

TEST(ObjectTransforms, StitchRoundingAndIdentityLettering)
{
    ImportedStitchObject imported;
    imported.base = baseFor(1);
    imported.block = StitchBlock(0, {Stitch(Stitch::Kind::stitch, Point{15, -15})});
    auto moved = transformed(imported, moveBy(0.25, 0.25));
    // A shift of 0.25 mm is 2.5 stitch units. 17.5 becomes 18 and -12.5 becomes -13, so halves
    // round away from zero on both sides.
    EXPECT_EQ(moved.as<ImportedStitchObject>()->block.stitches()[0].point, (Point{18, -13}));

    LetteringObject lettering;
    lettering.base = baseFor(2);
    EXPECT_EQ(transformed(lettering, AffineTransformMM{}).as<LetteringObject>()->transform, AffineTransformMM{});
}

// The clip lives in the base and not in the geometry. transformingGeometry therefore leaves it in
// place, while transformed carries it along, and a caller has to pick the one that fits.
TEST(ObjectTransforms, SewingClipMovesWithTransformedOnly)
{
    DesignObject run = makeRun(1);
    run.modifyBase([](ObjectBase& base) { base.sewingClip = SewingClip({square}, {}); });
    EXPECT_EQ(transformingGeometry(run, moveBy(1, 0)).base().sewingClip, run.base().sewingClip);
    expectNear(transformed(run, moveBy(1, 0)).base().sewingClip->rings[0].points[1], 11, 0);
}

TEST(ObjectTransforms, BoundsRules)
{
    RunObject curved(baseFor(8),
                     BezierPath(numberedID(80), {CubicBezierSegment(numberedID(81), {0, 0}, {3, -5}, {7, -5}, {10, 0})}, false),
                     RunParameters());
    // The bounds enclose the control points. The curve itself rises no further than y = -3.75, yet
    // the box reaches -5.
    EXPECT_EQ(geometryBounds(curved), (FBounds{0, -5, 10, 0}));

    DesignObject beside = makeRun(1); // (0,0)–(10,5)
    beside.modifyBase([](ObjectBase& base) {
        base.sewingClip = SewingClip({line({{20, 0}, {30, 0}, {30, 10}}, true)}, {});
    });
    // The run ends at x = 10 and the clip starts at 20, so nothing is left to measure and the
    // result is empty rather than a zero box.
    EXPECT_EQ(geometryBounds(beside), std::nullopt);
    DesignObject touching = makeRun(2);
    touching.modifyBase([](ObjectBase& base) {
        base.sewingClip = SewingClip({line({{10, 0}, {30, 0}, {30, 10}}, true)}, {});
    });
    // Run and clip share the edge x = 10. Touching is enough for bounds, even with a width of
    // zero.
    EXPECT_EQ(geometryBounds(touching), (FBounds{10, 0, 10, 5}));

    Design design = makeDesign(3); // runs from x = 12, 24, 36
    design.objects.push_back(beside);
    EXPECT_EQ(selectionBounds(design, {}), std::nullopt);
    EXPECT_EQ(selectionBounds(design, {numberedID(77)}), std::nullopt);
    // The result is the union of x 12 to 22 and x 36 to 46. The unknown ID is skipped, whereas
    // transformObjects throws on one.
    EXPECT_EQ(selectionBounds(design, {numberedID(1), numberedID(3), numberedID(77)}), (FBounds{12, 0, 46, 5}));
}

TEST(ObjectTransforms, SelectionTransformIsAllOrNothing)
{
    Design design = makeDesign(3);
    const Design before = design;
    // The lock is on the last selected object, so an implementation that edits as it goes would
    // already have moved the first.
    design.objects[2].modifyBase([](ObjectBase& base) { base.locked = true; });
    const Design locked = design;
    try {
        transformObjects(design, {numberedID(1), numberedID(3)}, moveBy(1, 0));
        FAIL();
    } catch (const ObjectTransformError& e) {
        EXPECT_EQ(e.errorCase(), ObjectTransformError::Case::lockedObject);
    }
    // The design still equals its state from before the call, including the lock.
    EXPECT_EQ(design, locked);

    design = before;
    EXPECT_THROW(transformObjects(design, {numberedID(1), numberedID(99)}, moveBy(1, 0)), Design::Error);
    try {
        // 214748364.7 mm is 2,147,483,647 tenths, the largest signed 32-bit value. The run's
        // points at y = 5 would go past it, so the move is refused although runs store their
        // points as floating-point millimetres.
        transformObjects(design, {numberedID(1)}, moveBy(0, 214748364.7));
        FAIL();
    } catch (const ObjectTransformError& e) {
        EXPECT_EQ(e.errorCase(), ObjectTransformError::Case::invalidTransform);
    }
    EXPECT_EQ(design, before);

    transformObjects(design, {numberedID(2)}, moveBy(1, 2));
    expectNear(design.objects[1].as<RunObject>()->path.points[0], 25, 2);
    EXPECT_EQ(design.objects[0], before.objects[0]);
    // An empty selection is accepted and must not throw.
    transformObjects(design, {}, moveBy(1, 2));
}

} // namespace
} // namespace qm
