#include <fstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcutEvent>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Export/Views/ExportSheetWidgets.h"
#include "App/Help/GuidedProject.h"
#include "App/Help/GuidedProjectStart.h"
#include "App/Help/HelpSheets.h"
#include "App/Help/ShortcutReference.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Help/Views/DiagnosticReportSheet.h"
#include "App/Help/Views/GuidedProjectPanel.h"
#include "App/Help/Views/HelpReferenceSheet.h"
#include "App/Help/Views/ShortcutReferenceSheet.h"
#include "App/Kit/Clock.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Executor.h"
#include "App/Kit/Shortcuts.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Appearance.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "HelpTestSupport.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using test::screenshot;

// Screenshots in the light and the dark palette.
void screenshots(QWidget* widget, const QString& name)
{
    for (const auto& [suffix, palette] :
         {std::pair{QString("-light"), lightPalette()}, std::pair{QString("-dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        screenshot(widget, name + suffix);
    }
    QApplication::setPalette(QPalette());
}

template <typename T>
T* child(QObject* parent, const char* name)
{
    auto* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString pageTitle(HelpReferenceSheet& sheet)
{
    auto* title = sheet.findChild<QLabel*>("helpPageTitle");
    return title ? title->text() : QString();
}

TEST(HelpReferenceView, SearchesListsAndShowsTopics)
{
    HelpReferenceSheet sheet(HelpTopic::stitches);
    sheet.show();
    auto* list = child<QListWidget>(&sheet, "helpTopicList");
    auto* search = child<QLineEdit>(&sheet, "helpSearch");
    ASSERT_TRUE(list && search);
    EXPECT_EQ(list->count(), 24);
    EXPECT_EQ(list->currentItem()->text(), "Run, satin and fill stitches");
    EXPECT_EQ(pageTitle(sheet), "Run, satin and fill stitches");
    EXPECT_EQ(sheet.size(), QSize(720, 520));
    screenshots(&sheet, "help-reference");

    // Typing a term that leaves the page's topic out moves to the first match.
    QTest::keyClicks(search, "smb");
    EXPECT_EQ(list->count(), static_cast<int>(helpTopicsMatching("smb").size()));
    EXPECT_EQ(pageTitle(sheet), QString::fromStdString(helpTopicTitle(helpTopicsMatching("smb").front())));

    // Nothing matches: the message, Clear Search and the placeholder.
    search->clear();
    QTest::keyClicks(search, "zzqx");
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(child<QWidget>(&sheet, "helpNoMatches")->isVisible());
    screenshots(&sheet, "help-reference-no-match");
    QTest::mouseClick(child<QPushButton>(&sheet, "helpClearSearch"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 24);
    EXPECT_EQ(search->text(), "");

    // A related topic clears the search and opens its page.
    QTest::keyClicks(search, "stitch");
    const auto target = helpTopicRelated(sheet.model().selected()).front();
    auto* related =
        sheet.findChild<QPushButton*>(QString::fromUtf8("helpRelated.") + helpTopicRawValue(target).data());
    ASSERT_NE(related, nullptr);
    QTest::mouseClick(related, Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto title = QString::fromStdString(helpTopicTitle(target));
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(pageTitle(sheet), title);
    EXPECT_EQ(list->currentItem()->text(), title);

    // Escape closes it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST(HelpReferenceView, LearnMoreOpensTheHelpAtItsTopic)
{
    QMainWindow window;
    // The export sheets' title row carries the labelled button of their topic.
    auto* row = sheetTitleRow("Export Machine File", "export", &window);
    window.setCentralWidget(row);
    window.show();
    auto* learnMore = row->findChild<ContextHelpButton*>("contextHelp.export");
    ASSERT_NE(learnMore, nullptr);
    EXPECT_EQ(learnMore->text(), "Learn More");
    EXPECT_EQ(learnMore->toolTip().toStdString(), helpTopicSummary(HelpTopic::export_));
    EXPECT_EQ(learnMore->accessibleName(), "Learn about Saving, export and machine transfer");
    QTest::mouseClick(learnMore, Qt::LeftButton);
    auto* sheet = window.findChild<HelpReferenceSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->model().selected(), HelpTopic::export_);
    EXPECT_EQ(pageTitle(*sheet), "Saving, export and machine transfer");
    QTest::mouseClick(child<QPushButton>(sheet, "helpDone"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<HelpReferenceSheet*>(), nullptr);

    // A compact button shows the icon alone.
    ContextHelpButton compact(HelpTopic::canvas, true);
    EXPECT_TRUE(compact.text().isEmpty() || compact.toolButtonStyle() == Qt::ToolButtonIconOnly);
    EXPECT_FALSE(compact.icon().isNull());
}

TEST(ShortcutReferenceView, ShowsEveryRowUnderItsHeading)
{
    ShortcutReferenceSheet sheet;
    sheet.show();
    int rows = 0;
    for (const auto& section : shortcutReferenceSections())
        for (const auto& row : section.rows) {
            auto* keys = sheet.findChild<QLabel*>(QString::fromStdString("keys." + row.action));
            ASSERT_NE(keys, nullptr) << row.action;
            EXPECT_EQ(keys->text().toStdString(), row.keys());
            ++rows;
        }
    EXPECT_EQ(rows, 35);
    EXPECT_EQ(sheet.width(), 520);
    screenshots(&sheet, "shortcut-reference");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// Records the shortcut events an action receives and eats them, so a key can be checked to
// reach its command without running it.
class ShortcutProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            auto* shortcut = static_cast<QShortcutEvent*>(event);
            reached.push_back({watched->objectName(), shortcut->isAmbiguous()});
            return true;
        }
        return false;
    }
    std::vector<std::pair<QString, bool>> reached;
};

struct HelpAppFixture : ::testing::Test {
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<QuillmarshApp> app;
    QTemporaryDir data;

    std::vector<QUrl> opened;

    void make(std::string version = "1.0.0", std::string build = {}, std::string buildCommit = {})
    {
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
        app.reset();
        EditorEnvironment::setDefault({});
        QApplication::setPalette(QPalette());
    }
    QAction* helpEntry(QMainWindow* window, const char* id)
    {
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<ShortcutReferenceSheet*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<ShortcutReferenceSheet*>();
    EXPECT_TRUE(app->helpSheets().showShortcutReference());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->helpSheets().showShortcutReference(); }, 5000));

    // A design in front, so that the editor, canvas and playback commands are in the menus.
    app->library().newDesign();
    QTest::qWait(50);
    workspace->activateWindow();
    const bool active = QTest::qWaitForWindowActive(workspace, 2000);
    ASSERT_TRUE(active);
    ShortcutProbe probe;
    int reached = 0;
    std::vector<std::string> missing;
    for (const auto& section : shortcutReferenceSections())
        for (const auto& row : section.rows)
            for (const auto& binding : row.bindings) {
                const auto key = QKeySequence::fromString(QString::fromStdString(linuxShortcut(binding.macKeys)),
                                                          QKeySequence::PortableText);
                auto* action = workspace->menuBar()->findChild<QAction*>(QString::fromStdString(binding.commandID));
                if (!action) {
                    missing.push_back(binding.commandID);
                    continue;
                }
                EXPECT_EQ(action->shortcut(), key) << binding.commandID;
                if (!active || !action->isEnabled())
                    continue;
                action->installEventFilter(&probe);
                probe.reached.clear();
                QTest::keySequence(workspace, key);
                action->removeEventFilter(&probe);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<HelpReferenceSheet*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<HelpReferenceSheet*>();
    EXPECT_EQ(sheet->model().selected(), HelpTopic::stitches);
    EXPECT_NE(helpEntry(workspace, "help.notices"), nullptr);
    EXPECT_NE(helpEntry(workspace, "help.feedback"), nullptr);
}

// The program's version and build reach what the user sends: the feedback mail's signature and
// the diagnostic report.
TEST_F(HelpAppFixture, TheFeedbackMailAndTheDiagnosticReportNameTheBuild)
{
    make("0.1.0", "412", "894cfd1a2b3c-modified");
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    helpEntry(workspace, "help.feedback")->trigger();
    ASSERT_EQ(opened.size(), 1u);
    const QString body = QUrlQuery(opened[0]).queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(body.contains("Quillmarsh 0.1.0 (build 412-g894cfd1a2b3c-modified), ")) << body.toStdString();

    helpEntry(workspace, "help.diagnosticReport")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<DiagnosticReportSheet*>() != nullptr; }, 5000));
    auto* sheet = workspace->findChild<DiagnosticReportSheet*>();
    EXPECT_EQ(sheet->model().report().appVersion, "0.1.0");
    EXPECT_EQ(sheet->model().report().build, "412");
    sheet->close();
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
    EXPECT_EQ(sheet->findChild<QPushButton*>("sendReport"), nullptr);
    sheet->close();
}

TEST(DiagnosticReportView, ChooseACrashFileDescribeAndExport)
{
    QTemporaryDir data;
    const auto crash = test::makeCrashFile(data.path().toStdString());
    ASSERT_TRUE(crash.has_value());
    auto dialogs = std::make_shared<ScriptedDialogService>();
    const auto exported = std::filesystem::path(data.path().toStdString()) / "report.json";
    dialogs->answerOpen({*crash});
    dialogs->answerSave(exported);
    QMainWindow window;
    window.show();
    auto* sheet = new DiagnosticReportSheet({.dialogs = dialogs,
                                             .crashFolder = crash->parent_path(),
                                             .appVersion = "1.0.0",
                                             .build = "",
                                             .submissionEnabled = false,
                                             .submission = nullptr,
                                             .executor = poolExecutor()},
                                            &window);
    sheet->show();
    screenshots(sheet, "diagnostic-report");
    QTest::mouseClick(child<QPushButton>(sheet, "chooseCrashReport"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().isBusy(); }, 10000));
    ASSERT_EQ(dialogs->requests().size(), 1u);
    const auto& open = std::get<OpenPanelRequest>(dialogs->requests()[0]);
    EXPECT_EQ(open.title, "Choose a Quillmarsh Crash Report");
    EXPECT_EQ(open.directory, crash->parent_path());
    EXPECT_EQ(sheet->model().report().kind, "crash");
    EXPECT_EQ(sheet->model().failure(), std::nullopt);

    auto* notes = child<QPlainTextEdit>(sheet, "problemDescription");
    QTest::keyClicks(notes, "It crashed while exporting.");
    EXPECT_EQ(sheet->model().report().notes, "It crashed while exporting.");
    auto* preview = child<QPlainTextEdit>(sheet, "reportPreview");
    EXPECT_EQ(preview->toPlainText().toStdString(), sheet->model().previewText());
    screenshots(sheet, "diagnostic-report-crash");

    const auto proposed = sheet->model().proposedExportName();
    QTest::mouseClick(child<QPushButton>(sheet, "exportSummary"), Qt::LeftButton);
    const auto& save = std::get<SavePanelRequest>(dialogs->requests()[1]);
    EXPECT_EQ(save.suggestedName, proposed);
    EXPECT_EQ(sheet->exportResult(), "Summary exported. Nothing was sent.");
    std::ifstream in(exported, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), sheet->model().previewText());
    // Typing clears the export message.
    QTest::keyClicks(notes, "!");
    EXPECT_EQ(sheet->exportResult(), std::nullopt);
    sheet->close();
    delete sheet;
}

