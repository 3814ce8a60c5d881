/*
 * Drives the help widgets with real Qt clicks and key presses and checks what a user would then
 * see: the topic reference, the shortcut list, the diagnostic report sheet and the guided project
 * panel. The tests find the inner controls by object name, so renaming one in a view breaks them.
 * Checks read the widget text and, where there is one, the model behind it, so the two must agree.
 * The state built up by one step is the start of the next, and the screenshots between steps
 * depend on that order.
 */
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
#include <QTemporaryDir>
#include <QTest>

#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Help/GuidedProject.h"
#include "App/Help/HelpSheets.h"
#include "App/Help/ShortcutReference.h"
#include "App/Help/Views/ContextHelpButton.h"
#include "App/Help/Views/DiagnosticReportSheet.h"
#include "App/Help/Views/GuidedProjectPanel.h"
#include "App/Help/Views/HelpReferenceView.h"
#include "App/Help/Views/ShortcutReferenceView.h"
#include "App/Kit/Clock.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/Executor.h"
#include "App/Kit/Shortcuts.h"
#include "Engine/Editing/DesignCommand.h"
#include "App/Kit/Appearance.h"
#include "tests/App/Help/HelpTestSupport.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using test::child;
using test::pageTitle;
using test::screenshot;
using test::screenshots;

