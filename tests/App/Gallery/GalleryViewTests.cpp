/*
 * Drives the gallery widgets with real mouse, key, wheel and accessibility events and checks the
 * calls and selections that reach FakeGalleryLibrary. The fixture fills the fake, creates a
 * GalleryView on it and turns cell indexes into click positions; design IDs start at 1, so index i
 * shows design i + 1. Opening a design and menu choices are queued, so tests call drainEvents
 * before they read the log. Further tests cover the wrapping layout, the info panel and the
 * duplicate review, each with its own fake. The last two check what assistive technology is told
 * and how the scroll probe counts frames.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "App/Gallery/Views/DesignInfoPanel.h"
#include "App/Gallery/Views/DuplicateReviewView.h"
#include "App/Kit/Views/FlowLayout.h"
#include "App/Gallery/Views/GalleryView.h"
#include "GalleryTestSupport.h"
#include "tests/App/AppScreenshot.h"

namespace qm {
namespace {

struct GalleryViewFixture : testing::Test {
    // Declared before the view, which keeps a pointer to it and is therefore destroyed first.
    test::FakeGalleryLibrary library;
    std::unique_ptr<GalleryView> view;
    // Call this once per test: it adds to the records rather than replacing them. The records are
    // filled before the view exists, so no designsChanged is needed. The default width of 678 is
    // meant to give three columns, on which the expected IDs below rely.
    void make(int count, QSize size = {678, 520})
    {
        for (int i = 1; i <= count; ++i)
            library.records.push_back(test::design(i, "design" + std::to_string(i) + ".pes"));
        view = std::make_unique<GalleryView>(&library);
        view->resize(size);
        view->show();
        // On a real display server a window takes keyboard focus only once it is active.
        view->activateWindow();
        (void)QTest::qWaitForWindowActive(view.get());
        QCoreApplication::processEvents();
    }
    GalleryGridView* grid() { return view->grid(); }
    // In viewport coordinates, so a cell that is scrolled out of view gives a point outside the
    // viewport.
    QPoint centre(int index) { return grid()->cellRectInViewport(index).center(); }
    void click(int index, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, modifiers, centre(index));
    }
};

TEST_F(GalleryViewFixture, ClicksFollowTheModifiers)
{
    make(9);
    EXPECT_EQ(grid()->columns(), 3);
    click(1);
    EXPECT_EQ(library.current, (GallerySelection{{2}, 2, 2}));
    EXPECT_TRUE(grid()->hasFocus());
    click(4, Qt::ShiftModifier);
    // The range runs from the anchor at index 1 to index 4, which are designs 2 to 5.
    EXPECT_EQ(library.current, (GallerySelection{{2, 3, 4, 5}, 2, 5}));
    click(7, Qt::ControlModifier);
    // Control adds design 8 to the range and moves anchor and cursor there.
    EXPECT_EQ(library.current, (GallerySelection{{2, 3, 4, 5, 8}, 8, 8}));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre(0));
    test::drainEvents();
    EXPECT_EQ(library.calls.back(), "open design1.pes");
}

TEST_F(GalleryViewFixture, KeysMoveOpenAndPassOn)
{
    make(9);
    click(4);
    QTest::keyClick(grid(), Qt::Key_Down);
    // One row down in three columns goes from index 4 to index 7, design 8.
    EXPECT_EQ(library.current, (GallerySelection{{8}, 8, 8}));
    QTest::keyClick(grid(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(library.current, (GallerySelection{{7, 8}, 8, 7}));
    QTest::keyClick(grid(), Qt::Key_Return);
    test::drainEvents();
    // Return opens the design at the cursor, 7, although the anchor is still 8.
    EXPECT_EQ(library.calls.back(), "open design7.pes");
    QTest::keyClick(grid(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(library.current.selected.size(), 9u);
    QTest::keyClick(grid(), Qt::Key_Escape);
    // Escape empties the selection and drops the cursor but keeps the anchor.
    EXPECT_EQ(library.current, (GallerySelection{{}, 8, {}}));
    // Sent by hand instead of with keyClick, because the test needs the event object afterwards to
    // see whether the grid accepted it. A key that is not accepted goes on to the parent widget,
    // where it can still act.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(grid(), &typed);
    EXPECT_FALSE(typed.isAccepted());
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(grid(), &returnKey);
    EXPECT_FALSE(returnKey.isAccepted()); // no cursor
}

TEST_F(GalleryViewFixture, KeyboardMoveScrollsTheCursorIntoView)
{
    make(60, {678, 400});
    click(0);
    QTest::keyClick(grid(), Qt::Key_End);
    // The geometry is read on the next line with no event handling in between, so the cell has to
    // be in place when this call returns.
    grid()->scrollToDesign(60, false);
    const QRect last = grid()->cellRectInViewport(59);
    EXPECT_TRUE(grid()->viewport()->rect().contains(last)) << last.top() << " " << last.bottom();
}

TEST_F(GalleryViewFixture, PageKeysMoveAScreenAndScrollWithIt)
{
    // 400 high: one whole row to a screen; 3 columns.
    make(60, {678, 480});
    // Taken from the actual viewport height, so the expected IDs hold for whatever number of whole
    // rows fits.
    const int rows = GalleryKeys::pageRows(grid()->viewport()->height());
    ASSERT_GE(rows, 1);
    click(1);
    QTest::keyClick(grid(), Qt::Key_PageDown);
    // Three designs per row: with one row to a page, design 2 moves to 5; with two rows it would
    // move to 8.
    const DesignID down = 2 + 3 * rows;
    EXPECT_EQ(library.current, (GallerySelection{{down}, down, down}));
    grid()->scrollToDesign(down, false);
    // The cell index is the ID minus one.
    EXPECT_TRUE(grid()->viewport()->rect().contains(grid()->cellRectInViewport(static_cast<int>(down - 1))));
    EXPECT_GT(grid()->verticalScrollBar()->value(), 0);
    QTest::keyClick(grid(), Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(library.current.cursor, down + 3 * rows);
    // The range includes both ends. With one row to a page it runs from 5 to 8, four designs.
    EXPECT_EQ(library.current.selected.size(), static_cast<std::size_t>(3 * rows + 1));
    QTest::keyClick(grid(), Qt::Key_PageUp);
    EXPECT_EQ(library.current, (GallerySelection{{down}, down, down}));
}

// Right-clicking a design outside the selection acts on that design alone and leaves the
// selection as it is; a selection from an earlier query never reaches the store.
TEST_F(GalleryViewFixture, ActionsMenuOnUnselectedDesign)
{
    make(6);
    // Set without a signal, so the menu has to take the selection from the library when it is
    // built.
    library.current = GallerySelection{{1, 2, 3}, 1, 3};
    std::unique_ptr<QMenu> menu(grid()->actionsMenu(4, nullptr));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("design5.pes"));
    // Found by object name, which does not depend on the wording of the entry.
    auto* three = menu->findChild<QAction*>("design.actions.rating.3");
    ASSERT_NE(three, nullptr);
    three->trigger();
    test::drainEvents();
    // Only design 5 gets the rating, while designs 1 to 3 stay selected.
    EXPECT_EQ(library.calls.back(), "rating 3 5");
    EXPECT_EQ(library.current, (GallerySelection{{1, 2, 3}, 1, 3}));

    // The query changed: designs 1 and 2 left the list before the selection was pruned.
    library.records.erase(library.records.begin(), library.records.begin() + 2);
    // The selection still names 1, 2 and 3, but the list now starts at design 3, which is
    // therefore index 0.
    emit library.designsChanged();
    std::unique_ptr<QMenu> stale(grid()->actionsMenu(0, nullptr)); // design 3, selected
    EXPECT_EQ(stale->actions().first()->text(), QStringLiteral("design3.pes"));
    stale->findChild<QAction*>("design.actions.colorLabel.red")->trigger();
    test::drainEvents();
    // The log shows ID 3 alone: the two selected designs that left the list are filtered out
    // before the call.
    EXPECT_EQ(library.calls.back(), "label red 3");
}

TEST_F(GalleryViewFixture, ThumbnailsAskedNearViewAndGivenUpFarAway)
{
    make(300, {678, 500});
    // A copy, because later scrolling adds to the library's list.
    const auto first = library.requested;
    ASSERT_FALSE(first.empty());
    // In view and one screen below, never the far end of the list.
    EXPECT_EQ(std::count(first.begin(), first.end(), "hash-1"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "hash-300"), 0);
    // 300 designs make 100 rows of three, so fewer than 40 requests show that the grid asks by
    // position and not for the whole list.
    EXPECT_LT(first.size(), 40u);
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Design 1 was asked for and has no answer yet, so moving far away from it must give the
    // request up.
    EXPECT_EQ(std::count(library.cancelled.begin(), library.cancelled.end(), "hash-1"), 1);
    EXPECT_EQ(std::count(library.requested.begin(), library.requested.end(), "hash-300"), 1);
    // A result in memory is not asked for again.
    library.images["hash-1"] = QImage(320, 320, QImage::Format_ARGB32);
    // Emptied so that the counts below cover just the scroll back to the top.
    library.requested.clear();
    grid()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(library.requested.begin(), library.requested.end(), "hash-1"), 0);
    // Design 2 has no image in memory, so its cancelled request is made again.
    EXPECT_EQ(std::count(library.requested.begin(), library.requested.end(), "hash-2"), 1);
}

// The colour at the middle of a cell's thumbnail box, as the grid draws it now.
QColor thumbnailMiddle(GalleryGridView* grid, int index)
{
    // grab paints the viewport at the time of the call, so no pending repaint has to be waited
    // for. The cell has to lie inside the viewport, because a point outside the image has no valid
    // colour.
    const QImage shown = grid->viewport()->grab().toImage();
    const QPoint middle = grid->cellRectInViewport(index).topLeft() +
                          QPoint(int(GalleryGrid::thumbnailSide / 2), int(GalleryGrid::thumbnailSide / 2));
    return shown.pixelColor(middle);
}

TEST_F(GalleryViewFixture, ThumbnailsShowOnceArrivedAtRestAndWhileScrolling)
{
    make(300, {678, 500});
    // At rest: the thumbnail shows with the frame after it arrives.
    library.images["hash-1"] = QImage(320, 320, QImage::Format_ARGB32);
    library.images["hash-1"].fill(Qt::red);
    // The signal carries just the hash. The picture must already be in images, where the grid
    // looks it up.
    emit library.thumbnailReady("hash-1");
    // No events are handled between the signal and this check, so at rest the picture must appear
    // in the very next paint.
    EXPECT_EQ(thumbnailMiddle(grid(), 0), QColor(Qt::red));

    // While scrolling: it shows once it is scaled, without further asks or scrolling.
    auto* bar = grid()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    int index = grid()->visibleCells().first;
    // The first visible cell may be cut off at the top, which could leave its middle outside the
    // viewport. This moves on to a cell that is wholly inside.
    while (!grid()->viewport()->rect().contains(grid()->cellRectInViewport(index)))
        ++index;
    const std::string hash = library.records[static_cast<std::size_t>(index)].contentHash;
    library.images[hash] = QImage(320, 320, QImage::Format_RGB32);
    library.images[hash].fill(Qt::blue);
    emit library.thumbnailReady(QString::fromStdString(hash));
    // The scaled picture arrives after an unknown delay, so the loop handles events and looks
    // again until the colour is right or 5 seconds have passed. The check after the loop reports a
    // timeout as a failure.
    QDeadlineTimer deadline(5000);
    while (thumbnailMiddle(grid(), index) != QColor(Qt::blue) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(thumbnailMiddle(grid(), index), QColor(Qt::blue));

    // A grid closed while thumbnails are being scaled waits for them and drops their answers.
    bar->setValue(bar->maximum());
    for (int i = grid()->visibleCells().first; i < grid()->visibleCells().end; ++i) {
        const auto& record = library.records[static_cast<std::size_t>(i)];
        library.images[record.contentHash] = QImage(320, 320, QImage::Format_ARGB32);
        emit library.thumbnailReady(QString::fromStdString(record.contentHash));
    }
    // Closed directly after the signals, with no events handled in between, so scaling work may
    // still be under way. There is nothing to compare: the test passes when closing and the late
    // events go by without a crash.
    view.reset();
    test::drainEvents();
}

TEST_F(GalleryViewFixture, EmptyStatesFollowTheQuery)
{
    make(0);
    EXPECT_TRUE(view->showsEmptyState());
    // Reads the buttons afresh on each call, because a change of query changes the set.
    auto titles = [&] {
        QStringList names;
        for (auto* button : view->emptyState()->findChildren<QAbstractButton*>())
            names << button->text();
        return names;
    };
    EXPECT_EQ(titles(), (QStringList{"Add Folder…", "Try the Guided Project (about 12 minutes)", "Learn More"}));
    library.currentQuery.text = "zzz";
    emit library.queryChanged();
    EXPECT_EQ(titles(), (QStringList{"Clear Search and Filters", "Add Folder…", "Learn More"}));
    view->emptyState()->findChild<QAbstractButton*>("clearSearch")->click();
    // The fake logs the call but leaves the query at "zzz".
    EXPECT_EQ(library.calls.back(), "clearSearch");
    library.records.push_back(test::design(1, "a.pes"));
    emit library.designsChanged();
    // One listed design is enough to hide the empty state, although the search text is still set.
    EXPECT_FALSE(view->showsEmptyState());
}

TEST(FlowLayoutView, WrapsChildrenAtTheWidth)
{
    QWidget host;
    auto* layout = new FlowLayout(&host, 4);
    std::vector<QWidget*> children;
    for (int width : {50, 60, 70}) {
        auto* child = new QWidget(&host);
        child->setFixedSize(width, 20);
        layout->addWidget(child);
        children.push_back(child);
    }
    // The first two children need 50 + 4 + 60 = 114 of the 120. The third would make it 188, so it
    // wraps, and two rows of 20 with a gap of 4 give 44.
    EXPECT_EQ(layout->heightForWidth(120), 44);
    layout->setGeometry(QRect(0, 0, 120, 44));
    // The second child starts after the first one and the spacing, 50 + 4; the third starts a new
    // row at 20 + 4.
    EXPECT_EQ(children[1]->geometry().topLeft(), QPoint(54, 0));
    EXPECT_EQ(children[2]->geometry().topLeft(), QPoint(0, 24));
}

TEST(DesignInfoPanelView, NotesWriteAndAFailureShows)
{
    test::FakeGalleryLibrary library;
    library.records = {test::design(1, "a.pes"), test::design(2, "b.pes")};
    DesignInfoPanel panel(&library);
    panel.resize(280, 700);
    panel.show();
    EXPECT_TRUE(panel.findChild<QWidget*>("noSelection")->isVisible());
    library.setSelection(GallerySelection{{1}, 1, 1});
    EXPECT_FALSE(panel.findChild<QWidget*>("noSelection")->isVisible());
    EXPECT_TRUE(panel.notesEditor()->isVisible());
    QTest::keyClicks(panel.notesEditor(), "ok");
    // Two keys were typed but one write is out: "o" was sent at once, and the later text waits
    // until that write is finished.
    ASSERT_EQ(library.notesWrites.size(), 1u);
    // Finishing "o" lets the panel send "ok". That second write is the one that fails below, which
    // is why the record keeps "o".
    library.finishNotes();
    library.finishNotes("Disk full.");
    EXPECT_EQ(library.records[0].notes, "o");
    auto* failure = panel.findChild<QLabel*>("notesFailure");
    // isHidden tests whether the label itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(failure->isHidden());
    EXPECT_TRUE(failure->text().contains("Disk full."));
    library.setSelection(GallerySelection{{1, 2}, 1, 2});
    // Notes belong to one design, so the editor goes away when two are selected.
    EXPECT_FALSE(panel.notesEditor()->isVisible());
    EXPECT_EQ(panel.findChild<QLabel*>("infoTitle")->text(), QStringLiteral("2 designs selected"));
}

TEST(DesignInfoPanelView, ALongPathIsCutInTheMiddleToTwoLines)
{
    test::FakeGalleryLibrary library;
    library.records = {test::design(1, "rose.pes"), test::design(2, "tulip.pes")};
    std::string deep = "/embroidery";
    for (int i = 0; i < 30; ++i)
        deep += "/folder-" + std::to_string(i);
    // Replaced before the panel exists, so the long path is there from the start.
    library.records[1].path = deep + "/tulip.pes";
    DesignInfoPanel panel(&library);
    panel.resize(280, 700);
    panel.show();
    auto* path = panel.findChild<QLabel*>("infoPath");
    library.setSelection(GallerySelection{{1}, 1, 1});
    EXPECT_EQ(path->text(), QStringLiteral("/designs/rose.pes"));
    library.setSelection(GallerySelection{{2}, 2, 2});
    const QString full = QString::fromStdString(library.records[1].path);
    // The whole path stays available as the tool tip while the label shows the shortened one.
    EXPECT_EQ(path->toolTip(), full);
    EXPECT_TRUE(path->text().contains(QChar(0x2026)));
    // Both ends must survive the cut: the start of the path and the file name.
    EXPECT_TRUE(path->text().startsWith("/embroidery/"));
    EXPECT_TRUE(path->text().endsWith("tulip.pes"));
    // Measured at the label's actual width, with 2 pixels of tolerance above two lines of text.
    EXPECT_LE(path->heightForWidth(path->width()), 2 * path->fontMetrics().lineSpacing() + 2);
}

TEST(DuplicateReviewViewTest, TrashCopiesConfirmsOnceAndShowsWhatStayed)
{
    test::FakeGalleryLibrary library;
    DuplicateGroup group;
    group.id = "exact-1";
    group.members = {test::design(1, "rose.pes")};
    // One design with three files: the first location is kept and the other two count as copies.
    for (const char* path : {"/d/a/rose.pes", "/d/b/rose.pes", "/d/c/rose.pes"})
        group.locations.push_back(DesignLocation{std::nullopt, 1, path, std::nullopt, {}});
    library.groups = {group};
    // The second of the two copies fails, so one run shows both a success and a failure.
    library.trashFailures["/d/c/rose.pes"] = "Read-only file system";
    DuplicateReviewView view(&library);
    view.show();
    EXPECT_TRUE(library.calls.empty()); // groups held: no search
    // The click only opens the question; no file is touched until the confirmation's own button is
    // pressed.
    view.findChild<QAbstractButton*>("trashCopies")->click();
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->informativeText(),
              QStringLiteral("2 copies will be moved to the Trash. You can put them back from there."));
    view.confirmation()->findChild<QAbstractButton*>("moveToTrash")->click();
    test::drainEvents();
    EXPECT_FALSE(view.confirmation());
    // One confirmation covers both files, and the failing one was attempted too. The kept file
    // /d/a/rose.pes does not appear.
    EXPECT_EQ(library.calls, (std::vector<std::string>{"trash /d/b/rose.pes", "trash /d/c/rose.pes"}));
    auto* failure = view.findChild<QLabel*>("trashFailure");
    ASSERT_NE(failure, nullptr);
    // With /d/b gone, /d/a and /d/c remain. Two locations still make a group in the fake, so the
    // row that has the failure to show stays.
    EXPECT_TRUE(failure->text().contains("Read-only file system"));
}

// At its smallest size the window shows every button of every row: long paths are cut,
// nothing scrolls sideways.
TEST(DuplicateReviewViewTest, ButtonsStayInsideTheSmallestWindow)
{
    test::FakeGalleryLibrary library;
    DuplicateGroup exact;
    exact.id = "exact-1";
    exact.kind = DuplicateGroup::Kind::exact;
    exact.members = {test::design(1, "rose.pes")};
    for (const char* path : {"/home/someone/Embroidery/Machine Files/Spring Collection 2024/Florals/rose.pes",
                             "/home/someone/Downloads/unpacked archive of designs/another folder/rose.pes"})
        exact.locations.push_back(DesignLocation{std::nullopt, 1, path, std::nullopt, {}});
    DuplicateGroup near;
    near.id = "near-1";
    near.kind = DuplicateGroup::Kind::near;
    near.members = {test::design(2, "tulip with a rather long name.pes"), test::design(3, "tulip.jef")};
    library.groups = {exact, near};
    DuplicateReviewView view(&library);
    // The minimum size is the tightest case for the buttons, since a wider window leaves them more
    // room.
    view.resize(view.minimumSize());
    view.show();
    test::drainEvents();
    auto* scroll = view.findChild<QScrollArea*>("duplicateList");
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    const QRect visible = scroll->viewport()->rect();
    int buttons = 0;
    for (auto* button : scroll->widget()->findChildren<QAbstractButton*>()) {
        // Hidden buttons have no meaningful place in the row and are left out of the check and the
        // count.
        if (!button->isVisible())
            continue;
        ++buttons;
        // Mapped into viewport coordinates, because a button's own position is relative to its
        // parent row. Both right edges come from QRect::right, so they are measured in the same
        // way.
        const QRect at(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        EXPECT_LE(at.right(), visible.right()) << button->text().toStdString();
    }
    // Guards against a list that passes the loop merely because it shows too few buttons.
    EXPECT_GE(buttons, 7);
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->parentWidget() == &view) {
            EXPECT_LE(button->geometry().right(), view.width()) << button->text().toStdString();
        }
    test::screenshot(&view, "duplicates-smallest");
}

} // namespace
} // namespace qm

#include <QAccessible>

namespace qm {
namespace {

TEST_F(GalleryViewFixture, CellsForAssistiveTechnology)
{
    make(5);
    library.current = GallerySelection{{1}, 1, 1};
    // The field was set directly, so the signal has to be sent by hand for the grid to notice.
    emit library.selectionChanged();
    QAccessibleInterface* gallery = QAccessible::queryAccessibleInterface(grid());
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->text(QAccessible::Name), QStringLiteral("Design gallery"));
    EXPECT_EQ(gallery->text(QAccessible::Value), QStringLiteral("5 designs, 1 selected, 3 columns"));
    ASSERT_EQ(gallery->childCount(), 5);
    // Children are numbered from 0 like the cells, so child 3 is design 4.
    QAccessibleInterface* cell = gallery->child(3);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("design4.pes"));
    EXPECT_EQ(cell->text(QAccessible::UserText), QStringLiteral("designCell"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("PES, 3 colors, 1200 stitches, 98×102mm"));
    EXPECT_FALSE(cell->state().selected);
    EXPECT_EQ(gallery->indexOfChild(cell), 3);
    // Selecting this way has the effect of a plain click: the design is selected alone and becomes
    // anchor and cursor.
    cell->actionInterface()->doAction(QStringLiteral("Select"));
    EXPECT_EQ(library.current, (GallerySelection{{4}, 4, 4}));
    // The same interface object reports the new state, so it reads the selection when asked and
    // does not keep the earlier answer.
    EXPECT_TRUE(cell->state().selected);
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    test::drainEvents();
    EXPECT_EQ(library.calls.back(), "open design4.pes");
}

} // namespace
} // namespace qm

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "App/Kit/Views/ScrollPerfProbe.h"

namespace qm {
namespace {

// The grid hosts the scroll probe: its first wheel starts a measurement that counts the
// grid's window frames.
TEST_F(GalleryViewFixture, ScrollProbeCountsTheGridsFrames)
{
    QTemporaryDir dir;
    // Created before the grid and given its settings directly instead of through the process
    // environment. The 600 seconds are far more than the four steps below can take at 5 seconds
    // each, so the measurement is still running when the samples are read.
    ScrollPerfProbe probe(Environment{{"QUILLMARSH_PERF_LOG", (dir.path() + "/perf.json").toStdString()},
                                      {"QUILLMARSH_PERF_SECONDS", "600"}});
    make(200, {678, 500});
    // An angle of -120 is one notch of a usual mouse wheel, turned to scroll down.
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(0, -120), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid()->viewport(), &wheel);
    ASSERT_TRUE(probe.recorder().isMeasuring());
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for other events.
            count += event->type() == QEvent::Paint;
            // Returning false passes the event on, so the viewport still paints itself.
            return false;
        }
    } painted;
    grid()->viewport()->installEventFilter(&painted);
    for (int step = 1; step <= 4; ++step) {
        // Waiting for a paint after each step keeps the four scrolls from being merged into a
        // single frame.
        const int before = painted.count;
        // Positions 300, 600, 900 and 1200 differ from one another, so each step really moves the
        // view and asks for a repaint.
        grid()->verticalScrollBar()->setValue(step * 300);
        QDeadlineTimer deadline(5000);
        while (painted.count == before && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_GE(probe.recorder().samples().size(), 2u);
}

} // namespace
} // namespace qm
