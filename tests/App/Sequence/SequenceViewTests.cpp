/*
 * Drives the sequence panel, canvas handles, sheets and playback keys as a user would, with
 * simulated mouse and key events on shown widgets. Most tests build a window around an editor, act
 * on a widget, then compare the widget's state with the editor's design, selection and undo label
 * or with the playback position. Widgets and models share the editor by pointer, so it has to
 * outlive them. Windows must be exposed before input is sent, and pending events are processed
 * where a change reaches the widgets later. Along the way the widgets are rendered, and the
 * pictures are saved on request.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "App/Editor/SequenceOperations.h"
#include "App/Canvas/FootprintOffsetOverlay.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Kit/MenuComposition.h"
#include "App/Kit/Views/MenuBarController.h"
#include "App/Playback/PlaybackChecksModel.h"
#include "App/Playback/PlaybackCommands.h"
#include "App/Playback/Views/PlaybackChecksPanel.h"
#include "App/Playback/Views/PlaybackKeyGuard.h"
#include "App/Sequence/SequenceOptimizationModel.h"
#include "App/Sequence/SequencePanelModel.h"
#include "App/Sequence/Views/SelectionChipButton.h"
#include "App/Sequence/Views/SelectionTransformOverlay.h"
#include "App/Sequence/Views/SequenceCanvasLayers.h"
#include "App/Sequence/Views/SequenceOptimizationSheet.h"
#include "App/Sequence/Views/SequencePanel.h"
#include "App/Sequence/Views/StitchListView.h"
#include "App/Sequence/Views/UnderlaySuggestionBanner.h"
#include "Engine/Editing/CoverSpacing.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Sequence/SequenceTestSupport.h"

namespace qm {
namespace {

// Written when QUILLMARSH_SCREENSHOT_DIR names a folder.
void shoot(QWidget& widget, const QString& name)
{
    // Repainting and processing pending events first lets outstanding layout and state changes
    // reach the picture.
    widget.repaint();
    QApplication::processEvents();
    const QPixmap pixmap = widget.grab();
    // Rendering is checked even when no folder is set, so each call also tests that the widget can
    // be drawn.
    EXPECT_FALSE(pixmap.isNull());
    const QString folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // Saving a pixmap does not create directories, so the folder and its missing parents are made
    // first.
    QDir().mkpath(folder);
    pixmap.save(QDir(folder).filePath(name + ".png"));
}

void showSheet(QDialog& sheet)
{
    // Uses show() and not exec(), which would block in its own event loop and keep the test from
    // clicking anything.
    sheet.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&sheet));
}

// A window with a menu bar of the playback menu, a text field and a plain focusable widget.
struct KeyWindow {
    QMainWindow window;
    PlaybackModel playback{std::make_shared<ManualClock>()};
    // These three widgets become children of the window through its central widget, which deletes
    // them; the pointers are just for access.
    QLineEdit* field = new QLineEdit;
    QWidget* plain = new QWidget;
    QPushButton* button = new QPushButton("Press");
    // Declared after the window and the playback, so it is destroyed before both. It works on the
    // window's menu bar, and its callback reads the playback.
    std::unique_ptr<MenuBarController> menus;
    KeyWindow()
    {
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        plain->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(plain);
        row->addWidget(field);
        row->addWidget(button);
        window.setCentralWidget(body);
        // The callback composes the menus from the current playback, and the connection below runs
        // the refresh whenever the playback reports a change, so the entries follow its state.
        menus = std::make_unique<MenuBarController>(window.menuBar(), [this] {
            FocusedValues focused;
            focused.playback = &playback;
            return composeMenuBar({}, std::vector<CommandGroup>{playbackCommands}, focused);
        });
        menus->refreshOn(&playback, &PlaybackModel::changed);
        playback.setCount(100);
        // Starting in the middle leaves room to move either way, so a key that wrongly steps shows
        // up as a position other than 50.
        playback.seek(50);
        window.show();
        QApplication::setActiveWindow(&window);
        // Menu shortcuts act for the active window, so key events sent before activation could
        // miss them and the tests would prove nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(PlaybackKeys, TextFieldsKeepSpaceAndTheStepKeys)
{
    // The guard has to be in place before the keys are sent: without it the menu shortcuts could
    // take Space and the step keys away from the text field.
    installPlaybackKeyGuard();
    KeyWindow w;
    w.field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w.field);
    QTest::keyClick(w.field, Qt::Key_Space);
    QTest::keyClick(w.field, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(w.field, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(w.field, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_FALSE(w.playback.isPlaying());
    EXPECT_EQ(w.playback.position(), 50) << "no step while typing";
    EXPECT_EQ(w.playback.speed(), PlaybackModel::Speed::normal);
    // The space was typed into the field, and the modified keys added no text.
    EXPECT_EQ(w.field->text(), " ");

    // A focused button presses on Space.
    int presses = 0;
    QObject::connect(w.button, &QPushButton::clicked, [&] { ++presses; });
    w.button->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w.button, Qt::Key_Space);
    // Space belongs to the focused button, so it must click once and must not start playback as
    // well.
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(w.playback.isPlaying());

    // Elsewhere in the window the same keys drive the playback.
    w.plain->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w.plain, Qt::Key_Up, Qt::ControlModifier);
    // The shortcut takes playback from 50 back to the start, not one step back.
    EXPECT_EQ(w.playback.position(), 0);
    QTest::keyClick(w.plain, Qt::Key_Space);
    EXPECT_TRUE(w.playback.isPlaying());
    QTest::keyClick(w.plain, Qt::Key_Space);
    EXPECT_FALSE(w.playback.isPlaying());
}

// The sequence area's layers over every canvas made meanwhile, as the application registers them.
struct SequenceLayers {
    // Registration is tied to this object's lifetime, so the layers are removed even when a test
    // returns early from a failed assertion.
    SequenceLayers() { registerSequenceCanvasLayers(); }
    ~SequenceLayers() { unregisterSequenceCanvasLayers(); }
    // A copy would unregister the layers a second time when destroyed, so copying is ruled out.
    SequenceLayers(const SequenceLayers&) = delete;
    SequenceLayers& operator=(const SequenceLayers&) = delete;
};

// A canvas and the sequence panel side by side, as the editor screen shows them.
struct EditorWindow {
    // Must stay the first member: the layers are then registered before the constructor body
    // creates the canvas, and unregistered after the window and fixture are gone.
    SequenceLayers layers;
    test::CanvasFixture fixture;
    // Owns the canvas and the panel as children. It is declared after the fixture, so they are
    // destroyed while the editor and models they point to still exist.
    QWidget window;
    DesignCanvasWidget* canvas;
    SequencePanel* panel;
    explicit EditorWindow(Design design) : fixture(std::move(design))
    {
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        canvas = new DesignCanvasWidget(fixture.model.get(), CanvasSurfaceKind::cpu, fixture.settings.get());
        panel = new SequencePanel(fixture.editor.get(), &fixture.model->playback(), &fixture.model->workspace(),
                                  inlineExecutor());
        // With no margins or spacing, a window 1180 wide leaves 880 for the canvas, which takes
        // all the stretch.
        panel->setFixedWidth(300);
        row->addWidget(canvas, 1);
        row->addWidget(panel);
        window.resize(1180, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Fitting is requested once the window is exposed, so it can use the canvas's final size.
        fixture.canvas().requestFit();
        QApplication::processEvents();
    }
    DesignEditorModel& editor() { return *fixture.editor; }
    PlaybackModel& playback() { return fixture.model->playback(); }
};

Design sampleDesign()
{
    // When the sample file is not found, two built blocks stand in for it. Callers count on the
    // first object being an imported block with more than ten records.
    const auto file = test::sampleFile("showcase.dst");
    Design design = file.empty() ? test::design({test::imported(1), test::imported(2, 1, 30, 5)})
                                 : DesignEditorModel::loadDocument(file).design;
    // A run and a satin after the imported block, so the list has several rows and kinds.
    design.objects.push_back(test::run(901, -10, -10, 1));
    // IDs 901 and 902 stay clear of the IDs 1 and 2 used by the built blocks.
    design.objects.push_back(test::satin(902, 40, 0));
    return design;
}

// The rectangle is in viewport coordinates, so clicks based on it go to the list's viewport and
// not to the list itself. It should be read again after the rows change.
QRect rowRect(QListView* list, int row) { return list->visualRect(list->model()->index(row, 0)); }

TEST(SequenceViews, PanelDrivenAsAUser)
{
    EditorWindow w(sampleDesign());
    auto& editor = w.editor();
    auto* blocks = w.panel->blockList();
    ASSERT_EQ(blocks->model()->rowCount(), static_cast<int>(editor.design().objects.size()));
    shoot(w.window, "sequence-1-panel");

    // Play at each speed and pause: the needle advances with the speed.
    auto& playback = w.playback();
    std::int64_t last = 0;
    // Each speed plays the same quarter second from position 0 and must get further than the one
    // before. This needs allSpeeds to run from slowest to fastest.
    for (auto speed : PlaybackModel::allSpeeds) {
        playback.seek(0);
        playback.setSpeed(speed);
        playback.play();
        // Time is advanced by hand, so the distance covered does not depend on how long the test
        // takes.
        playback.advance(0.25);
        playback.pause();
        EXPECT_GT(playback.position(), last) << PlaybackModel::rawValue(speed);
        last = playback.position();
        shoot(w.window, QString("sequence-2-play-%1").arg(QString::fromLatin1(PlaybackModel::rawValue(speed).data())));
    }
    playback.seek(playback.position() + 1);
    EXPECT_EQ(playback.position(), last + 1);

    // Choose the imported block's row: the record list replaces the inspector.
    QTest::mouseClick(blocks->viewport(), Qt::LeftButton, {}, rowRect(blocks, 0).center() - QPoint(60, 0));
    EXPECT_EQ(editor.selectedObjectID(), editor.design().objects[0].id());
    EXPECT_EQ(w.panel->model().selectionArea(), SequencePanelModel::SelectionArea::records);
    auto* records = w.panel->stitchList()->list();
    ASSERT_GT(records->model()->rowCount(), 10);
    QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, rowRect(records, 5).center());
    EXPECT_EQ(editor.selectedStitchIndex(), 5);
    // Counts just the stitches among records 0 to 4. Jumps, trims and stops do not advance
    // playback, so the expected position is the block's start plus this count, not plus 5.
    std::int64_t stitchesBefore = 0;
    for (int k = 0; k < 5; ++k)
        stitchesBefore += editor.selectedImportedBlock()->stitches()[k].kind == Stitch::Kind::stitch ? 1 : 0;
    EXPECT_EQ(playback.position(), editor.playbackStart(*editor.selectedObjectID()) + stitchesBefore);
    shoot(w.window, "sequence-3-records");

    // Split at the chosen record.
    const auto objects = editor.design().objects.size();
    auto* split = w.panel->findChild<QToolButton*>("recordSplit Block");
    ASSERT_TRUE(split);
    ASSERT_TRUE(split->isEnabled());
    QTest::mouseClick(split, Qt::LeftButton);
    EXPECT_EQ(editor.design().objects.size(), objects + 1);
    EXPECT_EQ(editor.undoLabel(), "Split Block");
    shoot(w.window, "sequence-4-split");

    // Hide the second block with its checkbox and move it down with its chevron.
    const QRect second = rowRect(blocks, 1);
    // The checkbox and chevrons are reached by fixed distances from the row's right edge: 37 for
    // the checkbox, 13 for the chevrons, with the lower one near the bottom. A change to the row's
    // layout means changing these offsets too.
    QTest::mouseClick(blocks->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 37, second.center().y()));
    EXPECT_EQ(editor.undoLabel(), "Hide");
    EXPECT_FALSE(editor.design().objects[1].base().visible);
    // The ID is kept because the index changes: the block goes from 1 to 2.
    const auto movedID = editor.design().objects[1].id();
    QTest::mouseClick(blocks->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 13, second.bottom() - 5));
    EXPECT_EQ(editor.undoLabel(), "Reorder");
    EXPECT_EQ(editor.design().objects[2].id(), movedID);
    shoot(w.window, "sequence-5-hidden-moved");

    // The checks tab: choosing a finding pauses and lands on its object's first stitch.
    w.fixture.model->workspace().setShowChecks(true);
    QApplication::processEvents();
    auto* checks = w.panel->findChild<PlaybackChecksPanel*>();
    ASSERT_TRUE(checks);
    shoot(w.window, "sequence-6-checks");
    // Whether there are findings depends on the design that was loaded, so this part is skipped
    // when the list is empty.
    if (!checks->rows().empty()) {
        // Playback is started first; otherwise the check that choosing a finding pauses it would
        // pass without any effect.
        playback.play();
        QTest::mouseClick(checks->rows().front(), Qt::LeftButton);
        EXPECT_FALSE(playback.isPlaying());
        ASSERT_TRUE(editor.selectedObjectID());
        EXPECT_EQ(playback.position(), editor.playbackStart(*editor.selectedObjectID()) + 1);
        shoot(w.window, "sequence-7-check-selected");
    }
    w.fixture.model->workspace().setShowChecks(false);
}

TEST(SequenceViews, SheetAppliesASuggestedOrderAndUndoRestoresIt)
{
    auto editor = test::editor(test::interleaved());
    // The inline executor delivers the suggestion without waiting, so the apply button can be
    // tested as soon as the sheet is shown.
    SequenceOptimizationSheet sheet(new SequenceOptimizationModel(editor.get(), inlineExecutor()));
    showSheet(sheet);
    auto* apply = sheet.findChild<QPushButton*>("applySuggestedOrder");
    ASSERT_TRUE(apply->isEnabled());
    shoot(sheet, "sequence-8-sheet");
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(editor->undoLabel(), "Optimize Sewing Order");
    // The colours alternate 0, 1, 0, 1, so object 2 is second at first. Grouping brings object 3,
    // which shares object 1's colour, into that place, and undo puts object 2 back.
    EXPECT_EQ(editor->design().objects[1].id(), test::id(3));
    editor->undo();
    EXPECT_EQ(editor->design().objects[1].id(), test::id(2));
}

TEST(SequenceViews, HandlesScaleAndRotateWithOneStepEach)
{
    EditorWindow w(test::design({test::fill(1, 0, 0, 30), test::satin(2, 50)}));
    auto& editor = w.editor();
    editor.setSelectedObjectID(test::id(1));
    QApplication::processEvents();
    auto* overlay = w.canvas->findChild<SelectionTransformOverlay*>();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(overlay->model().isShown());
    // Mouse input goes to the canvas's overlay widget, while the handle positions are read from
    // the transform overlay's model.
    auto* input = w.canvas->overlay();
    const QPoint corner = overlay->model().handleCentre(SelectionHandle::bottomRight)->toPoint();
    // Copied before the drag, since the model's committed rectangle changes with the resize.
    const auto before = *overlay->model().committed();
    QTest::mousePress(input, Qt::LeftButton, {}, corner);
    QTest::mouseMove(input, corner + QPoint(30, 30));
    // Built by hand so that the event states the left button as held, which marks the move as part
    // of a drag.
    QMouseEvent move(QEvent::MouseMove, corner + QPoint(40, 40), input->mapToGlobal(corner + QPoint(40, 40)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(input, &move);
    // During the drag there is a preview; the undo label is checked after the release.
    EXPECT_TRUE(editor.selectionDragPreview());
    shoot(w.window, "sequence-9-resize-drag");
    QTest::mouseRelease(input, Qt::LeftButton, {}, corner + QPoint(40, 40));
    EXPECT_EQ(editor.undoLabel(), "Resize");
    const auto after = *overlay->model().committed();
    EXPECT_GT(after.width(), before.width());

    // The handle's position is asked for again because the resize has moved it.
    const QPoint knob = overlay->model().handleCentre(SelectionHandle::rotate)->toPoint();
    QTest::mousePress(input, Qt::LeftButton, {}, knob);
    QMouseEvent turn(QEvent::MouseMove, knob + QPoint(40, 80), input->mapToGlobal(knob + QPoint(40, 80)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(input, &turn);
    // The model reports a rotation while the drag is under way, so this is read before the button
    // is released.
    ASSERT_TRUE(overlay->model().rotation());
    shoot(w.window, "sequence-10-rotate-drag");
    QTest::mouseRelease(input, Qt::LeftButton, {}, knob + QPoint(40, 80));
    EXPECT_EQ(editor.undoLabel(), "Rotate");
    shoot(w.window, "sequence-11-rotated");
}

TEST(SequenceViews, UnderlayBannerAndChipButtons)
{
    EditorWindow w(test::design({test::satin(1), test::satin(2, 10)}));
    auto& editor = w.editor();
    std::vector<UnderlaySuggestion> list;
    for (std::uint64_t n = 1; n <= 2; ++n) {
        const auto object = editor.design().object(test::id(n));
        UnderlaySuggestion s;
        s.objectID = test::id(n);
        s.name = "Satin " + std::to_string(n);
        s.widthBeforeMM = 8;
        // Measured from the satin itself, while the width before is simply set to 8. The result is
        // dereferenced directly, so the object must have a median width.
        s.widthAfterMM = *medianWidthMM(*object->as<SatinObject>());
        s.current = {UnderlayKind::centerRun};
        // The suggestion keeps the centre run and adds a zigzag, so applying it really changes the
        // object.
        s.suggested = {UnderlayKind::centerRun, UnderlayKind::zigzag};
        list.push_back(s);
    }
    // The suggestions are placed in the editor directly, so the banner can be tested without first
    // making the edit that would lead to them.
    DesignEditorModelAccess::setPendingUnderlaySuggestions(editor, list);
    QApplication::processEvents();
    auto* banner = w.canvas->findChild<UnderlaySuggestionBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->width(), 420);
    shoot(w.window, "sequence-12-underlay-banner");
    QTest::mouseClick(banner->findChild<QPushButton*>("applyUnderlaySuggestions"), Qt::LeftButton);
    EXPECT_EQ(editor.undoLabel(), "Suggested Underlay");
    // Applying uses up the pending suggestions, so the banner has to disappear without being
    // closed.
    EXPECT_FALSE(banner->isVisible());

    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    SelectionChipButton* chips[4];
    const char* names[] = {"Center run", "Edge run", "Zigzag", "Tatami"};
    for (int i = 0; i < 4; ++i) {
        chips[i] = new SelectionChipButton(names[i]);
        row->addWidget(chips[i]);
    }
    // One chip is selected, one disabled and two are left as they are, so the picture shows the
    // states side by side.
    chips[0]->setSelected(true);
    chips[3]->setEnabled(false);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    int clicks = 0;
    QObject::connect(chips[1], &QToolButton::clicked, [&] { ++clicks; });
    // A click on the chip's margin, outside the label, still triggers it.
    QTest::mouseClick(chips[1], Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 1);
    shoot(strip, "sequence-13-chip-buttons");
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(SequenceViews, EmptyAndReadOnlyDesigns)
{
    EditorWindow empty(test::design({}));
    auto* panel = empty.panel;
    // The list keeps its minimum height of 96 with no rows at all.
    EXPECT_EQ(panel->blockList()->height(), 96);
    EXPECT_FALSE(panel->findChild<QPushButton*>("suggestSewingOrder")->isEnabled());
    EXPECT_EQ(panel->findChild<QLabel*>("sequenceNotice")->text(), SequencePanelModel::twoObjectsNotice);
    // isVisible() is true just when the parents are shown too, which is why this window is shown
    // first. The read-only panel below is never shown and is checked by text and enabled state.
    EXPECT_TRUE(panel->findChild<QWidget*>("nothingSelected")->isVisible());
    shoot(empty.window, "sequence-14-empty");

    // A read-only document: only the read-only notice, settings and suggestion disabled.
    auto readOnly = test::readOnlyEditor(test::design({test::run(1)}));
    CanvasWorkspace workspace(std::make_shared<ManualClock>());
    SequencePanel locked(readOnly.get(), &workspace.playback(), &workspace, inlineExecutor());
    EXPECT_EQ(locked.findChild<QLabel*>("sequenceNotice")->text(), SequencePanelModel::readOnlyNotice);
    EXPECT_FALSE(locked.findChild<QWidget*>("threadTies")->isEnabled());
    EXPECT_FALSE(locked.findChild<QPushButton*>("suggestSewingOrder")->isEnabled());
    // One colour: nothing to regroup.
    EXPECT_FALSE(locked.findChild<QToolButton*>("regroupByColor")->isEnabled());
}

TEST(SequenceViews, ShowAllRecordsAndHandleCursors)
{
    std::vector<Stitch> records;
    // The last record, number 2000 counted from 0, lies at (0, 10). The block is thus 199 wide and
    // 10 high, the flat shape that the handle test below relies on.
    for (int i = 0; i < 2001; ++i)
        records.push_back(Stitch::stitchTo(Point{i % 200, i / 200}));
    ObjectBase base = test::base(1, "Long block");
    base.provenance = Provenance::imported;
    EditorWindow w(test::design({ImportedStitchObject(base, StitchBlock(0, records))}));
    w.editor().setSelectedObjectID(test::id(1));
    QApplication::processEvents();
    auto* list = w.panel->stitchList();
    // One record over the limit is enough to cut the list to 2,000 rows and bring up the button.
    EXPECT_EQ(list->list()->model()->rowCount(), 2000);
    ASSERT_TRUE(list->showAllButton()->isVisible());
    EXPECT_EQ(list->showAllButton()->text(), "Show all 2,001 records");
    QTest::mouseClick(list->showAllButton(), Qt::LeftButton);
    EXPECT_EQ(list->list()->model()->rowCount(), 2001);
    // With every record listed there is nothing left to expand, so the button goes away.
    EXPECT_FALSE(list->showAllButton()->isVisible());

    // Hovering a handle shows its cursor; leaving it restores the previous one.
    auto* overlay = w.canvas->findChild<SelectionTransformOverlay*>();
    ASSERT_TRUE(overlay->model().isShown());
    auto* input = w.canvas->overlay();
    // The left handle lies above the corners next to it on this flat block.
    const QPoint edge = overlay->model().handleCentre(SelectionHandle::left)->toPoint();
    QTest::mouseMove(input, edge);
    // The override cursor belongs to the whole application, so one that is not restored would stay
    // on after the pointer has left the handle.
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    QTest::mouseMove(input, edge + QPoint(60, 60));
    EXPECT_FALSE(QGuiApplication::overrideCursor());

    // Each handle is a named button for assistive technology.
    auto* accessible = QAccessible::queryAccessibleInterface(overlay);
    ASSERT_TRUE(accessible);
    // Nine handles are expected, with the rotation handle last at index 8. The order is part of
    // what is tested, since children are looked up by index.
    ASSERT_EQ(accessible->childCount(), 9);
    EXPECT_EQ(accessible->child(0)->text(QAccessible::Name), "Resize from top-left corner");
    EXPECT_EQ(accessible->child(8)->text(QAccessible::Name), "Rotate selection");
    EXPECT_EQ(accessible->child(8)->role(), QAccessible::Button);
}

} // namespace
} // namespace qm

#include "tests/App/Playback/PlaybackTestSupport.h"

namespace qm {
namespace {

// Where the footprint offset handle lies over a selection handle, the footprint handle is the
// one on top: hovering it shows its own help and pressing it drags the offset, not the selection.
TEST(SequenceViews, TheFootprintOffsetHandleIsAboveTheSelectionHandles)
{
    // A knockdown of a 40 × 20 mm rectangle without offset: its handle sits on the selection's
    // top-right corner.
    FootprintObject knockdown(test::base(20, "Knockdown", 1),
                              {test::line({{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true)}, {test::id(2)}, 0.4, 0.2,
                              FootprintObject::Mode::knockdown);
    // With no offset the handle coincides with the selection's corner, and any offset after the
    // drag must come from the drag.
    knockdown.offsetMM = 0;
    EditorWindow w(test::design({DesignObject(knockdown), test::satin(2, 10)}));
    w.editor().setSelectedObjectID(test::id(20));
    w.fixture.model->workspace().setShowNodes(true);
    QApplication::processEvents();
    auto* overlay = w.canvas->overlay();
    auto* selection = w.canvas->findChild<SelectionTransformOverlay*>();
    ASSERT_NE(selection, nullptr);
    const auto point = overlay->footprintHandlePoint();
    ASSERT_TRUE(point);
    const QPoint at = point->toPoint();
    // Without this overlap the rest would prove nothing about which handle lies on top.
    ASSERT_TRUE(selection->model().handleAt(at)) << "the two handles overlap";

    QHelpEvent hover(QEvent::ToolTip, at, overlay->mapToGlobal(at));
    QApplication::sendEvent(overlay, &hover);
    EXPECT_EQ(QToolTip::text().toStdString(), FootprintOffsetOverlay::toolTip);
    // Hidden so that the help text checked further down cannot be left over from this one.
    QToolTip::hideText();

    // Holds a copy, so the drag cannot change the values it is compared with.
    const DesignObject before = *w.editor().design().object(test::id(20));
    QTest::mousePress(overlay, Qt::LeftButton, {}, at);
    // A short move comes before the long one, so the drag passes through an intermediate position
    // as a real one would.
    QTest::mouseMove(overlay, at + QPoint(3, 0));
    QTest::mouseMove(overlay, at + QPoint(30, 0));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, at + QPoint(30, 0));
    EXPECT_EQ(w.editor().undoLabel(), "Adjust Footprint Offset");
    const DesignObject after = *w.editor().design().object(test::id(20));
    // Dragging right from the top-right corner leads away from the shape, so the offset grows
    // above 0. The contours stay equal, which a resize of the selection would not allow.
    EXPECT_GT(after.as<FootprintObject>()->offsetMM, 0);
    EXPECT_EQ(after.as<FootprintObject>()->contours, before.as<FootprintObject>()->contours) << "not resized";

    // Away from the footprint handle the selection's handles keep their help.
    const QPoint corner = selection->model().handleCentre(SelectionHandle::bottomLeft)->toPoint();
    QHelpEvent elsewhere(QEvent::ToolTip, corner, overlay->mapToGlobal(corner));
    QApplication::sendEvent(overlay, &elsewhere);
    EXPECT_EQ(QToolTip::text(), SelectionTransformModel::tooltip(SelectionHandle::bottomLeft));
    QToolTip::hideText();
}

TEST(SequenceViews, ChecksPanelShowsCheckingUntilCurrentResultsArrive)
{
    auto editor = test::editor(test::design({test::run(1), test::run(2, 0, 10)}));
    PlaybackModel playback(std::make_shared<ManualClock>());
    playback.setCount(static_cast<std::int64_t>(editor->scene()->segments().size()));
    // Holds queued work until runAll(), so the state between starting an analysis and receiving
    // its result can be examined.
    auto queued = std::make_shared<test::ManualExecutor>();
    // The check function reads this by reference, so assigning to it changes what the next
    // analysis finds. It is declared before the model in order to outlive it.
    std::vector<QualityIssue> found;
    PlaybackChecksModel checks(queued, [&](const Design&) { return found; });
    PlaybackChecksPanel panel(editor.get(), &playback, &checks);
    panel.resize(300, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    checks.analyze(editor->design(), *editor->scene());
    auto* badge = panel.findChild<QLabel*>("active-playback-checks");
    auto* none = panel.findChild<QLabel*>("noPlaybackIssues");
    // The analysis is still queued: neither a badge nor the "no issues" text may appear, because
    // nothing is known yet.
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(none->isVisible()) << "the list is hidden while checking";
    shoot(panel, "sequence-15-checking");
    queued->runAll();
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(badge->isVisible());

    // Two findings on the object at the end of playback: the plural badge.
    found = {QualityIssue{QualityIssue::Kind::spacing, test::id(2), "First finding."},
             QualityIssue{QualityIssue::Kind::longStitch, test::id(2), "Second finding."}};
    checks.analyze(editor->design(), *editor->scene());
    queued->runAll();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "2 checks for the current object");
    EXPECT_EQ(panel.rows().size(), 2u);
    // Moving playback hides the badge although the findings remain, since it counts just those of
    // the current object.
    playback.seek(0);
    EXPECT_FALSE(badge->isVisible()) << "no object is current at position 0";
}

TEST(SequenceViews, SheetShowsOutOfDateAndFailures)
{
    auto editor = test::editor(test::interleaved());
    SequenceOptimizationSheet sheet(new SequenceOptimizationModel(editor.get(), inlineExecutor()));
    showSheet(sheet);
    auto* apply = sheet.findChild<QPushButton*>("applySuggestedOrder");
    auto* notice = sheet.findChild<QLabel*>("sequenceOutOfDate");
    EXPECT_FALSE(notice->isVisible());
    // Moves object 4 three places up, from 1, 2, 3, 4 to 4, 1, 2, 3. The open sheet's suggestion
    // was worked out for the earlier order and may no longer be applied.
    sequenceOperations::moveObject(*editor, editor->revision(), test::id(4), -3);
    QApplication::processEvents();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(apply->isEnabled());
    shoot(sheet, "sequence-16-sheet-out-of-date");
    // A new analysis starts from the changed order, so its result is current and the notice goes
    // away.
    QTest::mouseClick(sheet.findChild<QPushButton*>("analyzeAgain"), Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());

    // With 1,001 objects the design is one over the limit, so the analysis fails as soon as the
    // inline executor runs it.
    auto big = test::editor(test::tooManyObjects());
    SequenceOptimizationSheet failing(new SequenceOptimizationModel(big.get(), inlineExecutor()));
    showSheet(failing);
    auto* failure = failing.findChild<QLabel*>("sequenceFailure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_TRUE(failing.findChild<QPushButton*>("analyzeAgain")->isVisible());
    // A failed analysis has no order to apply, so applying stays disabled while analysing again is
    // still offered.
    EXPECT_FALSE(failing.findChild<QPushButton*>("applySuggestedOrder")->isEnabled());
    shoot(failing, "sequence-17-sheet-failed");
}

} // namespace
} // namespace qm

#include "App/Kit/Views/SheetRouter.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Render/Scene/StitchScene.h"

namespace qm {
namespace {

TEST(SequenceViews, TheEditorFlagPresentsTheSheetAndClosingLowersIt)
{
    auto editor = test::editor(test::interleaved());
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SheetRouter router(&window);
    addSequenceOptimizationRoute(router, *editor);
    // The flag is the request to show the sheet; the refresh that follows makes the router act on
    // it.
    EditorScreenModel::of(*editor).setShowing(EditorSheet::sequenceOptimization, true);
    router.refresh();
    auto* sheet = qobject_cast<SequenceOptimizationSheet*>(router.presented());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), "sequenceOptimizationSheet");
    // Closing the sheet must also lower the flag. If it stayed up, the editor would still count
    // the sheet as showing after it had gone.
    sheet->reject();
    QApplication::processEvents();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::sequenceOptimization));
}

} // namespace
} // namespace qm