TEST(HelpReferenceView, SearchesListsAndShowsTopics)
{
    HelpReferenceView sheet(HelpTopic::stitches);
    sheet.show();
    auto* list = child<QListWidget>(&sheet, "helpTopicList");
    auto* search = child<QLineEdit>(&sheet, "helpSearch");
    ASSERT_TRUE(list && search);
    // 24 is the number of topics with no filter; the same number is expected again after Clear
    // Search, so a new topic changes both checks.
    EXPECT_EQ(list->count(), 24);
    EXPECT_EQ(list->currentItem()->text(), "Run, satin and fill stitches");
    EXPECT_EQ(pageTitle(sheet), "Run, satin and fill stitches");
    EXPECT_EQ(sheet.size(), QSize(720, 520));
    screenshots(&sheet, "help-reference");

    // Typing a term that leaves the page's topic out moves to the first match.
    QTest::keyClicks(search, "smb");
    // The expected list and title come from the search function itself, so new topics do not break
    // this. Calling front() needs at least one topic that matches "smb".
    EXPECT_EQ(list->count(), static_cast<int>(helpTopicsMatching("smb").size()));
    EXPECT_EQ(pageTitle(sheet), QString::fromStdString(helpTopicTitle(helpTopicsMatching("smb").front())));

    // Nothing matches: the message, Clear Search and the placeholder.
    search->clear();
    // keyClicks adds to the text already in the field; without the clear before it the query would
    // be "smbzzqx".
    QTest::keyClicks(search, "zzqx");
    // isVisible() is true only while the parents are shown too, so these checks rely on the show()
    // at the start.
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(child<QWidget>(&sheet, "helpNoMatches")->isVisible());
    screenshots(&sheet, "help-reference-no-match");
    QTest::mouseClick(child<QPushButton>(&sheet, "helpClearSearch"), Qt::LeftButton);
    EXPECT_EQ(list->count(), 24);
    EXPECT_EQ(search->text(), "");

    // A related topic clears the search and opens its page.
    QTest::keyClicks(search, "stitch");
    // The target is read from the model after typing, because the filter may have moved the page
    // to another topic. The selected topic must have at least one related topic for front() to be
    // valid.
    const auto target = helpTopicRelated(sheet.model().selected()).front();
    // The button's object name is the prefix "helpRelated." followed by the topic's raw value. The
    // assertion below stops the test before a null button is clicked.
    auto* related =
        sheet.findChild<QPushButton*>(QString::fromUtf8("helpRelated.") + helpTopicRawValue(target).data());
    ASSERT_NE(related, nullptr);
    QTest::mouseClick(related, Qt::LeftButton);
    QCoreApplication::processEvents();
    const auto title = QString::fromStdString(helpTopicTitle(target));
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(pageTitle(sheet), title);
    // The row of the target can only be current once the search is cleared, since a filtered list
    // might not hold it.
    EXPECT_EQ(list->currentItem()->text(), title);

    // Escape closes it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// Looks up one label per table row under the name "keys." plus the action, so a row the view
// leaves out fails with its action as the message.
TEST(ShortcutReferenceView, ShowsEveryRowUnderItsHeading)
{
    ShortcutReferenceView sheet;
    sheet.show();
    int rows = 0;
    for (const auto& section : shortcutReferenceSections())
        for (const auto& row : section.rows) {
            auto* keys = sheet.findChild<QLabel*>(QString::fromStdString("keys." + row.action));
            ASSERT_NE(keys, nullptr) << row.action;
            EXPECT_EQ(keys->text().toStdString(), row.keys());
            ++rows;
        }
    // The loop follows the table and would not notice rows missing from the table itself; the
    // fixed total does. It is the sum of the four sections: 10 + 5 + 11 + 9.
    EXPECT_EQ(rows, 35);
    EXPECT_EQ(sheet.width(), 520);
    screenshots(&sheet, "shortcut-reference");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// The scripted dialog service answers in place of real file panels and records each request in
// order: index 0 is the open panel, index 1 the save panel.
TEST(DiagnosticReportView, ChooseACrashFileDescribeAndExport)
{
    QTemporaryDir data;
    const auto crash = test::makeCrashFile(data.path().toStdString());
    ASSERT_TRUE(crash.has_value());
    auto dialogs = std::make_shared<ScriptedDialogService>();
    const auto exported = std::filesystem::path(data.path().toStdString()) / "report.json";
    // Both answers are set before any click, so each panel has its reply when its button asks for
    // it.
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
    // The sheet gets a pool executor, so the report need not be ready when the click returns.
    // qWaitFor keeps the event loop running until the model is idle, for at most 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->model().isBusy(); }, 10000));
    ASSERT_EQ(dialogs->requests().size(), 1u);
    // std::get throws when the request is of another kind, so this line also checks that an open
    // panel was asked for.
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

    // Taken before the click, so the comparison is with the name proposed at the time of the
    // export.
    const auto proposed = sheet->model().proposedExportName();
    QTest::mouseClick(child<QPushButton>(sheet, "exportSummary"), Qt::LeftButton);
    const auto& save = std::get<SavePanelRequest>(dialogs->requests()[1]);
    EXPECT_EQ(save.suggestedName, proposed);
    EXPECT_EQ(sheet->exportResult(), "Summary exported. Nothing was sent.");
    std::ifstream in(exported, std::ios::binary);
    // The file must hold exactly the text of the preview, notes included. It is opened as binary
    // so that no newline is translated on the way.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), sheet->model().previewText());
    // Typing clears the export message.
    QTest::keyClicks(notes, "!");
    EXPECT_EQ(sheet->exportResult(), std::nullopt);
    sheet->close();
    // Deleting a child widget removes it from its parent, so the window does not delete it a
    // second time when it goes out of scope.
    delete sheet;
}

// The guide, the editor and the counter are declared before the host. Locals are destroyed in
// reverse order, so the host and the panel it owns go first, while the objects handed to the panel
// still exist.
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
    // Next stays off while the design has no objects, and turns on below once the import has added
    // two fills.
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
    // step() counts from 0 and the title from 1, so step 1 is shown as "2 of 5".
    EXPECT_EQ(guide.step(), 1);
    EXPECT_EQ(title->text(), "Guided project · 2 of 5 · Try a stitch setting");
    QTest::mouseClick(child<QPushButton>(panel, "selectTheLeaf"), Qt::LeftButton);
    EXPECT_EQ(editor->selectedObjectID(), test::id(1));
    child<QCheckBox>(panel, "keepDefaults")->setChecked(true);
    QCoreApplication::processEvents();
    screenshots(&host, "guided-step-2");
    // A click on a disabled button does nothing, so reaching step 2 also shows that Next was
    // enabled.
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
    // The step is passed with a real save to disk. The temporary folder removes the file when the
    // test ends.
    editor->save(std::filesystem::path(folder.path().toStdString()) / "Guided.qmdesign");
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QPushButton>(panel, "guidedNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(guide.step(), 4);
    screenshots(&host, "guided-step-5");
    QTest::mouseClick(child<QPushButton>(panel, "exportMachineFile"), Qt::LeftButton);
    EXPECT_TRUE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
    // The button only raises the export sheet and no file is written here, so the test reports the
    // export itself, with the current design.
    guide.noteExport(editor->design());
    QCoreApplication::processEvents();
    QTest::mouseClick(child<QPushButton>(panel, "guidedNext"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The finished page keeps the number "5 of 5" and changes only the text after it, so the title
    // is what tells it from the step before.
    EXPECT_EQ(title->text(), "Guided project · 5 of 5 · Project complete");
    screenshots(&host, "guided-step-6");
    QTest::mouseClick(child<QPushButton>(panel, "finishGuide"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(guide.visible());
    EXPECT_FALSE(panel->isVisible());
}

} // namespace
} // namespace qm