TEST(GuidedProjectView, WalksTheStepsOfTheProject)
{
    GuidedProject guide;
    auto editor = test::editor(test::design({}));
    int shortcutRequests = 0;
    QWidget host;
    host.resize(900, 140);
    auto* panel = new GuidedProjectPanel(guide, *editor,
                                         {.showShortcutReference = [&] { ++shortcutRequests; },
                                          .save = {},
                                          .sampleReviewAvailable = false},
                                         &host);
    panel->resize(900, 140);
    host.show();
    QCoreApplication::processEvents();
    auto* title = child<QLabel>(panel, "guidedTitle");
    EXPECT_EQ(title->text(), "Guided project · 1 of 5 · Import the sample artwork");
    auto* review = child<QPushButton>(panel, "reviewSampleArtwork");
    EXPECT_FALSE(review->isEnabled()); // the vector import review is not in this build
    EXPECT_FALSE(child<QPushButton>(panel, "guidedNext")->isEnabled());
    screenshots(&host, "guided-step-1");
    QTest::mouseClick(child<QPushButton>(panel, "guidedShortcutReference"), Qt::LeftButton);
    EXPECT_EQ(shortcutRequests, 1);

    // The design gets its shapes (as the import review would add them).
    editor->perform(DesignCommand(DesignCommand::Batch{{DesignCommand(DesignCommand::Insert{test::fill(1), 0}),
                                                        DesignCommand(DesignCommand::Insert{test::fill(2, 30), 1})}}),
                    "Import");
    QCoreApplication::processEvents();
    auto* next = child<QPushButton>(panel, "guidedNext");
    EXPECT_TRUE(next->isEnabled());
    QTest::mouseClick(next, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(guide.step(), 1);
    EXPECT_EQ(title->text(), "Guided project · 2 of 5 · Try a stitch setting");
    QTest::mouseClick(child<QPushButton>(panel, "selectTheLeaf"), Qt::LeftButton);
    EXPECT_EQ(editor->selectedObjectID(), test::id(1));
    child<QCheckBox>(panel, "keepDefaults")->setChecked(true);
    QCoreApplication::processEvents();
    screenshots(&host, "guided-step-2");
    QTest::mouseClick(child<QPushButton>(panel, "guidedNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(guide.step(), 2);
    child<QCheckBox>(panel, "watchedItSew")->setChecked(true);
    QCoreApplication::processEvents();
    screenshots(&host, "guided-step-3");
    QTest::mouseClick(child<QPushButton>(panel, "guidedNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(guide.step(), 3);
    screenshots(&host, "guided-step-4");
    QTemporaryDir folder;
    editor->save(std::filesystem::path(folder.path().toStdString()) / "Guided.qmdesign");
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QPushButton>(panel, "guidedNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(guide.step(), 4);
    screenshots(&host, "guided-step-5");
    QTest::mouseClick(child<QPushButton>(panel, "exportMachineFile"), Qt::LeftButton);
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
    guide.noteExport(editor->design());
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QPushButton>(panel, "guidedNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), "Guided project · 5 of 5 · Project complete");
    screenshots(&host, "guided-step-6");
    QTest::mouseClick(child<QPushButton>(panel, "finishGuide"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(guide.visible());
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(HelpAppFixture, GuidedProjectStartsOnceAndResumes)
{
    make();
    auto* workspace = static_cast<QMainWindow*>(app->workspace());
    helpEntry(workspace, "help.guidedProject")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(app->library().documents().sessions().size(), 1u);
    auto* editor = app->library().documents().sessions()[0].editor.get();
    EXPECT_EQ(editor->design().name, "Guided Project");
    auto* guide = guidedProjectOf(*editor);
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return workspace->findChild<GuidedProjectPanel*>() != nullptr; }, 5000));
    screenshots(workspace, "guided-workspace");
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
