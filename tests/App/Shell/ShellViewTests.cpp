/*
 * Runs the whole application with scripted dialogs and checks its windows, menus, settings and
 * sheets as a user would meet them. The fixture builds the application, writes design files into a
 * temporary folder and resets the shared state afterwards. A test usually calls make, then start,
 * opens a design and follows it through the session list, its window and its editor. Dialog
 * answers are queued before the action that asks for them. Opening files, building scenes and
 * deleting closed windows finish in the event loop, so the tests wait for a condition or send the
 * deferred deletions themselves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QTest>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/EditorSheet.h"
#include "App/Kit/Appearance.h"
#include "App/Shell/DocumentApplicationDelegate.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/LibrarySidebarView.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/UpdaterController.h"
#include "App/Shell/UsageReporter.h"
#include "App/Automation/Views/AutomationWindows.h"
#include "App/Shell/Views/AboutPanel.h"
#include "App/Shell/Views/PreviewOnlySheet.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/DesignEditorScreen.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Shell/Views/ShellWindows.h"
#include "OpenInWindow.h"
#include "Render/Scene/StitchScene.h"
#include "ShellTestSupport.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::screenshot;

// Looks up a child by object name and reports a missing one by that name. The check is an EXPECT
// because GoogleTest's fatal assertions need a function that returns void, so null can come back
// to the caller.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    auto* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Holds one application per test. Nothing is built until make is called, so a test can pass
// environment variables first. The dialog service is shared with the application, which lets the
// test queue answers and read back the alerts.
struct AppFixture : ::testing::Test {
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<QuillmarshApp> app;
    QTemporaryDir designs;

    void make(Environment extra = {})
    {
        // The editor environment is a default for the whole process. It is set before the
        // application is built, and TearDown puts an empty one back.
        auto environment = EditorEnvironment::standard();
        environment.executor = inlineExecutor();
        environment.clock = std::make_shared<ManualClock>();
        EditorEnvironment::setDefault(environment);
        Environment variables{{"QUILLMARSH_TEST_HOST", ""}};
        // insert keeps an existing key, so extra variables are added but cannot replace the test
        // host entry above.
        variables.insert(extra.begin(), extra.end());
        // The new application is constructed before the assignment destroys an old one. A test
        // that calls make twice has to reset app in between, so that two never exist together.
        app = std::make_unique<QuillmarshApp>(
            QuillmarshApp::Options{.environment = AppEnvironment(variables), .dialogs = dialogs});
    }
    void TearDown() override
    {
        // The application goes first, while the environment it was built with is still the
        // default. The palette belongs to QApplication and would carry a dark appearance over into
        // the next test.
        app.reset();
        EditorEnvironment::setDefault({});
        QApplication::setPalette(QPalette());
    }
    DesignWindow* openInWindow(const QString& file) { return test::openInWindow(*app, file); }
    // Returns a copy of the list, but the editors in it are the live ones. Fetch it again after
    // opening or closing something.
    std::vector<DocumentSessionStore::Session> sessions() { return app->library().documents().sessions(); }

    QString designFile(const std::string& name, Design design = Design())
    {
        // A short-lived editor writes the file and is gone before the application opens it. The
        // same name gives the same path, so a second call writes that file again.
        DesignEditorModel editor(std::move(design), name);
        const auto path = designs.path().toStdString() + "/" + name + ".qmdesign";
        editor.save(path);
        return QString::fromStdString(path);
    }
};

TEST_F(AppFixture, StartShowsTheWorkspaceAndAnOpenedDesignGetsItsWindow)
{
    make();
    app->start();
    ASSERT_NE(app->workspace(), nullptr);
    EXPECT_TRUE(app->workspace()->isVisible());
    // The [*] is Qt's placeholder for the unsaved mark; windowTitle returns it unreplaced.
    EXPECT_EQ(app->workspace()->windowTitle(), "Quillmarsh[*]");
    EXPECT_FALSE(app->usage().isRunning()); // a test host never reports
    app->openFiles({designFile("Rose")});
    // Opening ends in the event loop, so the session is waited for rather than expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions().size() == 1; }, 10000));
    EXPECT_TRUE(app->designWindows().empty()); // a workspace tab
    // The file already has a workspace tab; this gives it a window.
    auto* window = openInWindow(designFile("Rose"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Rose.qmdesign[*]");
    screenshot(app->workspace(), "shell-workspace");
    screenshot(window, "shell-design");
    // The same file again brings its window forward.
    app->openFiles({designFile("Rose")});
    EXPECT_EQ(app->designWindows().size(), 1u);
}

TEST_F(AppFixture, ADesignSavedUnderANewNameIsThatFilesWindow)
{
    make();
    app->start();
    ASSERT_NE(openInWindow(designFile("Rose")), nullptr);
    // Kept to show at the end that the session is the same one, not a new one on the copy.
    const auto id = sessions().at(0).id;
    const auto copy = designs.path().toStdString() + "/Copy.qmdesign";
    // The save dialog takes its path from here, so it has to be queued before saveSession.
    dialogs->answerSave(copy);
    ASSERT_TRUE(app->library().saveSession(id, true));
    // Opening the new file finds the session that wrote it; no second editor on one file.
    app->openFiles({QString::fromStdString(copy)});
    EXPECT_EQ(app->designWindows().size(), 1u);
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].id, id);
}

TEST_F(AppFixture, TheDesignWindowsEditorItemsFollowItsEditor)
{
    // The properties item is enabled only where the build has its sheet.
    EditorSheetCatalog::add(EditorSheet::objectProperties,
                            [](const EditorSheetCatalog::Context& context) { return new QDialog(context.parent); });
    make();
    app->start();
    auto* window = openInWindow(designFile("Rose"));
    ASSERT_NE(window, nullptr);
    // A plain pointer is enough, since the session in the store keeps the editor alive after the
    // copied list is gone.
    auto* editor = sessions().at(0).editor.get();
    // Menu actions carry their command id as object name, which makes them findable without
    // opening the menu.
    auto* undo = window->findChild<QAction*>("editor.undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    ASSERT_NE(window->findChild<QAction*>("editor.addRun"), nullptr);

    // An edit made elsewhere (the canvas, a sheet) reaches the menu without opening it.
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 5000));
    EXPECT_EQ(undo->text(), "Undo Add Run");
    // So does a change of selection alone, which leaves the design as it was.
    auto* properties = window->findChild<QAction*>("editor.objectProperties");
    ASSERT_NE(properties, nullptr);
    // Adding the run also left it selected, so the item is enabled before the selection is
    // cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return properties->isEnabled(); }, 5000));
    editor->setSelectedObjectID(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !properties->isEnabled(); }, 1000));
    // Triggering the menu action has to undo the edit in this window's editor, which leaves the
    // design empty again.
    undo->trigger();
    EXPECT_TRUE(editor->design().objects.empty());
    // Registering nullptr removes the sheet.
    EditorSheetCatalog::add(EditorSheet::objectProperties, nullptr);

    auto* digitize = window->menuBar()->findChild<QMenu*>("menu.Digitize");
    ASSERT_NE(digitize, nullptr);
    // popup returns at once, where exec would block until the menu closed and no picture could be
    // taken.
    digitize->popup(window->mapToGlobal(QPoint(0, 0)));
    screenshot(digitize, "editor-digitize-menu");
    digitize->hide();
}

TEST_F(AppFixture, QuitAsksAboutTheUnsavedDesignThenDrainsAndEnds)
{
    make();
    app->start();
    auto* window = openInWindow(designFile("Rose"));
    ASSERT_NE(window, nullptr);
    auto& library = app->library();
    ASSERT_EQ(sessions().size(), 1u);
    // Makes the design count as unsaved without editing it, so closing has something to ask about.
    sessions()[0].editor->setRequiresInitialSave(true);
    EXPECT_TRUE(window->isWindowModified());

    // Created before the first quit, so that a signal sent by the cancelled attempt would be
    // counted too.
    QSignalSpy terminated(app.get(), &QuillmarshApp::terminated);
    dialogs->answerAlert("Cancel");
    app->quit();
    EXPECT_EQ(dialogs->alerts().back().title, "Save changes to “Rose.qmdesign”?");
    EXPECT_EQ(library.documents().sessions().size(), 1u);
    // Gives a termination queued by mistake the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(terminated.count(), 0);

    dialogs->answerAlert("Don't Save");
    app->quit();
    EXPECT_TRUE(library.documents().sessions().empty());
    // The drain may still be running or be done by now, depending on how much work there was. Both
    // are right; what matters is that quitting started it.
    EXPECT_TRUE(app->delegate().isDrainingRecovery() || app->delegate().recoveryDrained());
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminated.count() == 1; }, 5000));
    // Both answers were used, so each of the two quits asked once.
    EXPECT_TRUE(dialogs->exhausted());
}

TEST_F(AppFixture, ClosingADesignWindowAsksAndCancelKeepsIt)
{
    make();
    app->start();
    // A QPointer turns null when the window is deleted, which the end of the test relies on.
    QPointer<DesignWindow> window = openInWindow(designFile("Rose"));
    ASSERT_FALSE(window.isNull());
    sessions()[0].editor->setRequiresInitialSave(true);
    dialogs->answerAlert("Cancel");
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    dialogs->answerAlert("Don't Save");
    EXPECT_TRUE(window->close());
    // close only schedules the deletion. Sending the deferred deletions here carries it out
    // without going back to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(sessions().empty());
}

// The action of a window's menu bar with the text, or nothing.
QAction* menuAction(QMainWindow* window, const QString& menu, const QString& text)
{
    // Searches the menus directly on the bar and their direct actions. The & that marks a mnemonic
    // is removed from the titles before comparing, so callers pass the text as the user reads it.
    // Submenus are not searched.
    for (auto* top : window->menuBar()->actions())
        if (top->text().remove('&') == menu && top->menu())
            for (auto* action : top->menu()->actions())
                if (action->text().remove('&') == text)
                    return action;
    return nullptr;
}

TEST_F(AppFixture, ADesignWindowShowsItsEditorOnTheCanvasAndZoomsFromTheViewMenu)
{
    make();
    app->start();
    // The design holds an object, so the canvas has something to show and to zoom.
    auto* window = openInWindow(designFile("Rose", test::design({test::fill(1, 0, 0, 30)})));
    ASSERT_NE(window, nullptr);
    auto* canvas = window->canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(window->centralWidget(), window->editorScreen());
    EXPECT_TRUE(window->editorScreen()->isAncestorOf(canvas));
    EXPECT_EQ(canvas->objectName(), "designCanvas");
    auto* editor = sessions().at(0).editor.get();
    // The canvas works on the session's own editor and shows that editor's scene, not a copy.
    // Edits on the canvas therefore count as edits of the session.
    EXPECT_EQ(window->canvasModel()->editor(), editor);
    EXPECT_EQ(window->canvasModel()->scene(), editor->scene());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 5000));

    // The View menu reaches this window's canvas.
    auto& camera = window->canvasModel()->canvas();
    // A known zoom to compare with after the action.
    camera.setZoom(100);
    // Lets the menu catch up with the canvas before its items are read.
    QCoreApplication::processEvents();
    auto* zoomIn = menuAction(window, "View", "Zoom In");
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_TRUE(zoomIn->isEnabled());
    EXPECT_EQ(zoomIn->shortcut(), QKeySequence("Ctrl++"));
    zoomIn->trigger();
    EXPECT_GT(camera.camera().zoomPercent, 100);
    auto* tilt = menuAction(window, "View", "3D Tilt");
    ASSERT_NE(tilt, nullptr);
    tilt->trigger();
    // The action changes the stored tilt of this window's canvas from its starting value to 45.
    EXPECT_EQ(camera.storedTilt(), 45);
    // The workspace window has no canvas: its zoom items are there but disabled.
    auto* workspaceZoom = menuAction(app->workspace(), "View", "Zoom In");
    ASSERT_NE(workspaceZoom, nullptr);
    EXPECT_FALSE(workspaceZoom->isEnabled());
}

TEST_F(AppFixture, AnEditOnTheCanvasMarksTheWindowAndClosingAsksToSave)
{
    make();
    app->start();
    QPointer<DesignWindow> window = openInWindow(designFile("Rose", test::design({test::fill(1, 0, 0, 30)})));
    ASSERT_FALSE(window.isNull());
    auto* editor = window->canvasModel()->editor();
    EXPECT_FALSE(window->isWindowModified());
    // The nudge moves the selection, so an object has to be selected first.
    editor->selectObject(test::id(1), false);
    ASSERT_TRUE(editor->nudgeSelection(1, 0));
    // This time the mark comes from a real edit and not from a flag set by the test.
    EXPECT_TRUE(window->isWindowModified());

    dialogs->answerAlert("Cancel");
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs->alerts().back().title, "Save changes to “Rose.qmdesign”?");
    EXPECT_TRUE(window->isVisible());
    dialogs->answerAlert("Don't Save");
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Each close asked exactly once; a further question would have found no answer queued.
    EXPECT_TRUE(dialogs->exhausted());
}

// Opens a machine file (the showcase's stitches), light and dark, for looking at
// (QUILLMARSH_SCREENSHOT_DIR).
TEST_F(AppFixture, ADesignWindowOnASampleFile)
{
    const auto file = test::sampleFile("showcase.dst");
    for (const std::string appearance : {"light", "dark"}) {
        // The appearance comes from the environment, so each round needs an application of its
        // own.
        make({{"QUILLMARSH_APPEARANCE", appearance}});
        app->start();
        auto* window = openInWindow(QString::fromStdString(file.string()));
        ASSERT_NE(window, nullptr);
        window->resize(1100, 700);
        // The scene is built after the window opens. Reading it before the window is ready could
        // find none.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->isReady(); }, 10000));
        ASSERT_NE(window->canvasModel()->scene(), nullptr);
        // A count well above zero shows that the stitches were loaded and not just an empty window
        // opened.
        EXPECT_GT(window->canvasModel()->scene()->segments().size(), 1000u);
        // Fitted after the resize and once the scene exists, so that the picture shows the whole
        // design.
        window->canvasModel()->canvas().requestFit();
        QCoreApplication::processEvents();
        screenshot(window, QString::fromStdString("shell-design-sample-" + appearance));
        // Ends this application before the next make builds another.
        app.reset();
    }
}

// QUILLMARSH_SAMPLE shows the sample stitches in the library window: "satin" the satin
// column, any other value the spirals; read-only, on a canvas, light and dark.
TEST_F(AppFixture, TheSampleCanvasShowsTheSampleStitches)
{
    // One run of the program: the two variables to set, the number of stitch blocks to expect and
    // the name for the picture.
    struct Case {
        std::string value, appearance;
        std::size_t blocks;
        std::string picture;
    };
    // The value "1" stands for the values other than "satin". The satin sample has 2 blocks and
    // the spirals have 5, so the count tells which sample was loaded.
    for (const auto& c : {Case{"satin", "light", 2, "library-sample-satin-light"},
                          Case{"satin", "dark", 2, "library-sample-satin-dark"},
                          Case{"1", "light", 5, "library-sample-spirals-light"}}) {
        make({{"QUILLMARSH_SAMPLE", c.value}, {"QUILLMARSH_APPEARANCE", c.appearance}});
        app->start();
        auto* workspace = app->workspace();
        ASSERT_NE(workspace, nullptr);
        workspace->resize(1100, 700);
        EXPECT_TRUE(workspace->showsSample());
        // The cast gives null when the detail area shows something other than a canvas, which the
        // next check reports with the sample's name.
        auto* canvas = qobject_cast<DesignCanvasWidget*>(workspace->currentDetail());
        ASSERT_NE(canvas, nullptr) << c.value;
        EXPECT_EQ(canvas->objectName(), "sampleCanvas");
        auto* editor = canvas->model()->editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isReadOnly());
        EXPECT_EQ(editor->design().objects.size(), c.blocks) << c.value;
        for (const auto& object : editor->design().objects)
            EXPECT_EQ(object.kind(), DesignObjectKind::importedStitches);
        // The scene is null until it has been built, so the pointer is tested before its segments.
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->model()->scene() && !canvas->model()->scene()->segments().empty(); },
                                    10000));
        // The sidebar's row for the sample is offered.
        auto* row = workspace->sidebar()->item("Spiral sample");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->flags() & Qt::ItemIsEnabled);
        canvas->model()->canvas().requestFit();
        QCoreApplication::processEvents();
        screenshot(workspace, QString::fromStdString(c.picture));
        // The next case starts a new application with other variables, so this one has to be gone.
        app.reset();
    }
}

// The artwork panel of a design's canvas asks the application's panels for its files.
TEST_F(AppFixture, TheCanvasArtworkPanelUsesTheApplicationsPanels)
{
    make();
    app->start();
    auto* window = openInWindow(designFile("Rose", test::design({test::fill(1, 0, 0, 30)})));
    ASSERT_NE(window, nullptr);
    // A real image file, because the import has to read it.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const auto file = designs.filePath("leaf.png");
    ASSERT_TRUE(picture.save(file));
    // The panel is looked up after it has been switched on.
    window->canvasModel()->setShowArtwork(true);
    auto* panel = window->findChild<QWidget*>("ArtworkPanel");
    ASSERT_NE(panel, nullptr);
    auto* importRaster = panel->findChild<QPushButton*>("importRasterArtwork");
    ASSERT_NE(importRaster, nullptr);
    // The click asks for the file before it returns, so the answer has to be waiting.
    dialogs->answerOpen({file.toStdString()});
    QTest::mouseClick(importRaster, Qt::LeftButton);
    // The answer was used, so the button went through the application's dialogs and not through a
    // system file dialog.
    EXPECT_TRUE(dialogs->exhausted());
    auto* editor = window->canvasModel()->editor();
    ASSERT_EQ(editor->design().artwork.size(), 1u);
    EXPECT_EQ(editor->design().artwork.front().name, "leaf.png");
    // The import is a step the user can undo, under this name.
    EXPECT_EQ(editor->undoLabel(), "Import Artwork");
}

TEST_F(AppFixture, TheEnvironmentAppearanceWinsOverTheStoredOne)
{
    make({{"QUILLMARSH_APPEARANCE", "dark"}});
    // Stored before start, so that both sources are set and disagree when the appearance is
    // applied.
    app->appearance().setStored(Appearance::light);
    app->start();
    // Compared with the dark palette itself, so a change of its colours does not break the test.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    screenshot(app->workspace(), "shell-workspace-dark");
}

// Escape closes the settings window from whatever control has the focus, as it closes the sheets.
TEST_F(AppFixture, EscapeClosesTheSettingsWindow)
{
    make();
    app->showSettings();
    QPointer<SettingsTabs> settings = app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.data()));
    // Both panes are tried, because the key goes first to whatever control has the focus there.
    for (int pane : {0, 1}) {
        // Escape in the round before may have deleted the window, which leaves the QPointer null.
        // A new window is then opened for this pane.
        if (!settings) {
            app->showSettings();
            settings = app->settingsWindow();
        }
        settings->tabs()->setCurrentIndex(pane);
        settings->tabs()->currentWidget()->setFocus();
        // Without a focus widget the key goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : settings.data(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        // A deleted window and a hidden one both count as closed.
        EXPECT_TRUE(!settings || !settings->isVisible()) << pane;
    }
}

TEST_F(AppFixture, SettingsOpenOnTheStoredPaneAndWriteThrough)
{
    make();
    app->showSettings();
    auto* settings = app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->tabs()->currentIndex(), 0);
    // Tab texts use && for a plain &, since a single one would mark a mnemonic.
    EXPECT_EQ(settings->tabs()->tabText(1), "Privacy && Updates");
    screenshot(settings, "shell-settings-appearance");
    // The click has to reach the store at once; there is no button to confirm.
    child<QRadioButton>(settings, "appearance.dark")->click();
    EXPECT_EQ(app->settings().value("appearance").toString(), "dark");
    settings->tabs()->setCurrentIndex(1);
    EXPECT_EQ(app->settings().value("settingsPane").toString(), "privacy");
    screenshot(settings, "shell-settings-privacy");
    settings->close();
    // Removes the closed window, so that showSettings below has to build a new one and read the
    // stored pane.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app->showSettings();
    EXPECT_EQ(app->settingsWindow()->tabs()->currentIndex(), 1);

    auto* pane = app->settingsWindow();
    auto* usage = child<QCheckBox>(pane, "shareUsageStatistics");
    EXPECT_TRUE(usage->isChecked());
    usage->click();
    EXPECT_FALSE(app->usage().isEnabled());
    // Read as text, because the test checks the form that was stored.
    EXPECT_EQ(app->settings().value(UsageReporter::enabledKey).toString(), "false");

    auto* channel = child<QComboBox>(pane, "updateChannel");
    auto* footnote = child<QLabel>(pane, "updateChannelFootnote");
    EXPECT_EQ(footnote->text(), "Stable offers finished releases only.");
    // The channel is changed in the controller and not in the box. The open pane has to follow it,
    // in both the selection and the footnote.
    app->updater().setChannel(UpdateChannel::beta);
    EXPECT_EQ(channel->currentText(), "Beta");
    EXPECT_TRUE(footnote->text().startsWith("Beta offers pre-release versions"));
    auto* automatic = child<QCheckBox>(pane, "automaticallyCheckForUpdates");
    EXPECT_FALSE(automatic->isChecked());
    automatic->click();
    EXPECT_TRUE(app->updater().automaticallyChecksForUpdates());

    auto* privacy = pane->findChild<PrivacySettingsView*>();
    privacy->showPolicy();
    ASSERT_NE(privacy->policySheet(), nullptr);
    screenshot(privacy->policySheet(), "shell-privacy-policy");
    // Watches the sheet, so that its deletion after Escape can be seen.
    QPointer<QDialog> policy = privacy->policySheet();
    QTest::keyClick(policy.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(policy.isNull());
}

// An automation run drives the program's own windows: its About panel, which blocks nothing,
// its settings window, switched to the pane while open, and its workspace window.
TEST_F(AppFixture, AnAutomationRunShowsTheProgramsAboutPanelAndSettingsPanes)
{
    make();
    app->start();
    auto& desk = app->automationDesk();
    // Counts the visible panels by class name among the top-level windows, independently of the
    // application's own pointer. A second panel opened by mistake would therefore show up.
    const auto aboutPanels = [] {
        int count = 0;
        for (auto* widget : QApplication::topLevelWidgets())
            count += widget->isVisible() && QString(widget->metaObject()->className()).contains("AboutPanel");
        return count;
    };

    desk.showAbout();
    auto* about = app->aboutPanel();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    // A modal panel would stop the automation run until somebody closed it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(desk.mainWindowHasSheet());
    EXPECT_EQ(about->text(), "Quillmarsh 1.0.0");
    EXPECT_TRUE(desk.hasVisibleWindow("About Quillmarsh"));
    screenshot(about, "shell-about");
    // Help › About Quillmarsh brings forward the same panel.
    QAction* item = nullptr;
    // Searches the menus of the workspace window by visible text, as the panel has to be the same
    // one the user reaches from there.
    for (auto* menu : app->workspace()->menuBar()->findChildren<QMenu*>())
        for (auto* action : menu->actions())
            if (action->text() == "About Quillmarsh")
                item = action;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(app->aboutPanel(), about);
    EXPECT_EQ(aboutPanels(), 1);
    // The menu item shows the panel and raises no alert besides.
    EXPECT_TRUE(dialogs->alerts().empty());
    desk.closeAboutPanel();
    // closeAboutPanel leaves the deletion to the event loop, so it is carried out here before the
    // pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->aboutPanel(), nullptr);
    EXPECT_EQ(aboutPanels(), 0);

    ASSERT_TRUE(desk.showSettings("privacy"));
    auto* settings = app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->tabs()->currentIndex(), 1);
    // The window already open switches to the pane named next.
    ASSERT_TRUE(desk.showSettings("appearance"));
    // The same window as before: the pane was switched without opening a second one.
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_EQ(settings->tabs()->currentIndex(), 0);
    EXPECT_EQ(app->settings().value("settingsPane").toString(), "appearance");
    ASSERT_TRUE(desk.showSettings("privacy"));
    EXPECT_EQ(settings->tabs()->currentIndex(), 1);

    // activate brings the workspace back in front of the settings window.
    settings->activateWindow();
    // The settings window has to be in front first, or the check after activate would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    desk.activate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(app->workspace()));
}

TEST_F(AppFixture, APreviewOnlyFileShowsItsSheetOnTheWorkspaceAndClosingClearsIt)
{
    make();
    app->start();
    WilcomPreview preview;
    preview.kind = WilcomPreview::Kind::art;
    // The path needs no file behind it, since the preview is handed over ready made.
    app->library().setPreviewOnly(PreviewOnlyItem{Uuid::random(), "/designs/Rose.art", preview});
    // The sheet is created in answer to the change in the library, so it is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->workspace()->findChild<PreviewOnlySheet*>() != nullptr; }, 2000));
    auto* sheet = app->workspace()->findChild<PreviewOnlySheet*>();
    EXPECT_TRUE(sheet->isVisible());
    // Closing the sheet also has to clear the library's item, not just hide the sheet.
    child<QPushButton>(sheet, "done")->click();
    EXPECT_FALSE(app->library().previewOnly().has_value());
}

// An opened or saved design joins the desktop's recent files and File › Open Recent; a design
// whose file is gone leaves the menu; Clear Menu empties it.
TEST_F(AppFixture, OpenedDesignsAreInOpenRecent)
{
    make();
    app->start();
    const auto rose = designFile("Rose");
    const auto tulip = designFile("Tulip");
    for (const auto& file : {rose, tulip}) {
        app->openFiles({file});
        // Sessions are compared by canonical form, since the path passed in may be written
        // differently, for instance through a symbolic link.
        const auto canonical = DocumentSessionStore::canonicalForm(file.toStdString());
        // Waiting for each file before opening the next fixes the order: Rose first, then Tulip.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const auto& session : sessions())
                    if (session.canonicalURL == canonical)
                        return true;
                return false;
            },
            10000));
    }
    // The newest comes first.
    EXPECT_EQ(app->library().recentDesigns(),
              (std::vector<std::filesystem::path>{tulip.toStdString(), rose.toStdString()}));
    auto* workspace = app->workspace();
    // Entry 1 exists once both designs are in the menu, so entry 0 can then be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<QAction*>("library.openRecent.1") != nullptr; }, 2000));
    EXPECT_EQ(workspace->findChild<QAction*>("library.openRecent.0")->text(), "Tulip.qmdesign");

    // Nothing tells the library about the removal. The list has to leave out the missing file when
    // it is asked for.
    QFile::remove(tulip);
    EXPECT_EQ(app->library().recentDesigns(), (std::vector<std::filesystem::path>{rose.toStdString()}));
    auto* clear = workspace->findChild<QAction*>("library.clearRecent");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(app->library().recentDesigns().empty());
}

// Drops a file on a window as a file manager would; true when the window took it.
bool dropFile(QWidget* window, const QString& file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The enter event goes first, as in a real drag, where a window accepts or refuses before the
    // drop. Both events are delivered directly, so the data on the stack outlives them.
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent event(QPointF(40, 40), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

// One drop route: a picture dropped on the workspace window or a design window goes to the
// editor of the design in front; with the library in front it is a file to open; where this
// build has no sheet for it, the drop is refused and nothing is opened.
TEST_F(AppFixture, APictureDroppedOnEitherWindowGoesToTheDesignInFront)
{
    EditorSheetCatalog::add(EditorSheet::rasterPreparation,
                            [](const EditorSheetCatalog::Context& context) { return new QDialog(context.parent); });
    make();
    app->start();
    const QString picture = designs.filePath("Logo.png");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content is plain text, so the drop is recognised as a picture by the file's name and
        // not by its content.
        file.write("a picture");
    }
    app->openFiles({designFile("Rose")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sessions().empty() && app->workspace()->showsDesignTab(); }, 10000));
    auto* editor = sessions().at(0).editor.get();

    EXPECT_TRUE(dropFile(app->workspace(), picture));
    ASSERT_TRUE(EditorScreenModel::of(*editor).pendingRaster().has_value());
    EXPECT_EQ(EditorScreenModel::of(*editor).pendingRaster()->name, "Logo.png");
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::rasterPreparation));
    // Closes the sheet again, so that finding it open later is due to the later drop.
    EditorScreenModel::of(*editor).setShowing(EditorSheet::rasterPreparation, false);
    // Gives an open request queued by mistake time to run before the checks that nothing was
    // opened.
    QTest::qWait(20);
    EXPECT_FALSE(app->library().openError().has_value());
    EXPECT_EQ(sessions().size(), 1u);

    // The library in front: the picture is a file to open, which is no design.
    app->library().setShowingLibrary(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->workspace()->showsDesignTab(); }, 2000));
    // Opening the picture as a design fails with an alert, and this answers it.
    dialogs->answerAlertIndex(0);
    EXPECT_TRUE(dropFile(app->workspace(), picture));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->exhausted(); }, 5000));
    EXPECT_NE(dialogs->alerts().back().message.find("“Logo.png”"), std::string::npos);
    app->library().clearOpenError();

    // The design in a window of its own takes it the same way.
    app->library().moveSessionToWindow(sessions().at(0).id);
    ASSERT_EQ(app->designWindows().size(), 1u);
    auto* window = app->designWindows().front();
    EXPECT_TRUE(dropFile(window, picture));
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::rasterPreparation));
    EditorScreenModel::of(*editor).setShowing(EditorSheet::rasterPreparation, false);
    QTest::qWait(20);

    // No sheet to prepare it with: refused, and not opened as a design either.
    EditorSheetCatalog::add(EditorSheet::rasterPreparation, nullptr);
    // The design is still in front in its window, so just the missing sheet can be the reason for
    // the refusal.
    EXPECT_FALSE(dropFile(window, picture));
    QTest::qWait(20);
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::rasterPreparation));
    EXPECT_FALSE(app->library().openError().has_value());
    EXPECT_EQ(sessions().size(), 1u);
}

TEST(PreviewOnlySheetView, ShowsTheFactsAndReturnCloses)
{
    WilcomPreview preview;
    preview.kind = WilcomPreview::Kind::emb;
    preview.title = "Rose";
    preview.reportedColorCount = 7;
    // The long name checks that the sheet keeps its width of 600 and does not grow with the text.
    PreviewOnlyItem item{Uuid::random(), "/designs/A very long file name for a rose design with many words.emb",
                         preview};
    std::vector<std::filesystem::path> revealed;
    // The callback records the path in place of opening a file manager.
    PreviewOnlySheet sheet(item, [&](const std::filesystem::path& file) { revealed.push_back(file); });
    sheet.show();
    EXPECT_EQ(sheet.width(), 600);
    EXPECT_NE(sheet.findChild<QLabel*>("noPreviewImage"), nullptr);
    EXPECT_EQ(child<QLabel>(&sheet, "row.Format")->text(), "Wilcom EMB (preview only)");
    EXPECT_EQ(child<QLabel>(&sheet, "row.Colors")->text(), "7");
    // Looked up directly, because the child helper would report the absence expected here as a
    // failure.
    EXPECT_EQ(sheet.findChild<QLabel*>("row.Author"), nullptr);
    screenshot(&sheet, "shell-preview-only-sheet");
    child<QPushButton>(&sheet, "showInFileManager")->click();
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{item.url});
    // Showing the file leaves the sheet open; Return is what closes it, with the accepted result.
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace qm
