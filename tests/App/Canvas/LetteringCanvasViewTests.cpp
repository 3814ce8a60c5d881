/*
 * Clicks, types and drags on a shown canvas to check how lettering is placed, edited in place and
 * resized, and what each gesture leaves in the undo history. A click with the text tool adds an
 * object and opens a CanvasTextEntry over it. Typing changes only the editor's preview object;
 * Return or leaving the field commits it as one step, and Escape drops it. The entry comes and
 * goes with the edit, so the tests process events after each change and look it up again.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Canvas/Views/LetteringPlacementOverlay.h"
#include "Engine/Editing/UndoStack.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Editor/SewingCheck.h"

namespace qm {
namespace {

using test::CanvasFixture;

// Maps millimeters to the whole view points that QTest takes. The rounding is why positions are
// later compared with a tolerance. The canvas must be able to map the point, since the result is
// dereferenced directly.
QPoint viewPoint(CanvasFixture& f, float xMM, float yMM)
{
    const auto p = *f.canvas().viewPoint({xMM, yMM});
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

// Null means that no entry is open, or that the widget has no placement overlay. Call it again
// after an edit ends or starts, as the earlier pointer belongs to the earlier entry.
CanvasTextEntry* entryOf(DesignCanvasWidget& widget)
{
    auto* overlay = widget.findChild<LetteringPlacementOverlay*>();
    return overlay ? overlay->entry() : nullptr;
}

// Looks at the last object of the committed design, never at the preview, and gives null when the
// design is empty or that object is not lettering. The pointer leads into the design, so it is
// fetched anew after each change.
const LetteringObject* lettering(CanvasFixture& f)
{
    return f.editor->design().objects.empty() ? nullptr : f.editor->design().objects.back().as<LetteringObject>();
}

// A drag in steps, the positions fixed on the screen while the widget may move under them.
void mouseDrag(QWidget* widget, QPoint from, QPoint to)
{
    // The start is fixed in screen coordinates before the press, because a handle may follow the
    // pointer and take its own coordinates with it.
    const QPointF globalFrom = widget->mapToGlobal(QPointF(from));
    const QPointF delta = QPointF(to - from);
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        // Quarter steps: a drag of 4 points visits 1, 2, 3 and 4.
        const QPointF global = globalFrom + delta * (step / 4.0);
        // Converted anew for each move. If the handle has followed the pointer by 10 points, the
        // local position stays the same although the screen position went 10 further.
        const QPointF local = widget->mapFromGlobal(global);
        // No button changes during a move, hence NoButton, but the left one is given as held so
        // that the move counts as a drag.
        QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(widget, &move);
        // Gives the widget time to move before the next position is converted.
        QTest::qWait(20);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->mapFromGlobal(globalFrom + delta).toPoint());
}

TEST(LetteringCanvasViews, PlaceTextAndEditItInPlaceOnBothSurfaces)
{
    for (const auto kind : {CanvasSurfaceKind::cpu, CanvasSurfaceKind::gpu}) {
        CanvasFixture f(test::design({}, 0));
        DesignCanvasWidget widget(f.model.get(), kind, f.settings.get());
        if (kind == CanvasSurfaceKind::gpu && widget.surfaceKind() != CanvasSurfaceKind::gpu)
            continue; // no OpenGL on this display
        const std::string name = kind == CanvasSurfaceKind::cpu ? "cpu" : "gl";
        widget.resize(800, 600);
        widget.show();
        widget.activateWindow();
        // Keyboard focus needs an active window, and the entry's focus is checked below.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
        f.model->setCurrentTool(CanvasTool::text);
        auto* input = widget.overlay();

        // A press that moves 4 points places nothing; a click places "Text" and opens the entry.
        mouseDrag(input, viewPoint(f, 10, 20), viewPoint(f, 10, 20) + QPoint(4, 0));
        EXPECT_TRUE(f.editor->design().objects.empty()) << name;
        QTest::mouseClick(input, Qt::LeftButton, {}, viewPoint(f, 10, 20));
        ASSERT_NE(lettering(f), nullptr) << name;
        EXPECT_EQ(lettering(f)->text, "Text");
        // The click was rounded to a whole view point, so the origin can be slightly off 10 mm.
        EXPECT_NEAR(lettering(f)->parameters.origin->x, 10, 0.5);
        EXPECT_EQ(f.editor->undoLabel(), "Add Lettering");
        // Placing puts the tool away, so the next click does not add a second lettering.
        EXPECT_EQ(f.model->sketchTool(), SketchTool::none);
        QApplication::processEvents();
        auto* entry = entryOf(widget);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_TRUE(entry->isVisible());
        EXPECT_TRUE(entry->hasFocus());
        // The object's text is "Text" but the field is empty and shows that word as its
        // placeholder, so typing replaces it with no need to select it first.
        EXPECT_EQ(entry->text(), "");
        EXPECT_EQ(entry->placeholderText(), "Text");
        EXPECT_EQ(entry->accessibleName(), "Text on canvas");
        // Anchored at the baseline origin: a field of minimum width starts there.
        const QPoint origin = viewPoint(f, 10, 20);
        // A centre 60 points right of the origin means a field 120 points wide that begins at the
        // origin.
        EXPECT_NEAR(entry->geometry().center().x(), origin.x() + 60, 2);

        // Typing previews every change; Return makes one "Text" step.
        QTest::keyClicks(entry, "Anna");
        // Previews come at most once a frame: the last one arrives within a few frames, later
        // on a loaded machine.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto& preview = f.editor->previewObject();
                return preview && preview->as<LetteringObject>() && preview->as<LetteringObject>()->text == "Anna";
            },
            20000))
            << name;
        EXPECT_EQ(f.editor->previewObject()->as<LetteringObject>()->text, "Anna");
        // The typed text is only in the preview so far; the design keeps the old one until Return.
        EXPECT_EQ(lettering(f)->text, "Text");
        // The zoom check runs here because the field must still be open; Return below removes it.
        if (kind == CanvasSurfaceKind::cpu)
            for (const double zoom : {50.0, 400.0}) {
                f.canvas().setZoom(zoom);
                // The baseline origin a third of the way into the view.
                const auto at = *f.canvas().viewPoint({10, 20});
                const float scale = float(f.canvas().backingScale());
                // The distances are in view points and pan is given them times the backing scale:
                // at a scale of 2, a shift of 10 points is passed as 20.
                f.canvas().pan({(260 - at.x) * scale, (200 - at.y) * scale});
                QTest::qWait(30);
                // The field stays above the baseline handles that crowd its corner.
                const auto siblings = entry->parentWidget()->children();
                const auto entryAt = siblings.indexOf(entry);
                for (auto* handle : entry->parentWidget()->findChildren<LetteringBaselineHandle*>(
                         Qt::FindDirectChildrenOnly))
                    EXPECT_LT(siblings.indexOf(handle), entryAt) << zoom;
                test::screenshot(&widget, QString("canvas-text-entry-%1").arg(int(zoom)));
            }
        QTest::keyClick(entry, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(lettering(f)->text, "Anna");
        EXPECT_EQ(f.editor->undoLabel(), "Text");
        // Two steps in all: the placing and the typed text, however many previews came between.
        EXPECT_EQ(f.editor->undoStack().depth(), 2);
        EXPECT_EQ(entryOf(widget), nullptr);
        // The committed lettering must also sew well: no short stitches and no jumps left
        // untrimmed.
        const auto faults = test::sewingFaults(f.editor->design());
        EXPECT_EQ(faults.shortStitches, 0u) << name << faults.where;
        EXPECT_EQ(faults.untrimmedJumps, 0u) << name << faults.where;

        // Reopened on the lettering: typing then Escape leaves the design and history alone.
        f.model->workspace().setEditingTextID(lettering(f)->base.id);
        QApplication::processEvents();
        // The first entry is gone since Return, so the pointer has to be fetched again.
        entry = entryOf(widget);
        ASSERT_NE(entry, nullptr);
        // This time the field holds the real text, not a placeholder, so the keys typed next
        // change "Anna" itself.
        EXPECT_EQ(entry->text(), "Anna");
        entry->setFocus();
        QTest::keyClicks(entry, "-Lena");
        QTest::keyClick(entry, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(lettering(f)->text, "Anna");
        // Escape has to clear the preview too, or the canvas would go on showing the abandoned
        // text.
        EXPECT_FALSE(f.editor->previewObject());
        EXPECT_EQ(f.editor->undoStack().depth(), 2);

        // Blank text keeps the previous text and adds no step.
        f.model->workspace().setEditingTextID(lettering(f)->base.id);
        QApplication::processEvents();
        entry = entryOf(widget);
        ASSERT_NE(entry, nullptr);
        entry->setFocus();
        // Selected first so that the spaces replace the text. Added to it they would give "Anna"
        // with trailing spaces, which is not blank.
        entry->selectAll();
        QTest::keyClicks(entry, "  ");
        QTest::keyClick(entry, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(lettering(f)->text, "Anna");
        // Still the two steps from before: neither the cancelled edit nor the blank one was
        // recorded.
        EXPECT_EQ(f.editor->undoStack().depth(), 2);
    }
}

// The entry grows from one to four visible lines; Shift+Return types a line break, Return
// finishes, and Tab leaves the field instead of typing a tab.
TEST(LetteringCanvasViews, TheEntryTakesSeveralLinesAndReturnFinishes)
{
    CanvasFixture f(test::design({DesignObject(test::satinLettering(1, "Ann"))}));
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu, f.settings.get());
    widget.resize(800, 600);
    widget.show();
    widget.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    f.editor->setSelectedObjectID(test::id(1));
    f.model->workspace().setEditingTextID(test::id(1));
    QApplication::processEvents();
    auto* entry = entryOf(widget);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->hasFocus());
    EXPECT_EQ(entry->text(), "Ann");
    // Measured before any line break is typed, as the base for the height checks below.
    const int oneLine = entry->height();
    QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(entry, "Bo");
    EXPECT_EQ(entry->text(), "Ann\nBo");
    EXPECT_GT(entry->height(), oneLine);
    const int twoLines = entry->height();
    // Four more lines after "Ann" and "Bo" make six, two beyond what the field shows.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(entry, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(entry, "C");
    }
    // Six lines typed, four shown.
    const int fourLines = entry->height();
    EXPECT_GT(fourLines, twoLines);
    // The growth from one line to two is the height of a line, so four lines add three of them.
    // With heights of 30 and 48, for example, four lines would be 84.
    EXPECT_NEAR(fourLines - oneLine, 3 * (twoLines - oneLine), 3);
    const std::string typed = "Ann\nBo\nC\nC\nC\nC";
    // Waits for the preview to catch up with the last key, as previews are held to one a frame.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& preview = f.editor->previewObject();
            return preview && preview->as<LetteringObject>() && preview->as<LetteringObject>()->text == typed;
        },
        20000));
    // Moves the focus on, which ends the edit in the same way as Return.
    QTest::keyClick(entry, Qt::Key_Tab);
    EXPECT_FALSE(entry->text().contains('\t'));
    QApplication::processEvents();
    // Leaving the field finished it, with the line breaks.
    EXPECT_EQ(lettering(f)->text, typed);
    EXPECT_EQ(f.editor->undoLabel(), "Text");
}

// The empty design's prompt is one element for assistive technology, and never takes a click.
TEST(LetteringCanvasViews, TheEmptyPromptIsOneElement)
{
    CanvasFixture f(test::design({}, 0));
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu, f.settings.get());
    widget.resize(800, 600);
    widget.show();
    QApplication::processEvents();
    auto* overlay = widget.findChild<LetteringPlacementOverlay*>();
    ASSERT_NE(overlay, nullptr);
    auto* prompt = overlay->prompt();
    ASSERT_TRUE(prompt->isVisible());
    auto* accessible = QAccessible::queryAccessibleInterface(prompt);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name),
              "Nothing here yet. Pick Text and click the fabric to type, draw with Run or Fill, or drag artwork in.");
    // With no child elements, a screen reader meets the prompt as one sentence and not as separate
    // pieces.
    EXPECT_EQ(accessible->childCount(), 0);
    // Mouse events pass through to the widget below, so a click on the prompt still reaches the
    // canvas.
    EXPECT_TRUE(prompt->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LE(prompt->width(), 320);
    EXPECT_NEAR(prompt->geometry().center().x(), overlay->width() / 2, 2);
    // Choosing a drawing tool is enough to hide the prompt; the design is still empty here.
    f.model->setCurrentTool(CanvasTool::run);
    QApplication::processEvents();
    EXPECT_FALSE(prompt->isVisible());
}

TEST(LetteringCanvasViews, DraggingTheCapHeightHandleIsOneStep)
{
    CanvasFixture f(test::design({DesignObject(test::satinLettering(1, "Cap"))}));
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu, f.settings.get());
    widget.resize(800, 600);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    f.editor->setSelectedObjectID(test::id(1));
    QApplication::processEvents();
    auto* overlay = widget.findChild<LetteringPlacementOverlay*>();
    ASSERT_NE(overlay, nullptr);
    std::vector<std::string> names;
    for (auto* view : overlay->handleViews())
        names.push_back(view->accessibleName().toStdString());
    // The order is checked as well as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"Lettering origin", "Lettering cap height", "Bend lettering"}));
    auto* height = widget.findChild<LetteringBaselineHandle*>("letteringHandle-height");
    ASSERT_NE(height, nullptr);
    ASSERT_TRUE(height->isVisible());
    test::screenshot(&widget, "canvas-baseline-handles");

    // The press point in the handle and 5 mm up in the canvas's view points.
    const QPoint centre = height->rect().center();
    // The viewport scale counts backing pixels per millimeter, while mouse positions are in view
    // points. A scale of 8 with a backing scale of 2 gives 4 points per millimeter, so 5 mm is 20
    // points.
    const double pointsPerMM = f.canvas().viewport().scale / f.canvas().backingScale();
    // Negative because y grows downwards in widget coordinates.
    const QPoint up(0, -int(std::lround(5 * pointsPerMM)));
    mouseDrag(height, centre, centre + up);
    QApplication::processEvents();
    EXPECT_EQ(f.editor->undoLabel(), "Cap Height");
    // The four moves of the drag were previews; only the release made a step.
    EXPECT_EQ(f.editor->undoStack().depth(), 1);
    // A cap height of 10 mm raised by 5 gives 15, give or take the rounding to whole points.
    EXPECT_NEAR(lettering(f)->parameters.heightMM, 15, 0.5);
    EXPECT_FALSE(f.editor->previewObject());
    const auto faults = test::sewingFaults(f.editor->design());
    EXPECT_EQ(faults.shortStitches, 0u) << faults.where;
    EXPECT_EQ(faults.untrimmedJumps, 0u) << faults.where;

    // A press that does not move starts no drag.
    auto* origin = widget.findChild<LetteringBaselineHandle*>("letteringHandle-origin");
    ASSERT_NE(origin, nullptr);
    QTest::mouseClick(origin, Qt::LeftButton, {}, origin->rect().center());
    // Still one step, so the click on the origin handle recorded nothing and the undo below takes
    // back the height change.
    EXPECT_EQ(f.editor->undoStack().depth(), 1);
    f.editor->undo();
    EXPECT_DOUBLE_EQ(lettering(f)->parameters.heightMM, 10);
}

} // namespace
} // namespace qm
