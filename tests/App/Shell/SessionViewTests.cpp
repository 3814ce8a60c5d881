/*
 * Drives the application's own windows through recovery, tabs, design windows, close prompts and
 * quitting, then checks the editor screen and the recovery notice by themselves. The fixture tests
 * prepare files, call make() and start(), reach a session through the library, and find widgets
 * and actions by object name. Prompts are answered from a script that has to be filled before the
 * step that raises them. Results that arrive through the event loop are awaited with a time limit,
 * while those read directly after a call are expected to hold by the time it returns.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "App/Canvas/CanvasTool.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Kit/Views/QtDialogService.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Shell/Views/DesignEditorScreen.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sessions/Views/RecoveryNotice.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/ShellWindows.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"
#include "tests/App/Sessions/SessionTestSupport.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/CapturedErrors.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

using test::screenshot;

// Holds one application with its own environment, scripted dialogs and a temporary folder for
// design files. The application is given the environment by reference, so the environment is
// declared before it and must outlive it.
struct SessionAppFixture : ::testing::Test {
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<QuillmarshApp> app;
    QTemporaryDir designs;

    // The editor environment is a default shared by the process, so it has to be set before the
    // application or an editor is made. No test keeps a handle on the manual clock, so time on it
    // stands still and work that waits for it does not start by itself.
    void SetUp() override
    {
        registerLetteringGeneration();
        auto editors = EditorEnvironment::standard();
        editors.executor = inlineExecutor();
        editors.clock = std::make_shared<ManualClock>();
        EditorEnvironment::setDefault(editors);
        environment = std::make_unique<AppEnvironment>(Environment{{"QUILLMARSH_TEST_HOST", ""}});
    }
    // Kept apart from SetUp so that a test can first put files into the recovery folder and have
    // the application find them at start.
    void make()
    {
        app = std::make_unique<QuillmarshApp>(QuillmarshApp::Options{.environment = *environment, .dialogs = dialogs});
    }
    // The application goes first, while the editor defaults it was built with are still in place;
    // then the defaults are cleared for the next test.
    void TearDown() override
    {
        app.reset();
        EditorEnvironment::setDefault({});
    }
    LibraryModel& library() { return app->library(); }
    fs::path recoveryFolder() const { return environment->recoveryFolder().toStdString(); }
    // The extension is added here, so the name "Tulip" gives Tulip.qmdesign, which is also what
    // the window titles show.
    QString designFile(const std::string& name, Design design)
    {
        const auto path = fs::path(designs.path().toStdString()) / (name + ".qmdesign");
        QMDesignDocument(std::move(design)).write(path);
        return QString::fromStdString(path.string());
    }
    // Opens a design file (a workspace tab) and waits for its session.
    std::optional<Uuid> openDesign(const QString& file)
    {
        app->openFiles({file});
        // Sessions are matched by canonical path because that is the form they store; the path as
        // passed in could be spelled differently and would then not match.
        const auto canonical = DocumentSessionStore::canonicalForm(file.toStdString());
        std::optional<Uuid> id;
        // Polls for up to ten seconds, running the event loop in between so that the opening can
        // proceed. On a timeout the caller gets nullopt and has to check for it.
        const bool opened = QTest::qWaitFor(
            [&] {
                for (const auto& session : library().documents().sessions())
                    if (session.canonicalURL == canonical)
                        id = session.id;
                return id.has_value();
            },
            10000);
        return opened ? id : std::nullopt;
    }
    // A hidden window counts as gone, so a design whose window has closed but is not yet deleted
    // gives nullptr here.
    DesignWindow* windowOf(const Uuid& id) const
    {
        for (auto* window : app->designWindows())
            if (window->session() == id && window->isVisible())
                return window;
        return nullptr;
    }
    // Starts the program and opens the design in a window of its own; nullptr when it did not.
    DesignWindow* startWithDesignInWindow(const std::string& name, Design design)
    {
        make();
        app->start();
        const auto id = openDesign(designFile(name, std::move(design)));
        if (!id)
            return nullptr;
        library().moveSessionToWindow(*id);
        // Looked up without waiting, so the move must have made and shown the window by the time
        // it returns.
        return windowOf(*id);
    }
    // Gives nullptr when there is no workspace, no editor screen in it, or a screen that is not
    // visible, so it can serve directly as the condition of a wait.
    DesignEditorScreen* workspaceScreen() const
    {
        auto* screen = app->workspace() ? app->workspace()->findChild<DesignEditorScreen*>() : nullptr;
        return screen && screen->isVisible() ? screen : nullptr;
    }
};

TEST_F(SessionAppFixture, ADesignRestoredAtLaunchComesBackAsATabWithTheRecoveredBanner)
{
    // The copy lies in the test host's own recovery folder, never in the user's.
    EXPECT_FALSE(QString::fromStdString(recoveryFolder().string())
                     .startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    const Uuid id = test::id(41);
    // The copy is written before make() and start(), since it has to be in the folder when the
    // launch looks for recovered designs.
    DocumentRecoveryArchive::write({QMDesignDocument(test::design({test::fill(1, 0, 0, 30), test::run(2, 0, 40, 1)})),
                                    UndoStack(std::nullopt)},
                                   {id, "Rose.qmdesign", std::nullopt, std::chrono::system_clock::now()},
                                   recoveryFolder());
    make();
    app->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library().documents().sessions().empty(); }, 5000));
    EXPECT_EQ(library().documents().recoveryDirectory(), recoveryFolder());
    // A recovered session is not assumed to be in front; focusing it brings up the editor screen
    // that the next wait looks for.
    library().focusSession(id);
    auto* workspace = app->workspace();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspaceScreen() != nullptr; }, 5000));
    auto* screen = workspaceScreen();
    // The title says Edited although nothing was changed in this run: recovered work counts as
    // unsaved until it has been saved somewhere.
    EXPECT_EQ(screen->windowTitleText(), "Rose.qmdesign — Edited");
    EXPECT_TRUE(screen->recoveredBanner()->isVisibleTo(workspace));
    EXPECT_EQ(screen->subtitleText(), "2 blocks · 1 color change");
    workspace->resize(1100, 720);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->isReady(); }, 5000));
    screenshot(workspace, "design-in-tab-recovered-banner");

    // Save Copy… asks for a new place and saves there; the banner goes.
    const auto target = fs::path(designs.path().toStdString()) / "Rose copy.qmdesign";
    // The answer is queued before the click because the save dialog is asked for while the click
    // is being handled.
    dialogs->answerSave(target);
    screen->findChild<QPushButton*>("saveCopyButton")->click();
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(screen->recoveredBanner()->isVisibleTo(workspace));
    // The session takes on the new file: the title changes from Rose.qmdesign to the copy's name
    // and loses its Edited mark.
    EXPECT_EQ(screen->windowTitleText(), "Rose copy.qmdesign");
    // The copy goes with the save once the chain has run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !fs::exists(recoveryFolder() / DocumentRecoveryArchive::fileName(id)); }, 5000));
}

TEST_F(SessionAppFixture, TheWorkspaceOffersToShowOrDiscardAnUnusableCopyOnce)
{
    fs::create_directories(recoveryFolder());
    // The file carries the name a real copy for this id would have, so the launch takes it for a
    // recovery copy and fails only when reading its content.
    const auto broken = recoveryFolder() / DocumentRecoveryArchive::fileName(test::id(3));
    std::ofstream(broken) << "broken";
    make();
    app->start();
    auto* offer = app->workspace()->findChild<RecoveryNotice*>("unusableRecoveryCopies");
    ASSERT_NE(offer, nullptr);
    // isHidden() reads the widget's own state, whether or not its parents are on screen, so the
    // check does not depend on the workspace being visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offer->isHidden(); }, 5000));
    EXPECT_FALSE(offer->discardButton()->isHidden());
    EXPECT_TRUE(library().documents().recoveryError().has_value());
    offer->discardButton()->click();
    // The offer disappears within the click, while the file is removed later, which is why the
    // next check waits and this one does not.
    EXPECT_TRUE(offer->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(broken); }, 5000));
}

TEST_F(SessionAppFixture, ADesignMovesBetweenItsWindowAndAWorkspaceTab)
{
    make();
    app->start();
    const auto opened = openDesign(designFile("Tulip", test::design({test::fill(1, 0, 0, 30)})));
    ASSERT_TRUE(opened);
    const Uuid id = *opened;
    library().moveSessionToWindow(id);
    // A QPointer turns null when the window is deleted. The waits below therefore accept either a
    // null pointer or a hidden window as closed, and do not touch a deleted object.
    QPointer<DesignWindow> window = windowOf(id);
    ASSERT_TRUE(window);
    EXPECT_GE(window->minimumWidth(), 640);
    EXPECT_GE(window->minimumHeight(), 480);
    // The [*] is Qt's placeholder for the modified mark. windowTitle() returns it unreplaced, so
    // it belongs in the expected text.
    EXPECT_EQ(window->windowTitle(), "Tulip.qmdesign[*]");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));
    screenshot(window, "design-in-own-window");

    // The Window menu of a design window offers to move it back.
    auto* windowMenu = window->menuBar()->findChild<QMenu*>("menu.Window");
    ASSERT_NE(windowMenu, nullptr);
    ASSERT_NE(window->findChild<QAction*>("window.moveToWorkspace"), nullptr);
    // A design window carries only the action that leads back to the workspace; its counterpart is
    // looked up in the workspace window further down.
    EXPECT_EQ(window->findChild<QAction*>("window.moveToWindow"), nullptr);
    // popup() returns at once, unlike exec(), so the open menu can be captured and then hidden
    // from here.
    windowMenu->popup(window->mapToGlobal(QPoint(0, 0)));
    screenshot(windowMenu, "window-menu-design-window");
    windowMenu->hide();

    // Move to Workspace: the window goes, the design is the front tab with its edits.
    {
        // The edit gives the session an undo step. Finding that step again after the move shows
        // that the same editor was carried over and the design was not read anew from its file.
        auto& editor = *library().documents().session(id)->editor;
        newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::run);
    }
    window->findChild<QAction*>("moveToWorkspaceButton")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 5000));
    EXPECT_FALSE(library().isDetached(id));
    EXPECT_EQ(library().focusedSessionID(), id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspaceScreen() != nullptr; }, 5000));
    EXPECT_TRUE(workspaceScreen()->editor()->undoStack().canUndo());

    // And from the workspace's Window menu into a window of its own again.
    auto* toWindow = app->workspace()->findChild<QAction*>("window.moveToWindow");
    // Triggering a disabled action does nothing, so the test waits until the item is enabled for
    // the tab now in front.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toWindow && toWindow->isEnabled(); }, 5000));
    auto* closeTab = app->workspace()->findChild<QAction*>("window.close");
    ASSERT_NE(closeTab, nullptr);
    // The close item is worded for what it would close: with a design tab in front it reads Close
    // Tab.
    EXPECT_EQ(closeTab->text(), "Close Tab");
    auto* workspaceMenu = app->workspace()->menuBar()->findChild<QMenu*>("menu.Window");
    workspaceMenu->popup(app->workspace()->mapToGlobal(QPoint(0, 0)));
    screenshot(workspaceMenu, "window-menu-workspace-tab");
    workspaceMenu->hide();
    toWindow->trigger();
    EXPECT_TRUE(library().isDetached(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowOf(id) != nullptr; }, 5000));

    // Removing the id from the detached set closes the window.
    window = windowOf(id);
    library().designWindowClosed(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 5000));
}

TEST_F(SessionAppFixture, QuittingClosesTheDesignsAndWaitsForTheirCopiesToGo)
{
    make();
    app->start();
    // The recovery directory is set in the course of the launch, so the test waits for it before
    // making a session and a copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().documents().recoveryDirectory().has_value(); }, 5000));
    const auto session = library().documents().newSession();
    // The edit makes the session unsaved, so the quit has something to ask about.
    newObjectOperations::addStarter(*session.editor, session.editor->revision(), newObjectOperations::Starter::run);
    // A copy on disk, as a checkpoint would have left it.
    DocumentRecoveryArchive::write(session.editor->recoverySnapshot(),
                                   {session.id, "Untitled", std::nullopt, std::chrono::system_clock::now()},
                                   recoveryFolder());
    // The spy is attached before quit() so that the signal is caught even if it comes early.
    QSignalSpy terminated(app.get(), &QuillmarshApp::terminated);
    dialogs->answerAlert("Don't Save");
    app->quit();
    // The sessions are closed by the time quit() returns; the terminated signal may come later,
    // once their recovery copies are dealt with.
    EXPECT_TRUE(library().documents().sessions().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminated.count() == 1; }, 5000));
    // Checked without a wait on purpose: the copy must already be gone when terminated is emitted,
    // or the program could end with it still on disk.
    EXPECT_FALSE(fs::exists(recoveryFolder() / DocumentRecoveryArchive::fileName(session.id)));
}

TEST_F(SessionAppFixture, TheExportItemPresentsTheExportSheetOverTheDesignWindow)
{
    auto* window = startWithDesignInWindow("Poppy", test::design({test::run(1)}));
    ASSERT_NE(window, nullptr);
    auto* exportItem = window->findChild<QAction*>("editor.export");
    ASSERT_NE(exportItem, nullptr);
    // An action that is not enabled ignores trigger(), so the sheet would not appear if the test
    // went ahead too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportItem->isEnabled(); }, 5000));
    // A registered sheet enables the item that opens it.
    auto* monogram = window->findChild<QAction*>("editor.addMonogram");
    ASSERT_NE(monogram, nullptr);
    EXPECT_TRUE(monogram->isEnabled());
    exportItem->trigger();
    auto* sheets = window->editorScreen()->sheets();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets->presented() != nullptr; }, 5000));
    EXPECT_EQ(sheets->presented()->objectName(), "MachineExportSheet");
    sheets->presented()->reject();
    // Rejecting the sheet must also clear the flag that raised it; if the flag stayed set, the
    // model would claim a sheet that is no longer there.
    EXPECT_FALSE(EditorScreenModel::of(*window->editorScreen()->editor()).isShowing(EditorSheet::exportMachineFile));
}

// A refusal that starts on the canvas reaches the window's error line, as a sentence, and the
// line goes with the next edit that succeeds.
TEST_F(SessionAppFixture, ACanvasRefusalShowsInTheErrorLineUntilTheNextEdit)
{
    auto* window = startWithDesignInWindow("Knife", test::design({test::fill(1)}));
    ASSERT_NE(window, nullptr);
    // A fixed, roomy size is set before the canvas is ready, since the drags below are worked out
    // from positions in the view.
    window->resize(1200, 800);
    auto* screen = window->editorScreen();
    auto& editor = *screen->editor();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->isReady(); }, 5000));
    auto* line = screen->findChild<QLabel*>("editorErrorLine");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());

    // The fill is selected and the knife chosen before the drag, and the events are run so that
    // the canvas has taken up both.
    editor.setSelectedObjectID(test::id(1));
    screen->canvasModel()->setCurrentTool(CanvasTool::knife);
    QCoreApplication::processEvents();
    auto* overlay = screen->canvas()->overlay();
    const auto& canvas = screen->canvasModel()->canvas();
    // Turns design coordinates into a pixel of the overlay, dropping the fraction; a point that
    // the canvas cannot map becomes the null point.
    const auto at = [&](double x, double y) {
        const auto point = canvas.viewPoint({float(x), float(y)});
        return point ? QPoint(int(point->x), int(point->y)) : QPoint();
    };
    // Sends the mouse events of one stroke, with a stop at the midpoint. For the first cut, from
    // (30, -5) to (30, 25), that is about (30, 10) in the design. Events are run at the end so
    // that the error line has caught up before it is read.
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(overlay, (from + to) / 2);
        QTest::mouseMove(overlay, to);
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    };
    // A cut beside the fill: the editor refuses it, and the window says so.
    drag(at(30, -5), at(30, 25));
    ASSERT_TRUE(editor.lastError()) << "the knife did not refuse";
    EXPECT_TRUE(line->isVisible());
    const auto text = line->text().toStdString();
    // The sentence is checked by its parts, not word for word: it mentions the fill, starts with a
    // capital and ends with a full stop.
    EXPECT_NE(text.find("fill"), std::string::npos) << text;
    EXPECT_TRUE(text.front() >= 'A' && text.front() <= 'Z') << text;
    EXPECT_EQ(text.back(), '.') << text;
    screenshot(window, "editor-error-line");
    // A cut across it succeeds, and the line goes.
    drag(at(10, -5), at(10, 25));
    // Both strokes run from y = -5 to y = 25; at x = 10 the line crosses the fill. The undo label
    // shows that the cut was recorded as an edit, and a failure prints the editor's refusal.
    EXPECT_EQ(editor.undoLabel(), "Knife Fill") << editor.lastError().value_or("");
    EXPECT_FALSE(line->isVisible());
}

TEST_F(SessionAppFixture, AWindowForASessionThatIsATabClosesAtOnce)
{
    make();
    app->start();
    const auto session = library().documents().newSession();
    // A new session starts as a tab and is not in the detached set. A window made for it directly,
    // without moveSessionToWindow, therefore has no claim to it.
    QPointer<DesignWindow> window = new DesignWindow(library(), session.id);
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 5000));
    EXPECT_FALSE(library().isDetached(session.id));
    // The window gives way, but the session stays open: closing such a window must not close the
    // design in its tab.
    EXPECT_EQ(library().documents().sessions().size(), 1u);
}

TEST_F(SessionAppFixture, ClosingAnUnsavedDesignWindowAsksAndCancelKeepsBoth)
{
    make();
    app->start();
    const auto id = openDesign(designFile("Iris", test::design({test::run(1)})));
    ASSERT_TRUE(id);
    library().moveSessionToWindow(*id);
    QPointer<DesignWindow> window = windowOf(*id);
    ASSERT_TRUE(window);
    {
        auto& editor = *library().documents().session(*id)->editor;
        // Without an unsaved edit the close would have nothing to ask, and the Cancel answer would
        // go unused.
        newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::run);
    }
    dialogs->answerAlert("Cancel");
    window->close();
    // Read straight after close(), so the prompt and its answer are handled inside that call.
    // Cancel keeps the window and leaves the session detached.
    EXPECT_TRUE(window && window->isVisible());
    EXPECT_TRUE(library().isDetached(*id));
    ASSERT_FALSE(dialogs->alerts().empty());
    EXPECT_EQ(dialogs->alerts().back().title, "Save changes to “Iris.qmdesign”?");
    dialogs->answerAlert("Don't Save");
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 5000));
    // Don't Save ends the session along with its window; the design does not fall back to being a
    // workspace tab.
    EXPECT_TRUE(library().documents().sessions().empty());
    EXPECT_FALSE(library().isDetached(*id));
}

TEST(SessionViews, TheClosePromptAsShown)
{
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    owner.activateWindow();
    // 99 lies outside the three button indexes 0 to 2, so it cannot be mistaken for an answer.
    std::size_t answer = 99;
    // alert() blocks in an event loop of its own, so the click has to be scheduled beforehand. The
    // zero timer fires inside that loop and finds the box among the top-level widgets; unless a
    // button is clicked there, alert() does not return.
    QTimer::singleShot(0, [] {
        for (auto* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                screenshot(box, "close-prompt");
                for (auto* button : box->buttons())
                    if (button->text() == "Cancel")
                        button->click();
            }
    });
    answer = QtDialogService().alert({.title = "Save changes to “Rose.qmdesign”?",
                                      .message = "Your edits will be lost if you don't save them.",
                                      .buttons = {{"Save", AlertButton::Role::normal},
                                                  {"Cancel", AlertButton::Role::cancel},
                                                  {"Don't Save", AlertButton::Role::destructive}}});
    // The answer is an index into the buttons as passed in: Save is 0, Cancel 1, Don't Save 2. The
    // order in which the platform lays them out plays no part.
    EXPECT_EQ(answer, 1u);
}

TEST(SessionViews, TheScreenPresentsOnlySheetsWithSomethingToShow)
{
    registerLetteringGeneration();
    auto editor = std::shared_ptr<DesignEditorModel>(test::editor(test::design({test::run(1)})));
    // Counts how often the factory runs, which tells a sheet that was built from one that was
    // merely asked for.
    int made = 0;
    // The catalog is shared by the process and the factory holds a reference to the local counter,
    // so the entry must be taken out again before this function ends.
    EditorSheetCatalog::add(EditorSheet::objectProperties, [&](const EditorSheetCatalog::Context& context) {
        ++made;
        return new QDialog(context.parent);
    });
    {
        DesignEditorScreen screen(nullptr, editor);
        screen.show();
        // Object properties need a selected object. With none, the request is dropped: the factory
        // does not run and the flag is reset, so it cannot bring the sheet up later.
        editor->setSelectedObjectID(std::nullopt);
        EditorScreenModel::of(*editor).setShowing(EditorSheet::objectProperties, true);
        QTest::qWait(0);
        screen.sheets()->refresh();
        EXPECT_EQ(made, 0);
        EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::objectProperties));
        EXPECT_EQ(screen.sheets()->presented(), nullptr);
        // A missing sheet is never presented either, and raising it is reported as the
        // programming error it is (its control should have been disabled).
        {
            // Collects the reported error so that it can be compared here; the block ends the
            // capture before the remaining checks.
            const test::CapturedErrors errors;
            EditorScreenModel::of(*editor).setShowing(EditorSheet::resize, true);
            screen.sheets()->refresh();
            EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::resize));
            ASSERT_EQ(errors.messages().size(), 1u);
            EXPECT_EQ(errors.messages().front(),
                      "A control raised the sheet showResize, which this build does not register.");
        }

        // The same request with an object selected builds the sheet once, which shows that the
        // missing selection was what held it back before.
        editor->setSelectedObjectID(test::id(1));
        EditorScreenModel::of(*editor).setShowing(EditorSheet::objectProperties, true);
        screen.sheets()->refresh();
        EXPECT_EQ(made, 1);
        ASSERT_NE(screen.sheets()->presented(), nullptr);
        // The factory returns a dialog without a name, so this name is given to it on the way to
        // being presented.
        EXPECT_EQ(screen.sheets()->presented()->objectName(), "ObjectPropertiesSheet");
        screen.sheets()->presented()->reject();
        EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::objectProperties));
    }
    // Replaces the factory with none, after the screen that could call it has been destroyed at
    // the end of the block.
    EditorSheetCatalog::add(EditorSheet::objectProperties, nullptr);
}

TEST(SessionViews, SidePanelsSitBesideTheCanvas)
{
    registerLetteringGeneration();
    auto editor = std::shared_ptr<DesignEditorModel>(test::editor(test::design({})));
    DesignEditorScreen screen(nullptr, editor);
    auto* split = screen.findChild<QSplitter*>("editorSplit");
    ASSERT_NE(split, nullptr);
    auto* inspector = new QLabel("inspector");
    auto* sequence = new QLabel("sequence");
    // The inspector is set first, yet the sequence panel ends up at index 0, the canvas at 1 and
    // the inspector at 2: each panel has a fixed side, whatever the order of the calls.
    screen.setInspectorPanel(inspector);
    screen.setSequencePanel(sequence);
    EXPECT_EQ(split->indexOf(sequence), 0);
    EXPECT_EQ(split->indexOf(screen.canvas()), 1);
    EXPECT_EQ(split->indexOf(inspector), 2);
    // Passing nullptr takes the inspector out of the splitter, which leaves the sequence panel and
    // the canvas.
    screen.setInspectorPanel(nullptr);
    EXPECT_EQ(split->count(), 2);
    EXPECT_FALSE(screen.recoveredBanner()->isVisibleTo(&screen));
    EXPECT_EQ(screen.undoAction()->toolTip(), "Undo");
    EXPECT_FALSE(screen.undoAction()->isEnabled());
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
    // Read without running events, so the action must follow the edit directly. Its tool tip is
    // Undo followed by the label of the step, here Add Run.
    EXPECT_TRUE(screen.undoAction()->isEnabled());
    EXPECT_EQ(screen.undoAction()->toolTip(), "Undo Add Run");
}

TEST(SessionViews, TheRecoveryNoticeOffersShowAndDiscardForUnusableCopies)
{
    test::StoreFixture f;
    fs::create_directories(f.folder);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before recovery starts.
    std::ofstream(f.copyOf(test::id(2))) << "broken";
    std::vector<fs::path> shown;
    // The notice is built before recovery runs, so it has to react to the store's later change.
    // Show goes to the callback, which lets the test record the path without opening a file
    // manager.
    RecoveryNotice notice(*f.store, [&](const fs::path& file) { shown.push_back(file); });
    EXPECT_FALSE(notice.isVisibleTo(nullptr) && notice.isVisible());
    f.startRecovery();
    notice.resize(700, 40);
    EXPECT_FALSE(notice.isHidden());
    EXPECT_EQ(notice.message()->text().toStdString(),
              "1 recovery copies could not be read. They remain in " + f.folder.string() + ".");
    EXPECT_FALSE(notice.showButton()->isHidden());
    screenshot(&notice, "recovery-notice");
    notice.showButton()->click();
    // Show hands over the path of the unreadable copy itself and leaves the file in place;
    // removing it is left to Discard.
    EXPECT_EQ(shown, std::vector<fs::path>{f.copyOf(test::id(2))});
    notice.discardButton()->click();
    // Lets the store finish its pending work, so that the removal of the file can be checked
    // without a wait.
    f.drain();
    EXPECT_TRUE(notice.isHidden());
    EXPECT_FALSE(fs::exists(f.copyOf(test::id(2))));
}

} // namespace
} // namespace qm
