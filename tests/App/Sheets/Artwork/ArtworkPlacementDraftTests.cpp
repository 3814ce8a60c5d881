/*
 * Tests an editable size-and-rotation draft of an artwork layer. A layer built from six raw
 * coefficients goes into a draft, which is edited through its setters or by writing its fields.
 * The result is then read from the fields or from proposal(), which holds either a finished layer
 * or a refusal with its sentence. Finished layers are compared with the starting one by centre,
 * angle and sign of determinant, so the tests also cover what an edit has to leave alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "App/Sheets/Artwork/ArtworkPlacementDraft.h"
#include "Engine/Editing/ArtworkPlacement.h"

namespace qm {
namespace {

// (a, b) is the placed width edge and (c, d) the height edge, both in mm, starting at the corner
// (tx, ty). With y pointing down, (0, 120) is therefore an edge turned 90° clockwise.
ArtworkLayer placedLayer(double a, double b, double c, double d, double tx = 10, double ty = -5, bool locked = false)
{
    ArtworkLayer l;
    l.id = Uuid::random();
    l.name = "picture.png";
    l.assetPath = "assets/artwork/00000000-0000-0000-0000-000000000001.raster";
    l.a = a;
    l.b = b;
    l.c = c;
    l.d = d;
    l.tx = tx;
    l.ty = ty;
    l.locked = locked;
    return l;
}

TEST(ArtworkPlacementDraft, ReadsTheAffineMap)
{
    const double s = std::sqrt(0.5);
    struct Case {
        const char* name;
        ArtworkLayer placedLayer;
        double width, height, angle;
    };
    // In the eighth turn, (100s, 100s) has length 100 because s² + s² = 1, and its direction is
    // 45°. The mirrored row has a negative d but still reads as 80 high at 0°, so the fields alone
    // don't show a reflection.
    const Case cases[] = {
        {"unrotated", placedLayer(120, 0, 0, 80), 120, 80, 0},
        {"quarter turn clockwise", placedLayer(0, 120, -80, 0), 120, 80, 90},
        {"quarter turn anticlockwise", placedLayer(0, -120, 80, 0), 120, 80, -90},
        {"half turn", placedLayer(-120, 0, 0, -80), 120, 80, 180},
        {"eighth turn", placedLayer(100 * s, 100 * s, -50 * s, 50 * s), 100, 50, 45},
        {"mirrored", placedLayer(120, 0, 0, -80), 120, 80, 0},
    };
    for (const auto& c : cases) {
        const ArtworkPlacementDraft draft(c.placedLayer);
        EXPECT_NEAR(draft.width, c.width, 1e-9) << c.name;
        EXPECT_NEAR(draft.height, c.height, 1e-9) << c.name;
        EXPECT_NEAR(draft.angle, c.angle, 1e-9) << c.name;
        EXPECT_TRUE(draft.linked) << c.name;
        EXPECT_NEAR(draft.ratio, c.width / c.height, 1e-12) << c.name;
        EXPECT_EQ(draft.original, c.placedLayer) << c.name;
    }
}

TEST(ArtworkPlacementDraft, LinkedProportions)
{
    // The ratio is width over height: 60 / 1.5 = 40, and 100 * 1.5 = 150.
    ArtworkPlacementDraft draft(placedLayer(120, 0, 0, 80));
    EXPECT_DOUBLE_EQ(draft.ratio, 1.5);
    draft.setWidth(60);
    EXPECT_DOUBLE_EQ(draft.height, 40);
    draft.setHeight(100);
    EXPECT_DOUBLE_EQ(draft.width, 150);

    draft.setWidth(60);
    // While unlinked, the height changes alone. Linking again captures the ratio from the sides as
    // they now stand, 60 / 50 = 1.2, which then makes a width of 90 give 75.
    draft.setLinked(false);
    draft.setHeight(50);
    EXPECT_DOUBLE_EQ(draft.width, 60);
    draft.setLinked(true);
    EXPECT_DOUBLE_EQ(draft.ratio, 1.2);
    draft.setWidth(90);
    EXPECT_DOUBLE_EQ(draft.height, 75);

    // Switching on over a side that is no length keeps the previous ratio, and switching on
    // while on recaptures nothing.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double width : {0.0, -3.0, nan}) {
        ArtworkPlacementDraft other(placedLayer(120, 0, 0, 80));
        other.setLinked(false);
        // Written straight to the field, because setWidth is not what is tested here.
        other.width = width;
        other.setLinked(true);
        EXPECT_DOUBLE_EQ(other.ratio, 1.5) << width;
    }
    ArtworkPlacementDraft on(placedLayer(120, 0, 0, 80));
    // The height is still 80, so a recapture would show up as 10 / 80 = 0.125.
    on.width = 10;
    on.setLinked(true);
    EXPECT_DOUBLE_EQ(on.ratio, 1.5);
}

TEST(ArtworkPlacementDraft, QuarterTurnsKeepTheSignOfTheDividend)
{
    struct Case {
        double start;
        std::function<void(ArtworkPlacementDraft&)> turn;
        double expected;
    };
    const auto left = [](ArtworkPlacementDraft& d) { d.rotateLeft(); };
    const auto right = [](ArtworkPlacementDraft& d) { d.rotateRight(); };
    const auto rightTwice = [](ArtworkPlacementDraft& d) {
        d.rotateRight();
        EXPECT_DOUBLE_EQ(d.angle, 30);
        d.rotateRight();
    };
    // Each turn adds or subtracts 90 and keeps the remainder of 360 with its sign: -300 - 90 =
    // -390 becomes -30, not 330, while 270 + 90 = 360 becomes 0. Half and three-quarter turns to
    // the left stay negative.
    const Case cases[] = {
        {0, left, -90},      {270, right, 0},   {-300, left, -30}, {300, rightTwice, 120},
        {-350, right, -260}, {-90, left, -180}, {-270, left, 0},   {45, [](auto& d) { d.resetAngle(); }, 0},
    };
    for (const auto& c : cases) {
        ArtworkPlacementDraft draft(placedLayer(120, 0, 0, 80));
        draft.angle = c.start;
        c.turn(draft);
        EXPECT_DOUBLE_EQ(draft.angle, c.expected) << c.start;
    }
}

TEST(ArtworkPlacementDraft, Proposals)
{
    const auto plain = placedLayer(120, 0, 0, 80);
    const std::string range = "Use finite artwork dimensions from 0.01 to 100,000 mm and a rotation between "
                              "\u221236,000\u00b0 and 36,000\u00b0.";
    using Refusal = ArtworkPlacementDraft::Refusal;

    ArtworkPlacementDraft same(plain);
    EXPECT_EQ(std::get<ArtworkLayer>(same.proposal()), plain);

    ArtworkPlacementDraft tiny(plain);
    // Still linked, so the height shrinks as well, to about 0.0033 mm.
    tiny.setWidth(0.005);
    EXPECT_EQ(std::get<Refusal>(tiny.proposal()), (Refusal{range, false}));
    ArtworkPlacementDraft huge(plain);
    // Unlinked, so only the width leaves the range.
    huge.setLinked(false);
    huge.setWidth(150'000);
    EXPECT_EQ(std::get<Refusal>(huge.proposal()), (Refusal{range, false}));

    ArtworkPlacementDraft turned(plain);
    // 370° is inside the accepted range, and the finished layer reads as 370 - 360 = 10°.
    turned.angle = 370;
    const auto proposed = std::get<ArtworkLayer>(turned.proposal());
    EXPECT_NEAR(ArtworkPlacement::angle(proposed), 10, 1e-9);
    EXPECT_NEAR(ArtworkPlacement::center(proposed).x, ArtworkPlacement::center(plain).x, 1e-9);
    EXPECT_NEAR(ArtworkPlacement::center(proposed).y, ArtworkPlacement::center(plain).y, 1e-9);

    ArtworkPlacementDraft locked(placedLayer(120, 0, 0, 80, 10, -5, true));
    locked.setWidth(60);
    EXPECT_EQ(std::get<Refusal>(locked.proposal()),
              (Refusal{"Unlock this artwork before changing its size or rotation.", false}));

    // A layer 100,000 mm wide turned half a turn about a centre far from the origin: its origin
    // would lie 150,000 mm out.
    ArtworkPlacementDraft far(placedLayer(100'000, 0, 0, 10, 50'000, 0));
    // The width sits exactly on the 100,000 mm bound and 180° is allowed, so the range sentence
    // does not apply. The refusal comes from the resulting position and is marked by its limits
    // flag.
    far.angle = 180;
    const auto limits = std::get<Refusal>(far.proposal());
    EXPECT_TRUE(limits.limits) << limits.sentence;
}

TEST(ArtworkPlacementDraft, ShearAndReflectionSurvive)
{
    // Sheared: the left edge leans; half the width keeps the angle between the edges and the centre.
    const auto sheared = placedLayer(100, 0, 20, 50);
    ArtworkPlacementDraft draft(sheared);
    // With linked sides the height would be halved too, and the shape would only be scaled.
    draft.setLinked(false);
    draft.setWidth(50);
    const auto half = std::get<ArtworkLayer>(draft.proposal());
    const auto between = [](const ArtworkLayer& l) {
        // The cross product over the dot product of the two edges gives their signed angle. Here
        // that is atan2(5000, 2000) before and atan2(2500, 1000) after, the same angle.
        return std::atan2(l.a * l.d - l.b * l.c, l.a * l.c + l.b * l.d);
    };
    EXPECT_NEAR(between(half), between(sheared), 1e-12);
    EXPECT_NEAR(ArtworkPlacement::center(half).x, ArtworkPlacement::center(sheared).x, 1e-9);
    EXPECT_NEAR(ArtworkPlacement::center(half).y, ArtworkPlacement::center(sheared).y, 1e-9);

    const auto mirrored = placedLayer(120, 0, 0, -80);
    ArtworkPlacementDraft turn(mirrored);
    turn.angle = 90;
    const auto turned = std::get<ArtworkLayer>(turn.proposal());
    // A negative determinant means mirrored. A pure turn keeps it at 120 * -80 = -9600, so losing
    // the reflection would flip the sign.
    EXPECT_LT(turned.a * turned.d - turned.b * turned.c, 0);
    EXPECT_NEAR(ArtworkPlacement::angle(turned), 90, 1e-9);
}

} // namespace
} // namespace qm
