/*
 * Drives the whole application through the Help menu of its workspace window and checks what the
 * entries open, report or hand to the system. The fixture builds the app from scripted dialogs, an
 * inline executor, a manual clock and a callback that records URLs instead of opening them. A test
 * calls make() first, finds menu actions by object name, triggers them and waits for the resulting
 * view to appear under the workspace. The default editor environment is shared by the process, so
 * make() installs one and TearDown resets it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "App/Editor/DesignEditorModel.h"
#include "App/Help/GuidedProject.h"
#include "App/Help/HelpSheets.h"
#include "App/Help/ShortcutReference.h"
#include "App/Help/DiagnosticReportModel.h"
#include "App/Help/Views/DiagnosticReportSheet.h"
#include "App/Help/Views/GuidedProjectPanel.h"
#include "App/Help/Views/HelpReferenceView.h"
#include "App/Help/Views/ShortcutReferenceView.h"
#include "App/Kit/Clock.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Executor.h"
#include "App/Kit/Shortcuts.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/UsageReporter.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "tests/App/Help/HelpTestSupport.h"

namespace qm {
namespace {

using test::child;
using test::pageTitle;
using test::screenshots;

// Records the shortcut events an action receives and eats them, so a key can be checked to
// reach its command without running it.
class ShortcutProbe : public QObject {
public:
    // The type is tested before the cast, since only a Shortcut event is a QShortcutEvent. Other
    // events return false and go on to the action as usual while the filter is installed.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            auto* shortcut = static_cast<QShortcutEvent*>(event);
            reached.push_back({watched->objectName(), shortcut->isAmbiguous()});
            return true;
        }
        return false;
    }
    // Object name of the receiving action with the ambiguity flag, in order of arrival. Cleared
    // before each key press, its size is the number of deliveries for that one key.
    std::vector<std::pair<QString, bool>> reached;
};

struct HelpAppFixture : ::testing::Test {
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<QuillmarshApp> app;
    QTemporaryDir data;

    // Filled by the lambda in make(), which captures the fixture, so the app must not outlive it;
    // TearDown sees to that.
    std::vector<QUrl> opened;

    void make(std::string version = "1.0.0", std::string build = {}, std::string buildCommit = {})
    {
        // The environment becomes the default before the app is constructed, so that whatever the
        // app builds from the default gets the inline executor and the manual clock.
        auto environment = EditorEnvironment::standard();
        environment.executor = inlineExecutor();
        environment.clock = std::make_shared<ManualClock>();
        EditorEnvironment::setDefault(environment);
        app = std::make_unique<QuillmarshApp>(QuillmarshApp::Options{
            .environment = AppEnvironment(Environment{{"QUILLMARSH_TEST_HOST", ""}}),
            .dialogs = dialogs,
            .version = std::move(version),
            .build = std::move(build),
            .buildCommit = std::move(buildCommit),
            .openUrl = [this](const QUrl& url) { opened.push_back(url); }});
        app->start();
    }
    void TearDown() override
    {
        // The app is destroyed while the environment it was made under is still in place. The
        // palette belongs to the whole QApplication and would otherwise carry over into the next
        // test.
        app.reset();
        EditorEnvironment::setDefault({});
        QApplication::setPalette(QPalette());
    }
    QAction* helpEntry(QMainWindow* window, const char* id)
    {
        // findChild searches the submenus too, and gives null when no action has that object name.
        return window->menuBar()->findChild<QAction*>(id);
    }
};

TEST_F(HelpAppFixture, TheShortcutReferenceOpensFromTheHelpMenuAndEachShortcutReachesItsCommand)
{
    make();
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    ASSERT_NE(workspace, nullptr);
    auto* entry = helpEntry(workspace, "help.shortcutReference");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<ShortcutReferenceView*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<ShortcutReferenceView*>();
    EXPECT_TRUE(app->helpSheets().showShortcutReference());
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Waits on the model's flag, not on the widget, so that closing the view with Escape is shown
    // to reach the model as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->helpSheets().showShortcutReference(); }, 5000));

    // A design in front, so that the editor, canvas and playback commands are in the menus.
    app->library().newDesign();
    QTest::qWait(50);
    workspace->activateWindow();
    // Qt matches shortcuts against the active window, so the key presses below need the workspace
    // to be active.
    const bool active = QTest::qWaitForWindowActive(workspace, 2000);
    ASSERT_TRUE(active);
    ShortcutProbe probe;
    int reached = 0;
    std::vector<std::string> missing;
    for (const auto& section : shortcutReferenceSections())
        for (const auto& row : section.rows)
            for (const auto& binding : row.bindings) {
                // The reference stores its keys in macKeys form; linuxShortcut converts them, and
                // PortableText makes the parse independent of the locale.
                const auto key = QKeySequence::fromString(QString::fromStdString(linuxShortcut(binding.macKeys)),
                                                          QKeySequence::PortableText);
                auto* action = workspace->menuBar()->findChild<QAction*>(QString::fromStdString(binding.commandID));
                // A command with no action is not a failure yet: it is looked up again below with
                // the library in front.
                if (!action) {
                    missing.push_back(binding.commandID);
                    continue;
                }
                EXPECT_EQ(action->shortcut(), key) << binding.commandID;
                // A disabled action receives no shortcut event, so only its key is compared and
                // the press is skipped.
                if (!active || !action->isEnabled())
                    continue;
                action->installEventFilter(&probe);
                probe.reached.clear();
                QTest::keySequence(workspace, key);
                action->removeEventFilter(&probe);
                // When two enabled actions share a key, Qt still sends a single event with the
                // ambiguity flag set. The size check alone would miss such a clash, which is why
                // the flag is checked too.
                ASSERT_EQ(probe.reached.size(), 1u) << binding.commandID << " " << key.toString().toStdString();
                EXPECT_EQ(probe.reached[0].first.toStdString(), binding.commandID);
                EXPECT_FALSE(probe.reached[0].second) << "ambiguous: " << binding.commandID;
                ++reached;
            }
    // With a design in front, most of the listed keys are live.
    EXPECT_GE(reached, 20);
    // The gallery's Design menu is in the workspace only while the library is in front.
    app->library().showLibrary();
    QTest::qWait(50);
    // Loops over a copy because the body erases from `missing`, which would invalidate the
    // iterators. std::erase removes every equal id, so a command listed for several keys goes at
    // once.
    for (const auto& id : std::vector<std::string>(missing)) {
        auto* action = workspace->menuBar()->findChild<QAction*>(QString::fromStdString(id));
        if (action)
            std::erase(missing, id);
    }
    EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : missing.front());
}

TEST_F(HelpAppFixture, HelpMenuOpensTheHelpReferenceAtStitches)
{
    make();
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    auto* entry = helpEntry(workspace, "help.helpReference");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<HelpReferenceView*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<HelpReferenceView*>();
    // The test picks no topic, so this is the page the reference starts on.
    EXPECT_EQ(sheet->model().selected(), HelpTopic::stitches);
    EXPECT_NE(helpEntry(workspace, "help.notices"), nullptr);
    EXPECT_NE(helpEntry(workspace, "help.feedback"), nullptr);
}

// The program's version and build reach what the user sends: the feedback mail's signature, the
// diagnostic report and the daily usage report.
TEST_F(HelpAppFixture, TheFeedbackMailAndTheDiagnosticReportNameTheBuild)
{
    // The three parts are joined in the signature: build "412" and commit "894cfd1a2b3c-modified"
    // become "412-g894cfd1a2b3c-modified", with a "g" before the commit.
    make("0.1.0", "412", "894cfd1a2b3c-modified");
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    helpEntry(workspace, "help.feedback")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    // The mail is a URL with its body as a query item; full decoding restores spaces and
    // parentheses so that plain text can be compared.
    const QString body = QUrlQuery(opened[0]).queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains("Quillmarsh 0.1.0 (build 412-g894cfd1a2b3c-modified), ")) << body.toStdString();

    helpEntry(workspace, "help.diagnosticReport")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<DiagnosticReportSheet*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<DiagnosticReportSheet*>();
    EXPECT_EQ(sheet->model().report().appVersion, "0.1.0");
    EXPECT_EQ(sheet->model().report().build, "412");
    sheet->close();
    // The diagnostic report keeps the build as text, the usage report as a number, so "412" must
    // also have been parsed.
    EXPECT_EQ(app->usage().appInfo().build, 412);
}

TEST_F(HelpAppFixture, TheHelpMenuOpensTheDiagnosticSheetWithoutSendingInThisBuild)
{
    make();
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    helpEntry(workspace, "help.diagnosticReport")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<DiagnosticReportSheet*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<DiagnosticReportSheet*>();
    EXPECT_EQ(sheet->model().report().kind, "manual");
    EXPECT_NE(sheet->findChild<QLabel*>("notEnabledNotice"), nullptr);
    // The send button must be absent altogether, not merely disabled, and the notice must be
    // there.
    EXPECT_EQ(sheet->findChild<QPushButton*>("sendReport"), nullptr);
    // It asks for this program's own crash reports, in its words, not another platform's file type.
    for (auto* label : sheet->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(".ips")) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("Mac")) << label->text().toStdString();
    }
    // Checked at its source, as this test supplies no unreadable crash file that would make the
    // sheet show it.
    EXPECT_FALSE(QString::fromUtf8(DiagnosticReportModel::unreadableCrashMessage).contains(".ips"));
    screenshots(sheet, "diagnostic-report-sheet");
    sheet->close();
}


TEST_F(HelpAppFixture, GuidedProjectStartsOnceAndResumes)
{
    make();
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    helpEntry(workspace, "help.guidedProject")->trigger();
    QCoreApplication::processEvents();
    // Asserted before sessions()[0] is read below.
    ASSERT_EQ(app->library().documents().sessions().size(), 1u);
    auto* editor = app->library().documents().sessions()[0].editor.get();
    EXPECT_EQ(editor->design().name, "Guided Project");
    auto* guide = guidedProjectOf(*editor);
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<GuidedProjectPanel*>() != nullptr; }, 5000));
    screenshots(workspace, "guided-workspace");
    // Stands for a user who left partway and hid the panel. Triggering the entry again must show
    // this same guide, still at step 2, and leave one session open instead of adding a second.
    guide->setStep(2);
    guide->setVisible(false);
    helpEntry(workspace, "help.guidedProject")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->library().documents().sessions().size(), 1u);
    EXPECT_TRUE(guide->visible());
    EXPECT_EQ(guide->step(), 2);
}

} // namespace
} // namespace qm
