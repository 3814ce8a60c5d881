/*
 * Checks how dragging the handles of a lettering's baseline turns into a new cap height, origin,
 * bend or radius, and which drags are refused with which message. Widths come from a layout
 * callback held in one global slot. A StandInLayout local fills that slot for the length of a test
 * and empties it again, which the closing test relies on when it expects bending and dragging to
 * fail. The expected numbers build on a three-letter text, 30 mm wide and 10 mm high.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Engine/Editing/LetteringBaselineEditing.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using Handle = LetteringBaselineEditing::Handle;
using LBE = LetteringBaselineEditing;

// A stand-in layout: each character a 10 mm wide stroke from the cap line to the baseline,
// starting at the origin; refuses an arc radius below the cap height, as layout does.
struct StandInLayout {
    StandInLayout()
    {
        // The callback is shared state, so a test that needs widths must keep its StandInLayout
        // alive until its last check.
        setLetteringLayoutObjects([](const LetteringObject& lettering, bool) {
            if (const auto* arc = lettering.parameters.baseline.asArc(); arc && arc->radiusMM < lettering.parameters.heightMM)
                throw GenerationError::invalidParameter("The arc radius must be at least the cap height.");
            // An unset origin counts as (0, 0). With "ABC" and a height of 10 the path runs from
            // (0, -10) to (30, 0).
            const FPoint o = lettering.parameters.origin.value_or(FPoint{0, 0});
            const double width = 10.0 * static_cast<double>(lettering.text.size());
            Polyline path{{{o.x, o.y - lettering.parameters.heightMM}, {o.x + width, o.y}}, false};
            return std::vector<DesignObject>{RunObject(lettering.base, path, RunParameters())};
        });
    }
    ~StandInLayout() { setLetteringLayoutObjects(nullptr); }
};

LetteringObject lettering(std::string text = "ABC")
{
    LetteringObject object;
    object.base = ObjectBase(test::numberedID(1), "Text", 0, Provenance::authored, true, false);
    object.text = std::move(text);
    // The limits tested below count from this height: 10 - 9 gives 1, and 10 + 490 gives 500.
    object.parameters.heightMM = 10;
    return object;
}

// Runs the call and hands back the text a user would read, so that a test can compare wording. A
// call that does not throw yields "no failure", which then shows up in the failed comparison.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return userFacingMessage(e);
    }
    return "no failure";
}

TEST(LetteringBaseline, HandlePositions)
{
    StandInLayout layout;
    const auto text = lettering();
    EXPECT_EQ(LBE::position(Handle::origin, text), (FPoint{0, 0}));
    EXPECT_EQ(LBE::position(Handle::height, text), (FPoint{0, -10}));
    EXPECT_EQ(LBE::position(Handle::bend, text), (FPoint{30, 0}));
    EXPECT_EQ(LBE::position(Handle::radius, text), std::nullopt);

    auto circle = text;
    circle.parameters.baseline = Baseline::circle(40, true);
    EXPECT_EQ(LBE::position(Handle::bend, circle), std::nullopt);
    EXPECT_EQ(LBE::position(Handle::radius, circle), (FPoint{40, 0}));
    // Text of two lines offers no bend handle, even on its default baseline.
    EXPECT_EQ(LBE::position(Handle::bend, lettering("A\nB")), std::nullopt);
    EXPECT_EQ(LBE::handle("bend"), Handle::bend);
    // Handle names are matched with case.
    EXPECT_EQ(LBE::handle("Bend"), std::nullopt);
}

TEST(LetteringBaseline, HeightAndOrigin)
{
    StandInLayout layout;
    const auto text = lettering();
    // Dragging down shrinks the text: 10 - 9.1 leaves 0.9 mm, just under the limit, and is refused
    // rather than clamped. The limits 1 and 500 themselves are accepted.
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::height, text, {0, 0}, {0, 9.1}); }),
              "Cap height must be between 1 and 500 mm.");
    EXPECT_EQ(LBE::dragging(Handle::height, text, {0, 0}, {0, 9}).parameters.heightMM, 1);
    EXPECT_EQ(LBE::dragging(Handle::height, text, {0, 0}, {0, -490}).parameters.heightMM, 500);
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::height, text, {0, 0}, {0, -490.5}); }),
              "Cap height must be between 1 and 500 mm.");
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::radius, text, {0, 0}, {1, 0}); }),
              "Straight text has no radius handle.");

    // A lettering turned by 90°: a drag along the canvas x axis moves the origin along its y.
    auto turned = text;
    // This matrix sends local (x, y) to (-y, x), so the canvas drag (5, 0) has to come from the
    // local step (0, -5).
    turned.transform = AffineTransformMM{0, 1, -1, 0, 0, 0};
    auto moved = LBE::dragging(Handle::origin, turned, {0, 0}, {5, 0});
    EXPECT_NEAR(moved.parameters.origin->x, 0, 1e-12);
    EXPECT_NEAR(moved.parameters.origin->y, -5, 1e-12);

    auto locked = text;
    locked.base.locked = true;
    // An all-zero matrix cannot be inverted. The lock message expected below shows that the lock
    // is tested before the transform is used.
    locked.transform = AffineTransformMM{0, 0, 0, 0, 0, 0};
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::height, locked, {0, 0}, {0, 1}); }),
              "Unlock every selected object before transforming it.");
}

TEST(LetteringBaseline, Bending)
{
    StandInLayout layout;
    const auto text = lettering();
    // A drag of 0.4 mm stays straight, although an arc of about 1,125 mm radius would fit it.
    EXPECT_EQ(LBE::dragging(Handle::bend, text, {30, 0}, {30, 0.4}).parameters.baseline, Baseline::straight());
    auto clamped = LBE::dragging(Handle::bend, text, {30, 0}, {30, 200}).parameters.baseline;
    ASSERT_TRUE(clamped.asArc());
    // A far drag stops at the tightest allowed arc, 0.1 % above the larger of the cap height and
    // length / π. Here that is max(10, 9.55), giving 10.01 mm.
    EXPECT_DOUBLE_EQ(clamped.asArc()->radiusMM, 1.001 * std::max(10.0, 30 / std::acos(-1.0)));
    auto bent = LBE::dragging(Handle::bend, text, {30, 0}, {30, 3}).parameters.baseline;
    ASSERT_TRUE(bent.asArc());
    const double r = bent.asArc()->radiusMM;
    // On an arc of radius r that starts level, the end of 30 mm of text has dropped by r(1 -
    // cos(30 / r)). That drop must equal the 3 mm dragged.
    EXPECT_NEAR(r * (1 - std::cos(30 / r)), 3, 1e-6);

    // For shallow bends the radius is close to length² / (2 · depth). Length 101 gives about
    // 10,201 and is capped at 10,000, while length 100 lands just below the cap.
    EXPECT_EQ(LBE::bendRadius(text, 0.5, 101), 10'000);
    EXPECT_LT(LBE::bendRadius(text, 0.5, 100), 10'000);
    auto centred = text;
    centred.parameters.alignment = TextAlignment::center;
    // Centred text doubles the length passed in before dividing by π, so 100 gives a floor of
    // about 63.73 mm.
    EXPECT_DOUBLE_EQ(LBE::bendRadius(centred, 1000, 100), 1.001 * 200 / std::acos(-1.0));
    EXPECT_EQ(messageOf([&] { (void)LBE::bendRadius(text, 1, 0); }), "Lettering has no length to bend.");

    auto circle = text;
    circle.parameters.baseline = Baseline::circle(40, false);
    // The two cases without a bend handle are refused by dragging as well.
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::bend, circle, {0, 0}, {0, 1}); }),
              "Circle text is resized with its radius handle.");
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::bend, lettering("A\nB"), {0, 0}, {0, 1}); }),
              "Circle text is resized with its radius handle.");

    // A radius below the cap height does not lay out: the layout's error passes on.
    auto arc = text;
    arc.parameters.baseline = Baseline::arc(20);
    // Taking 15 mm off the radius of 20 would leave 5, less than the cap height of 10.
    EXPECT_EQ(messageOf([&] { (void)LBE::dragging(Handle::radius, arc, {0, 0}, {-15, 0}); }),
              "The arc radius must be at least the cap height.");
}

// With the slot empty, asking for the bend position quietly gives nothing, whereas a drag throws
// even for the origin handle, which needs no width.
TEST(LetteringBaseline, WithoutLayoutNothingBends)
{
    const auto text = lettering();
    EXPECT_EQ(LBE::position(Handle::bend, text), std::nullopt);
    EXPECT_THROW((void)LBE::dragging(Handle::origin, text, {0, 0}, {1, 1}), GenerationError);
}

} // namespace
} // namespace qm
