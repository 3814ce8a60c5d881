/*
 * Drives a CanvasPointerInput with hand-made presses, drags, releases, wheel turns and pinches,
 * and checks what reaches the camera, the click callback and the object drag callbacks. Each test
 * builds a fresh fixture with one stitched run; the fixture's callbacks write into a recorder that
 * the test reads afterwards. A gesture runs from pressed through dragged to released, and the
 * press decides whether it may become an object drag or a pan. Positions are in backing pixels, so
 * they are taken from the fixture after the zoom is set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "App/Canvas/CanvasPointerInput.h"
#include "App/Playback/StitchInspector.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// What the callbacks saw. A click holds the object's id (empty over bare fabric), the modifiers
// and the click count. A move holds the press position and the current position. Setting allow to
// false before a press makes the object refuse to be dragged.
struct Recorder {
    std::vector<std::tuple<std::optional<Uuid>, Qt::KeyboardModifiers, int>> clicks;
    std::vector<std::pair<Float2, Float2>> moves;
    int ended = 0;
    bool allow = true;
};

// The callbacks capture this, so a fixture has to stay where it was built. The base class is
// constructed first, which gives input a canvas and an inspector to point to, and rec is declared
// before input so that it outlives the callbacks that write to it.
struct PointerFixture : CanvasFixture {
    Recorder rec;
    CanvasPointerInput input;
    // Without the inspector the input gets a null pointer and has no means of finding objects, so
    // a press over the stitch behaves like a press on fabric.
    PointerFixture(bool withInspector = true)
        : CanvasFixture(test::design({test::run(1, 0, 0)})),
          input(&canvas(), withInspector ? &model->inspector() : nullptr)
    {
        input.setOnClick([this](std::optional<Uuid> id, Qt::KeyboardModifiers m, int n) { rec.clicks.emplace_back(id, m, n); });
        CanvasObjectDrag drag;
        drag.canBegin = [this](const Uuid&) { return rec.allow; };
        drag.changed = [this](const Uuid&, Float2 press, Float2 current, Qt::KeyboardModifiers) {
            rec.moves.emplace_back(press, current);
        };
        drag.ended = [this] { ++rec.ended; };
        input.setObjectDrag(drag);
    }
    Float2 onStitch() { return pixel(10, 0); }
    // 30 mm away from the point used for the stitch, about 170 pixels at 100 % and backing scale
    // 2. That is well clear of the run but still inside the 600 pixel high view.
    Float2 onFabric() { return pixel(10, 30); }
};

TEST(CanvasPointerInput, PressWithoutMovementClicksTheObjectUnderThePointer)
{
    PointerFixture f;
    f.input.pressed(f.onStitch());
    // The open hand shows that the press found an object that may be dragged. No drag has started
    // yet, so the release still counts as a click.
    EXPECT_EQ(f.input.cursor(), CanvasPointerInput::Cursor::openHand);
    // Modifiers and click count come with the release; the press is given neither.
    f.input.released(f.onStitch(), Qt::ShiftModifier, 1);
    ASSERT_EQ(f.rec.clicks.size(), 1u);
    EXPECT_EQ(std::get<0>(f.rec.clicks[0]), test::id(1));
    EXPECT_EQ(std::get<1>(f.rec.clicks[0]), Qt::ShiftModifier);
    EXPECT_EQ(std::get<2>(f.rec.clicks[0]), 1);
    f.input.pressed(f.onStitch());
    f.input.released(f.onStitch(), {}, 2);
    EXPECT_EQ(std::get<2>(f.rec.clicks[1]), 2);
    // No drag began, so none may be reported as ended. An unmatched end could make a listener
    // finish a move that it never started.
    EXPECT_EQ(f.rec.ended, 0);
    EXPECT_EQ(f.input.cursor(), CanvasPointerInput::Cursor::arrow);
}

TEST(CanvasPointerInput, DragThresholdSeparatesClicksFromPans)
{
    // Backing scale 2: the threshold is 4 points = 8 pixels, strictly exceeded.
    struct Row {
        float movePoints;
        bool clicks;
    };
    // At two pixels per point the rows move 6, 8 and 10 pixels. The 4 point row lies exactly on
    // the threshold and must still click.
    const Row rows[] = {{3, true}, {4, true}, {5, false}};
    for (const auto& row : rows) {
        PointerFixture f;
        const auto centre = f.canvas().camera().center;
        const Float2 start = f.onFabric();
        const Float2 end{start.x + row.movePoints * 2, start.y};
        f.input.pressed(start);
        f.input.dragged(end, {});
        f.input.released(end, {}, 1);
        EXPECT_EQ(f.rec.clicks.size(), row.clicks ? 1u : 0u) << row.movePoints;
        if (row.clicks) {
            // A click on bare fabric is reported with an empty id, not swallowed, so a listener
            // can tell it from no click at all.
            EXPECT_FALSE(std::get<0>(f.rec.clicks[0]));
            EXPECT_EQ(f.canvas().camera().center, centre);
        } else {
            EXPECT_NE(f.canvas().camera().center, centre);
        }
    }
}

// Movement below the threshold is dropped for good. Of the 30 pixels travelled here, the first 6
// are lost and the camera moves by 4 + 20 = 24, which avoids a jump at the moment the pan starts.
TEST(CanvasPointerInput, MovementBeforeTheThresholdIsNotPanned)
{
    PointerFixture f;
    const auto centre = f.canvas().camera().center;
    const float scale = f.canvas().camera().scale();
    const Float2 start = f.onFabric();
    f.input.pressed(start);
    f.input.dragged({start.x + 6, start.y}, {});  // 3 points: still a press
    EXPECT_EQ(f.canvas().camera().center, centre);
    f.input.dragged({start.x + 10, start.y}, {}); // crosses: pans by this event's 4 pixels only
    // Dragging right moves the camera centre left, so the design follows the pointer. Dividing
    // pixels by the scale gives millimetres.
    EXPECT_NEAR(f.canvas().camera().center.x, centre.x - 4 / scale, 1e-5);
    f.input.dragged({start.x + 30, start.y}, {});
    f.input.released({start.x + 30, start.y}, {}, 1);
    EXPECT_NEAR(f.canvas().camera().center.x, centre.x - 24 / scale, 1e-5);
    EXPECT_TRUE(f.rec.clicks.empty());
}

// A move carries absolute positions, not steps: the press point stays the same in each report, and
// a listener gets the whole offset as current minus press. Missing one report therefore loses
// nothing.
TEST(CanvasPointerInput, ObjectDragReportsPressAndCurrentAndNeverPans)
{
    PointerFixture f;
    const auto centre = f.canvas().camera().center;
    const Float2 press = f.onStitch();
    f.input.pressed(press);
    f.input.dragged({press.x + 20, press.y}, Qt::ShiftModifier);
    f.input.dragged({press.x + 40, press.y + 10}, {});
    f.input.released({press.x + 40, press.y + 10}, {}, 1);
    ASSERT_EQ(f.rec.moves.size(), 2u);
    EXPECT_EQ(f.rec.moves[0].first, press);
    EXPECT_EQ(f.rec.moves[1].first, press);
    EXPECT_EQ(f.rec.moves[1].second, (Float2{press.x + 40, press.y + 10}));
    // The release ends the drag once and is not reported as a click as well, although it comes
    // over the canvas with a click count of 1.
    EXPECT_EQ(f.rec.ended, 1);
    EXPECT_TRUE(f.rec.clicks.empty());
    EXPECT_EQ(f.canvas().camera().center, centre);
}

TEST(CanvasPointerInput, RefusedOrMissingInspectorPans)
{
    for (bool withInspector : {true, false}) {
        PointerFixture f(withInspector);
        f.rec.allow = false;
        const auto centre = f.canvas().camera().center;
        const Float2 press = f.onStitch();
        f.input.pressed(press);
        // The closed hand is there before any movement, so permission is asked at the press and
        // not when the threshold is crossed.
        EXPECT_EQ(f.input.cursor(), CanvasPointerInput::Cursor::closedHand);
        f.input.dragged({press.x + 30, press.y}, {});
        f.input.released({press.x + 30, press.y}, {}, 1);
        EXPECT_TRUE(f.rec.moves.empty());
        EXPECT_NE(f.canvas().camera().center, centre);
        // A click without an inspector is not reported.
        f.input.pressed(press);
        f.input.released(press, {}, 1);
        // Refusing a drag does not refuse a click. The id is left unchecked, because the pan has
        // shifted the design by 30 pixels under this position.
        EXPECT_EQ(f.rec.clicks.size(), withInspector ? 1u : 0u);
    }
}

TEST(CanvasPointerInput, WheelPansAndCtrlWheelZooms)
{
    // As in Linux drawing programs: the wheel pans vertically, Shift+wheel horizontally,
    // Ctrl+wheel zooms about the pointer (Alt too: some window managers keep Ctrl+wheel).
    struct Row {
        const char* name;
        Float2 delta;
        bool precise;
        Qt::KeyboardModifiers modifiers;
        // A zoom row gives the expected ratio of new to old zoom; 200 % times 1.1 must end at 220
        // %.
        double factor; // 0: pans instead
        // In points, so the checks multiply by 2 for pixels and divide by the scale for
        // millimetres. One notch pans 40 points, which is 80 pixels, while a precise delta is
        // already in points and is used as it comes.
        Float2 panPoints;
    };
    // Ctrl wins over Shift. Shift turns a vertical delta sideways but leaves one that already
    // arrives sideways alone, since turning it twice would undo it. With Alt a horizontal delta
    // zooms too. A precise delta of 10 zooms by exp(0.1), so opposite scrolls cancel exactly.
    const Row rows[] = {
        {"notch up pans up", {0, 1}, false, {}, 0, {0, 40}},
        {"notch down pans down", {0, -1}, false, {}, 0, {0, -40}},
        {"shift notch pans sideways", {0, -1}, false, Qt::ShiftModifier, 0, {-40, 0}},
        {"shift notch delivered sideways", {-1, 0}, false, Qt::ShiftModifier, 0, {-40, 0}},
        {"horizontal wheel pans sideways", {1, 0}, false, {}, 0, {40, 0}},
        {"ctrl notch up zooms in", {0, 1}, false, Qt::ControlModifier, 1.1, {}},
        {"ctrl notch down zooms out", {0, -1}, false, Qt::ControlModifier, 1 / 1.1, {}},
        {"ctrl shift notch zooms", {0, 1}, false, Qt::ControlModifier | Qt::ShiftModifier, 1.1, {}},
        {"ctrl precise", {0, 10}, true, Qt::ControlModifier, std::exp(0.1), {}},
        {"alt precise", {0, 10}, true, Qt::AltModifier, std::exp(0.1), {}},
        {"alt vertical wheel arrives horizontal on X11", {1, 0}, false, Qt::AltModifier, 1.1, {}},
        {"touchpad scroll", {3, -4}, true, {}, 0, {3, -4}},
        {"shift touchpad scroll", {0, 5}, true, Qt::ShiftModifier, 0, {5, 0}},
    };
    for (const auto& row : rows) {
        PointerFixture f;
        f.canvas().setZoom(200);
        // Taken after setZoom: at 200 % the stitch lies twice as far from the view's centre as at
        // 100 %.
        const auto anchor = f.onStitch();
        const auto before = f.canvas().scenePoint(anchor);
        const auto centre = f.canvas().camera().center;
        f.input.wheel(anchor, row.delta, row.precise, row.modifiers);
        if (row.factor > 0) {
            EXPECT_NEAR(f.canvas().camera().zoomPercent, 200 * row.factor, 1e-2) << row.name;
            const auto after = f.canvas().scenePoint(anchor);
            EXPECT_NEAR(after->x, before->x, 1e-3) << row.name;
        } else {
            EXPECT_FLOAT_EQ(f.canvas().camera().zoomPercent, 200) << row.name;
            const float s = f.canvas().camera().scale();
            EXPECT_NEAR(f.canvas().camera().center.x, centre.x - row.panPoints.x * 2 / s, 1e-4) << row.name;
            EXPECT_NEAR(f.canvas().camera().center.y, centre.y - row.panPoints.y * 2 / s, 1e-4) << row.name;
        }
        // Over a stitch, no wheel ever clicks or moves an object.
        EXPECT_TRUE(f.rec.clicks.empty()) << row.name;
        EXPECT_TRUE(f.rec.moves.empty()) << row.name;
    }
}

TEST(CanvasPointerInput, APanOnlyPressPansOverAnObjectAndNeverClicksIt)
{
    PointerFixture f;
    f.canvas().setZoom(200);
    const auto centre = f.canvas().camera().center;
    const float s = f.canvas().camera().scale();
    const auto start = f.onStitch();
    // The second argument asks for a pan whatever lies under the pointer. The object allows
    // dragging here, so it is this flag alone that prevents the move.
    f.input.pressed(start, true);
    EXPECT_EQ(f.input.cursor(), CanvasPointerInput::Cursor::closedHand);
    EXPECT_FALSE(f.input.movingObject());
    f.input.dragged({start.x + 30, start.y + 20}, {});
    f.input.released({start.x + 30, start.y + 20}, {}, 1);
    EXPECT_TRUE(f.rec.moves.empty());
    EXPECT_EQ(f.rec.ended, 0);
    EXPECT_TRUE(f.rec.clicks.empty());
    EXPECT_NEAR(f.canvas().camera().center.x, centre.x - 30 / s, 1e-3);
    EXPECT_NEAR(f.canvas().camera().center.y, centre.y - 20 / s, 1e-3);
    // A middle click without movement selects nothing either.
    f.input.pressed(start, true);
    f.input.released(start, {}, 1);
    EXPECT_TRUE(f.rec.clicks.empty());
    // The next plain press is a normal one again.
    f.input.pressed(start);
    f.input.released(start, {}, 1);
    // The pan-only flag belongs to one press. If it outlived the release, this click would be
    // lost.
    EXPECT_EQ(f.rec.clicks.size(), 1u);
}

TEST(CanvasPointerInput, PinchZoomsAboutThePointer)
{
    PointerFixture f;
    const auto anchor = f.pixel(-5, 3);
    const auto before = f.canvas().scenePoint(anchor);
    // The amount is a change relative to 1, so 0.5 multiplies the zoom by 1.5 and takes 100 % to
    // 150 %.
    f.input.pinch(anchor, 0.5);
    EXPECT_NEAR(f.canvas().camera().zoomPercent, 150, 1e-3);
    const auto after = f.canvas().scenePoint(anchor);
    EXPECT_NEAR(after->x, before->x, 1e-3);
    EXPECT_NEAR(after->y, before->y, 1e-3);
}

// The hover depends on both the pointer position and the segments drawn so far, so a change in
// either has to update it.
TEST(CanvasPointerInput, HoverFollowsPointerAndPlayback)
{
    PointerFixture f;
    f.input.pointerMoved(f.onStitch());
    ASSERT_TRUE(f.model->inspector().hover());
    f.input.pointerLeft();
    EXPECT_FALSE(f.model->inspector().hover());
    f.input.pointerMoved(f.onStitch());
    EXPECT_TRUE(f.model->inspector().hover());
    // Playback at 0 draws nothing, so nothing can be hovered.
    f.input.setVisibleSegments(0);
    EXPECT_FALSE(f.model->inspector().hover());
    // No pointer event comes between these calls. The hover returns because the input remembers
    // the last position and tests it again once everything is drawn.
    f.input.setVisibleSegments(std::nullopt);
    EXPECT_TRUE(f.model->inspector().hover());
}

} // namespace
} // namespace qm
