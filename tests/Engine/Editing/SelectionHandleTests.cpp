/*
 * Checks the geometry of the selection handles and the drags that pointer positions produce. A
 * handle gives a position and an opposite point, the opposite point or the centre serves as the
 * pivot, and the resulting drag is a plain value that applyDrag carries out on a design. Scale
 * factors are clamped and rotations normalised before a drag is returned, and a handle that cannot
 * scale gives no drag.
 */
#include <gtest/gtest.h>

#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using H = SelectionHandle;
using Drag = SelectionDrag;

const FBounds square{0, 0, 10, 10};

TEST(SelectionHandles, PointsAndTexts)
{
    EXPECT_EQ(allSelectionHandles.size(), 9u);
    EXPECT_EQ(selectionHandle("bottomLeft"), H::bottomLeft);
    EXPECT_EQ(selectionHandle("middle"), std::nullopt);
    EXPECT_EQ(rawText(H::rotate), "rotate");
    int corners = 0;
    for (auto h : allSelectionHandles)
        corners += isCorner(h);
    EXPECT_EQ(corners, 4);
    // The y axis points down, so the rotate handle floats 6 above the top edge at y = -6. The same
    // distance has no effect on the left handle.
    EXPECT_EQ(position(H::rotate, square, 6), (FPoint{5, -6}));
    EXPECT_EQ(position(H::left, square, 6), (FPoint{0, 5}));
    EXPECT_EQ(opposite(H::topRight, square), (FPoint{0, 10}));
    // The rotate handle has no counterpart on the box, so its opposite is the centre.
    EXPECT_EQ(opposite(H::rotate, square), (FPoint{5, 5}));
}

TEST(SelectionDrag, ScaleTable)
{
    struct Case {
        const char* name;
        H handle;
        FBounds bounds;
        FPoint to;
        bool free, fromCentre;
        std::optional<Drag> expected;
    };
    // From (10, 10) to (20, 15) the axis factors are 2 and 1.5. A free drag keeps both, a
    // proportional one uses their mean, 1.75. Around the centre they are 15/5 = 3 and 10/5 = 2,
    // hence 2.5. Crossing the pivot never mirrors but stops at a floor, 0.05 for 10 mm and 0.01
    // for 100 mm. A flat selection has no height to scale, so its top handle gives nothing and its
    // corner goes by the width alone: 20/10 = 2.
    const std::vector<Case> cases = {
        {"proportional", H::bottomRight, square, {20, 15}, false, false, Drag{Drag::Scale{1.75, 1.75, {0, 0}}}},
        {"free", H::bottomRight, square, {20, 15}, true, false, Drag{Drag::Scale{2, 1.5, {0, 0}}}},
        {"from centre", H::bottomRight, square, {20, 15}, false, true, Drag{Drag::Scale{2.5, 2.5, {5, 5}}}},
        {"across pivot", H::bottomRight, square, {-10, -10}, false, false, Drag{Drag::Scale{0.05, 0.05, {0, 0}}}},
        {"wide selection floor", H::right, FBounds{0, 0, 100, 10}, {-300, 5}, false, false,
         Drag{Drag::Scale{0.01, 1, {0, 5}}}},
        {"ceiling", H::right, square, {5000, 5}, false, false, Drag{Drag::Scale{100, 1, {0, 5}}}},
        {"top of flat selection", H::top, FBounds{0, 0, 10, 0}, {5, 5}, false, false, std::nullopt},
        {"corner of flat selection", H::topLeft, FBounds{0, 0, 10, 0}, {-10, 3}, false, false,
         Drag{Drag::Scale{2, 2, {10, 0}}}},
        {"rotate handle", H::rotate, square, {5, 5}, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The press is placed exactly on the handle, so the factors depend on the target point
        // alone.
        auto drag = Drag::scale(c.handle, c.bounds, position(c.handle, c.bounds, 0), c.to, c.free, c.fromCentre);
        EXPECT_EQ(drag, c.expected) << c.name;
    }
}

TEST(SelectionDrag, MoveAndRotate)
{
    // With the constraint on, the larger component survives and the other becomes 0. A tie goes to
    // x.
    EXPECT_EQ(Drag::move({0, 0}, {3, -3}, true), (Drag{Drag::Move{3, 0}}));
    EXPECT_EQ(Drag::move({0, 0}, {1, -3}, true), (Drag{Drag::Move{0, -3}}));
    EXPECT_EQ(Drag::move({1, 1}, {3, -3}, false), (Drag{Drag::Move{2, -4}}));
    // Puts the pointer on a circle of radius 10 around the centre (5, 5). The press at (15, 5) is
    // angle 0, so the raw angle is the expected rotation.
    auto degrees = [](double raw, bool snap) {
        const double r = raw * std::acos(-1.0) / 180;
        auto drag = Drag::rotate(square, {15, 5}, {5 + 10 * std::cos(r), 5 + 10 * std::sin(r)}, snap);
        return std::get<Drag::Rotate>(drag.value).degrees;
    };
    EXPECT_EQ(degrees(7.4, true), 0);
    // Snapping works in steps of 15°, with the switch at 7.5. The extra 1e-7 keeps rounding in the
    // cosine and sine from landing on the wrong side.
    EXPECT_EQ(degrees(7.5 + 1e-7, true), 15);
    // This snaps to -180, which is written as 180.
    EXPECT_EQ(degrees(-172.5 - 1e-7, true), 180);
    // A turn is reported the short way round: 350 - 360 = -10.
    EXPECT_NEAR(degrees(350, false), -10, 1e-9);
    EXPECT_EQ(std::get<Drag::Rotate>(Drag::rotate(square, {15, 5}, {5, -5}, false).value).pivot, (FPoint{5, 5}));
}

TEST(SelectionDrag, ApplyingIsAllOrNothing)
{
    Design design = test::makeDesign(2);
    design.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
    const Design before = design;
    EXPECT_THROW(applyDrag(design, Drag{Drag::Move{1, 1}}, {test::numberedID(1), test::numberedID(2)}),
                 ObjectTransformError);
    // The first run is unlocked and could have moved, but the lock on the second holds back both.
    EXPECT_EQ(design, before);
    EXPECT_EQ(applyDrag(design, Drag{Drag::Move{1, 1}}, {test::numberedID(1)}), std::nullopt);
    // The run started at (12, 0), and the later steps build on this moved position.
    EXPECT_EQ(design.objects[0].as<RunObject>()->path.points[0], (FPoint{13, 1}));
    (void)applyDrag(design, Drag{Drag::Rotate{90, {13, 1}}}, {test::numberedID(1)});
    // The far end was moved to (23, 6), which is (10, 5) from the pivot. A quarter turn makes that
    // (-5, 10), so it lands on (8, 11).
    EXPECT_NEAR(design.objects[0].as<RunObject>()->path.points[1].x, 8, 1e-9);
    EXPECT_NEAR(design.objects[0].as<RunObject>()->path.points[1].y, 11, 1e-9);
    // A scale returns a report, even for a plain run without imported stitches, while the move
    // above returned none.
    auto report = applyDrag(design, Drag{Drag::Scale{2, 2, {0, 0}}}, {test::numberedID(1)});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->mode, ResizeMode::densityPreserving);
}

} // namespace
} // namespace qm
