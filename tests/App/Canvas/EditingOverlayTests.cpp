/*
 * Drives the canvas overlay the way a user or assistive technology would, and checks the names and
 * help it gives for each tool, the elements for curve nodes, and the handle that adjusts a
 * footprint's offset. A test builds a design in a CanvasFixture, selects through its editor and,
 * where it needs the screen, shows a DesignCanvasWidget and processes events before reading the
 * overlay. The offset is reached by direct calls, by a mouse drag and by the handle control, and
 * all three are judged by the same editor state: design, preview and undo label. The on-screen
 * handle needs both a selected footprint and visible nodes.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QLineF>
#include <QTest>
#include <QToolTip>

#include "App/Canvas/FootprintOffsetOverlay.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Canvas/Views/FootprintOffsetHandle.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Editor/CurveTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// A knockdown under a satin: contours of a 40 × 20 mm rectangle whose right edge has two
// points of the same largest x, the upper first.
FootprintObject knockdown(double offsetMM = 2)
{
    // The second argument list names object 2 as a source, which is why the tests put
    // test::satin(2, 10) in the same design. The point {40, 0} is listed before {40, 20}, and the
    // anchor check relies on that order.
    FootprintObject value(test::base(20, "Knockdown", 1),
                          {test::line({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true)}, {test::id(2)}, 0.4, 0.2,
                          FootprintObject::Mode::knockdown);
    // The sign gives the direction from the right edge at x = 40: an offset of 2 puts the handle
    // at 42, and -3 puts it at 37.
    value.offsetMM = offsetMM;
    return value;
}

// The drawing tools name the canvas layer that takes their drags, and the stroke tools say on
// hover how to draw.
TEST(SketchOverlay, TheGestureLayerIsNamedForTheToolThatDraws)
{
    CanvasFixture f(test::design({test::run(1)}));
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu);
    widget.resize(800, 600);
    widget.show();
    QApplication::processEvents();
    auto* overlay = widget.overlay();
    struct Case {
        CanvasTool tool;
        QString name;
        QString help;
    };
    const QString strokeHelp = "Drag to draw a source path. Fill gestures close on release.";
    // The two tools without help come after two that have it, so a tooltip left over from the
    // previous tool would fail the comparison.
    const std::vector<Case> cases = {
        {CanvasTool::run, "Draw run canvas", strokeHelp},
        {CanvasTool::fill, "Draw fill canvas", strokeHelp},
        {CanvasTool::knife, "Fill knife canvas", ""},
        {CanvasTool::select, "Design canvas", ""},
    };
    for (const auto& c : cases) {
        f.model->setCurrentTool(c.tool);
        // No events are processed between choosing the tool and reading the overlay, so the name
        // and tooltip have to be right as soon as setCurrentTool returns.
        auto* accessible = QAccessible::queryAccessibleInterface(overlay);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << rawValue(c.tool);
        EXPECT_EQ(overlay->toolTip(), c.help) << rawValue(c.tool);
    }
}

// Each node handle of a curve run is an element of the canvas named by its node.
TEST(NodesOverlay, CurveHandlesCarryTheirNodeNames)
{
    // Three nodes on the curve give two segments, at x = 0 to 10 and 10 to 20.
    CanvasFixture f(test::design({test::curveRun(1, {{0, 0}, {10, 0}, {20, 0}})}));
    f.editor->setSelectedObjectID(test::id(1));
    f.model->workspace().setShowNodes(true);
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu);
    widget.resize(800, 600);
    widget.show();
    QApplication::processEvents();
    auto* accessible = QAccessible::queryAccessibleInterface(widget.overlay());
    ASSERT_NE(accessible, nullptr);
    QStringList names;
    for (int i = 0; i < accessible->childCount(); ++i) {
        auto* child = accessible->child(i);
        ASSERT_NE(child, nullptr);
        // Child widgets of the overlay are listed here too, and they have a QObject behind them.
        // The node handles are painted and have none, so a null object() tells them apart.
        if (child->object() == nullptr && !child->state().invisible) {
            names << child->text(QAccessible::Name);
            // Looking a child up by index and asking for its index must agree, since accessibility
            // clients go both ways.
            EXPECT_EQ(accessible->indexOfChild(child), i);
            EXPECT_FALSE(child->rect().isEmpty());
        }
    }
    const QStringList segment{"Start anchor", "First control", "Second control", "End anchor"};
    // Each segment reports its own four parts, so the node at x = 10 appears twice, as the end of
    // the first and the start of the second: eight names in all.
    EXPECT_EQ(names, segment + segment);
    // Nodes off: no handle elements.
    f.model->workspace().setShowNodes(false);
    // Unlike the first loop, this one counts invisible elements as well, so the handles must leave
    // the tree and not just be marked as hidden.
    int parts = 0;
    for (int i = 0; i < accessible->childCount(); ++i)
        parts += accessible->child(i)->object() == nullptr ? 1 : 0;
    EXPECT_EQ(parts, 0);
}

TEST(FootprintOffsetOverlay, HandleAtTheFirstRightmostPointMovedByTheOffset)
{
    CanvasFixture f(test::design({DesignObject(knockdown(-3)), test::satin(2, 10)}));
    // Cleared explicitly so that the check does not depend on what the fixture selects at the
    // start.
    f.editor->setSelectedObjectID(std::nullopt);
    EXPECT_FALSE(FootprintOffsetOverlay::handle(*f.editor)) << "nothing selected";
    f.editor->setSelectedObjectID(test::id(20));
    const auto handle = FootprintOffsetOverlay::handle(*f.editor);
    ASSERT_TRUE(handle);
    // Both {40, 0} and {40, 20} have the largest x; the tie goes to the first in the contour.
    EXPECT_EQ(handle->anchor, (FPoint{40, 0}));
    // The offset moves the handle along x only: 40 + (-3) = 37, with y still 0.
    EXPECT_EQ(handle->handle, (FPoint{37, 0})) << "a negative offset sits left of the anchor";
    EXPECT_EQ(FootprintOffsetOverlay::accessibleValue(2.5), "2.50 millimeters");

    auto locked = knockdown();
    locked.base.locked = true;
    // The replacement keeps id 20, so the selection still points at it and the lock alone takes
    // the handle away.
    f.editor->perform(DesignCommand::ReplaceObject{test::id(20), DesignObject(locked)}, "Lock");
    EXPECT_FALSE(FootprintOffsetOverlay::handle(*f.editor));
}

TEST(FootprintOffsetOverlay, StepsAreOneUndoStepEach)
{
    CanvasFixture f(test::design({DesignObject(knockdown()), test::satin(2, 10)}));
    f.editor->setSelectedObjectID(test::id(20));
    // The flag is the direction: true adds half a millimeter (2 to 2.5), false takes it off again.
    ASSERT_TRUE(FootprintOffsetOverlay::step(*f.editor, true)) << f.editor->lastError().value_or("");
    // Exact comparison works because multiples of 0.5 have an exact binary form.
    EXPECT_EQ(f.editor->design().objects[0].as<FootprintObject>()->offsetMM, 2.5);
    EXPECT_EQ(f.editor->undoLabel(), "Adjust Footprint Offset");
    ASSERT_TRUE(FootprintOffsetOverlay::step(*f.editor, false));
    EXPECT_EQ(f.editor->design().objects[0].as<FootprintObject>()->offsetMM, 2.0);
    f.editor->undo();
    f.editor->undo();
    // With no label left there is nothing more to undo, so the two steps put no more than two
    // entries in the history.
    EXPECT_FALSE(f.editor->undoLabel());
}

// Dragging the handle on the canvas as a user would, on the software and the OpenGL views.
TEST(FootprintOffsetOverlay, DraggingTheHandleCommitsOneStep)
{
    for (const auto kind : {CanvasSurfaceKind::cpu, CanvasSurfaceKind::gpu}) {
        CanvasFixture f(test::design({DesignObject(knockdown()), test::satin(2, 10)}));
        f.editor->setSelectedObjectID(test::id(20));
        f.model->workspace().setShowNodes(true);
        DesignCanvasWidget widget(f.model.get(), kind);
        // The widget may settle on another surface than the one asked for. Going on would then
        // test the software view twice under the wrong name.
        if (widget.surfaceKind() != kind)
            continue; // no OpenGL renderer on this display
        if (widget.cpuView())
            widget.cpuView()->setSynchronous(true);
        widget.resize(800, 600);
        widget.show();
        // The view fits the design at its first sized frame; zoom only after that, so the
        // handle is not moved between reading its place and pressing it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        QApplication::processEvents();
        f.model->canvas().setZoom(300);
        QApplication::processEvents();
        auto* overlay = widget.overlay();
        const auto start = overlay->footprintHandlePoint();
        // The point is empty when no handle is painted, and everything below is measured from it.
        ASSERT_TRUE(start);
        // The pointer passes through the handle to the canvas, which shows the handle's help on
        // hover where the handle is painted.
        {
            QApplication::processEvents();
            const QPoint over = start->toPoint();
            // Sending the help event directly avoids waiting for the hover delay. It goes to the
            // overlay and not to the handle control, because the overlay must answer for the place
            // where the handle is painted.
            QHelpEvent hover(QEvent::ToolTip, over, overlay->mapToGlobal(over));
            QApplication::sendEvent(overlay, &hover);
            EXPECT_EQ(QToolTip::text().toStdString(), FootprintOffsetOverlay::toolTip);
            QToolTip::hideText();
        }
        const auto& canvas = f.model->canvas();
        // 5 mm to the right in view points, whatever the zoom.
        const auto a = *canvas.viewPoint({42, 0}), b = *canvas.viewPoint({47, 0});
        // The handle starts at 40 + 2 = 42 mm, and the view distance between x = 42 and x = 47 is
        // 5 mm at the current zoom. It is rounded to a whole point because mouse positions are
        // integers.
        const QPoint press = start->toPoint(), end = press + QPoint(int(std::lround(b.x - a.x)), 0);
        const QString name = kind == CanvasSurfaceKind::cpu ? "footprint-offset-cpu" : "footprint-offset-gl";
        test::screenshot(&widget, name + "-before");
        QTest::mousePress(overlay, Qt::LeftButton, {}, press);
        QTest::mouseMove(overlay, press + QPoint(3, 0));
        QTest::mouseMove(overlay, end);
        // While the button is held, the new offset lives in the editor's preview object.
        ASSERT_TRUE(f.editor->previewObject()) << f.editor->lastError().value_or("");
        const double previewed = f.editor->previewObject()->as<FootprintObject>()->offsetMM;
        // 2 mm plus the 5 mm drag gives 7; the tolerance covers rounding the press and end to
        // whole points.
        EXPECT_NEAR(previewed, 7, 0.2);
        test::screenshot(&widget, name + "-dragging");
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, end);
        EXPECT_FALSE(f.editor->previewObject());
        EXPECT_EQ(f.editor->undoLabel(), "Adjust Footprint Offset");
        // The tight tolerance means that the release commits the value last previewed, not one
        // measured anew.
        EXPECT_NEAR(f.editor->design().objects[0].as<FootprintObject>()->offsetMM, previewed, 1e-9);
        test::screenshot(&widget, name + "-after");
        f.editor->undo();
        // A single undo brings back the 2 mm, so the mouse moves along the way added no steps of
        // their own.
        EXPECT_EQ(f.editor->design().objects[0].as<FootprintObject>()->offsetMM, 2);

        // Switching the nodes off during a drag drops the preview and changes nothing.
        QTest::mousePress(overlay, Qt::LeftButton, {}, press);
        // The press and end points can be used again: the undo put the handle back at 42 mm and
        // the zoom has not changed.
        QTest::mouseMove(overlay, end);
        ASSERT_TRUE(f.editor->previewObject());
        f.model->workspace().setShowNodes(false);
        QApplication::processEvents();
        EXPECT_FALSE(f.editor->previewObject());
        // The release arrives after the drag has been dropped, and must not commit the offset it
        // had reached.
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, end);
        EXPECT_EQ(f.editor->design().objects[0].as<FootprintObject>()->offsetMM, 2);
    }
}

// The handle is a control of its own: Tab reaches it, the arrow keys step the offset, and
// assistive technology adjusts it; each step is one undo step and the control follows it.
TEST(FootprintOffsetOverlay, TheHandleStepsByKeyboardAndAccessibility)
{
    CanvasFixture f(test::design({DesignObject(knockdown()), test::satin(2, 10)}));
    f.editor->setSelectedObjectID(test::id(20));
    f.model->workspace().setShowNodes(true);
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu);
    if (widget.cpuView())
        widget.cpuView()->setSynchronous(true);
    widget.resize(800, 600);
    widget.show();
    QApplication::processEvents();
    auto* overlay = widget.overlay();
    auto* handle = overlay->findChild<FootprintOffsetHandle*>("footprintOffsetHandle");
    ASSERT_NE(handle, nullptr);
    // Reads the committed design afresh on each call, so a preview alone would not satisfy the
    // checks.
    const auto offset = [&] { return f.editor->design().objects[0].as<FootprintObject>()->offsetMM; };
    // The control and the painted handle are placed separately, so this is checked again after
    // every step. A failed ASSERT_TRUE leaves only this lambda, and the test itself goes on.
    const auto expectOverThePaintedHandle = [&] {
        const auto point = overlay->footprintHandlePoint();
        ASSERT_TRUE(point);
        EXPECT_TRUE(handle->isVisible());
        // Widget geometry is in whole points while the painted handle is not, so the centres may
        // differ by up to one point.
        EXPECT_LE(QLineF(QRectF(handle->geometry()).center(), *point).length(), 1.0);
    };
    expectOverThePaintedHandle();
    // Tab from the canvas reaches the handle: it is the next shown control in the focus chain.
    QWidget* next = overlay->nextInFocusChain();
    // The focus chain is a ring, so the walk ends at the overlay if nothing else qualifies.
    // Hidden, disabled and non-Tab widgets are passed over, as the Tab key does.
    while (next != overlay && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, handle);
    EXPECT_EQ(handle->toolTip().toStdString(), FootprintOffsetOverlay::toolTip);

    // This interface is kept for the whole test, so its value text has to follow the design
    // without a new query.
    auto* accessible = QAccessible::queryAccessibleInterface(handle);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Footprint offset");
    EXPECT_EQ(accessible->text(QAccessible::Value), "2.00 millimeters");
    auto* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}));

    // One input and the offset it must lead to; the name is printed when a check fails.
    struct Step {
        const char* by;
        std::function<void()> run;
        double expected;
    };
    // The steps build on one another: from 2.0 up to 3.5 by three increases, then down to 1.5 by
    // four decreases. Reordering or removing one changes the expected values after it.
    const std::vector<Step> steps = {
        {"increase action", [&] { actions->doAction(QAccessibleActionInterface::increaseAction()); }, 2.5},
        {"Right", [&] { QTest::keyClick(handle, Qt::Key_Right); }, 3.0},
        {"Up", [&] { QTest::keyClick(handle, Qt::Key_Up); }, 3.5},
        {"Minus", [&] { QTest::keyClick(handle, Qt::Key_Minus); }, 3.0},
        {"Left", [&] { QTest::keyClick(handle, Qt::Key_Left); }, 2.5},
        {"decrease action", [&] { actions->doAction(QAccessibleActionInterface::decreaseAction()); }, 2.0},
        {"Down", [&] { QTest::keyClick(handle, Qt::Key_Down); }, 1.5},
    };
    handle->setFocus(Qt::TabFocusReason);
    for (const auto& step : steps) {
        step.run();
        // Lets the control move to the new place of the handle before its position is compared.
        QApplication::processEvents();
        EXPECT_EQ(offset(), step.expected) << step.by;
        EXPECT_EQ(f.editor->undoLabel(), "Adjust Footprint Offset") << step.by;
        EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(),
                  FootprintOffsetOverlay::accessibleValue(step.expected)) << step.by;
        expectOverThePaintedHandle();
    }
    test::screenshot(&widget, "footprint-offset-handle-focused");
    // Seven steps need seven undos; a step that left two entries would leave a label behind.
    for (std::size_t i = 0; i < steps.size(); ++i)
        f.editor->undo();
    EXPECT_EQ(offset(), 2);
    EXPECT_FALSE(f.editor->undoLabel()) << "one undo step each";

    // No footprint handle, no control: nodes off, or another object selected.
    f.model->workspace().setShowNodes(false);
    QApplication::processEvents();
    EXPECT_FALSE(handle->isVisible());
    // Nodes are shown again, so the selection of the satin is the only reason left for the control
    // to hide.
    f.model->workspace().setShowNodes(true);
    f.editor->setSelectedObjectID(test::id(2));
    QApplication::processEvents();
    EXPECT_FALSE(handle->isVisible());
    // The action interface outlives the control's visibility, so an increase sent to the hidden
    // control must leave the footprint alone.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(offset(), 2);
}

} // namespace
} // namespace qm
