/*
 * Checks the geometry of placed artwork: measuring, moving, scaling by a handle, setting exact
 * sizes and dragging a rotation. The placement is an affine matrix that maps the unit square onto
 * the page. The functions return a changed layer and leave the given one alone, so tests compare
 * results with the same sample. Refused input is checked through the message the user would see.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "Engine/Generation/GenerationError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using AP = ArtworkPlacement;
using H = SelectionHandle;

// Covers the rectangle from (10, 10) to (60, 30): a and d are the width and height, and tx and ty
// the corner. The expected numbers below follow from this.
ArtworkLayer sample()
{
    ArtworkLayer layer = test::makeLayer(1, "assets/artwork/a.png");
    layer.a = 50;
    layer.b = 0;
    layer.c = 0;
    layer.d = 20;
    layer.tx = 10;
    layer.ty = 10;
    return layer;
}

std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return userFacingMessage(e);
    }
    return "no failure";
}

TEST(ArtworkPlacement, Measures)
{
    const auto layer = sample();
    EXPECT_EQ(AP::width(layer), 50);
    EXPECT_EQ(AP::height(layer), 20);
    EXPECT_EQ(AP::angle(layer), 0);
    // The corner plus half of each side: 10 + 25 and 10 + 10. The edges count as inside, so both
    // outer corners are hits.
    EXPECT_EQ(AP::center(layer), (FPoint{35, 20}));
    EXPECT_TRUE(AP::contains(layer, {10, 10}));
    EXPECT_TRUE(AP::contains(layer, {60, 30}));
    EXPECT_FALSE(AP::contains(layer, {60.1, 30}));
    EXPECT_EQ(AP::moved(layer, 1, 2).tx, 11);
    const auto turned = AP::rotated(layer, 90);
    EXPECT_NEAR(AP::center(turned).x, 35, 1e-9);
    EXPECT_NEAR(AP::center(turned).y, 20, 1e-9);
    EXPECT_NEAR(AP::angle(turned), 90, 1e-9);
}

TEST(ArtworkPlacement, HandleDrags)
{
    const auto layer = sample();
    auto proportional = AP::scaled(layer, H::bottomRight, 10, 0, false, false);
    ASSERT_TRUE(proportional);
    // The dragged corner is projected onto the diagonal (50, 20). It moves to (60, 20), and (60 ×
    // 50 + 20 × 20) / (50² + 20²) = 3400 / 2900, about 1.172 for both sides. The opposite corner
    // stays where it is.
    EXPECT_NEAR(proportional->a, 50 * 3400.0 / 2900.0, 1e-9);
    EXPECT_NEAR(proportional->d, 20 * 3400.0 / 2900.0, 1e-9);
    EXPECT_EQ(proportional->tx, 10);
    EXPECT_EQ(proportional->ty, 10);
    auto free = AP::scaled(layer, H::bottomRight, 10, 0, true, false);
    EXPECT_NEAR(free->a, 60, 1e-9);
    EXPECT_NEAR(free->d, 20, 1e-9);
    auto narrow = AP::scaled(layer, H::right, -100, 0, false, false);
    // Dragging 100 to the left would give a width of -50. It stops at 1, so the artwork is never
    // mirrored or lost.
    EXPECT_NEAR(narrow->a, 1, 1e-9);
    EXPECT_EQ(narrow->tx, 10);
    EXPECT_EQ(AP::scaled(layer, H::rotate, 1, 1, false, false), std::nullopt);
}

TEST(ArtworkPlacement, Setting)
{
    const auto layer = sample();
    auto set = AP::setting(layer, 100, 20, 90);
    // At 90° the width of 100 moves from a into b, and the height of 20 from d into c with a minus
    // sign. The centre stays at (35, 20), which means that tx and ty must change.
    EXPECT_NEAR(set.a, 0, 1e-9);
    EXPECT_NEAR(set.b, 100, 1e-9);
    EXPECT_NEAR(set.c, -20, 1e-9);
    EXPECT_NEAR(set.d, 0, 1e-9);
    EXPECT_NEAR(AP::center(set).x, 35, 1e-9);
    EXPECT_NEAR(AP::center(set).y, 20, 1e-9);
    // More than a full turn is accepted, but the angle measured afterwards is the equivalent 10°.
    EXPECT_NEAR(AP::angle(AP::setting(layer, 50, 20, 370)), 10, 1e-9);
    EXPECT_EQ(AP::setting(layer, 50, 20, 0), layer);
    const std::string dimensions =
        "Use finite artwork dimensions from 0.01 to 100,000 mm and a rotation between −36,000° and 36,000°.";
    EXPECT_EQ(messageOf([&] { (void)AP::setting(layer, 50, 20, 36000.5); }), dimensions);
    ArtworkLayer locked = layer;
    locked.locked = true;
    // The width of -1 is invalid too, so this also fixes the order: the lock is reported before
    // the dimensions. Moving by code still works on a locked layer.
    EXPECT_EQ(messageOf([&] { (void)AP::setting(locked, -1, 20, 0); }),
              "Unlock this artwork before changing its size or rotation.");
    EXPECT_EQ(AP::moved(locked, 1, 0).tx, 11);
}

TEST(ArtworkPlacement, RotationDragKeepsMinus180)
{
    const auto layer = sample();
    const FPoint c = AP::center(layer);
    const double r = -176.0 * std::acos(-1.0) / 180;
    // The drag turns from 0° to -176°, which snaps to -180. The comparison is exact because 180 is
    // the same direction but would make the shown value jump to the other sign.
    EXPECT_EQ(AP::rotation(layer, {c.x + 10, c.y}, {c.x + 10 * std::cos(r), c.y + 10 * std::sin(r)}, true), -180);
}

} // namespace
} // namespace qm
