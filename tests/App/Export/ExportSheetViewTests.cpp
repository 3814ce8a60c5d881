/*
 * Exercises the export, transfer and batch sheets through their widgets: buttons are found by
 * caption and labels by text, and results are read back from the models, the editor's screen flags
 * and the fixture's usage list. Two presenters raise the export sheet through the router. One runs
 * its work inline, the other queues it on a manual executor, so a test can look at the state
 * between a click and its result. The processEvents calls between steps let posted events reach
 * the widgets before they are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <QProgressBar>

#include <QAccessible>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "App/Export/BatchConversionModel.h"
#include "App/Export/MachineExportSheetModel.h"
#include "App/Export/Views/BatchConversionSheet.h"
#include "App/Export/Views/MachineExportSheet.h"
#include "App/Export/Views/MachineTransferSheet.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Formats/CodecRegistry.h"
#include "tests/App/Export/ExportTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

// Screenshots go to QM_SCREENSHOT_DIR when it is set.
void saveScreenshot(QWidget& widget, const QString& name)
{
    // An unset variable and an empty one both read as an empty string, and either makes this
    // function do nothing. Otherwise mkpath creates missing parent folders and accepts a folder
    // that already exists.
    const auto folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + "/" + name + ".png");
}

// Returns the first button whose caption matches exactly, so the ellipsis in "Export…" must be the
// single character, not three dots. The search covers nested children and also finds hidden or
// disabled buttons; the result is null when none matches.
QPushButton* button(QWidget& parent, const QString& text)
{
    for (auto* candidate : parent.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Labels that are not visible are passed over, so a text waiting in a hidden label does not count
// and the sheet must be shown first. The whole text has to match, not a part of it.
bool showsText(QWidget& parent, const QString& text)
{
    for (auto* label : parent.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

// The export sheet as the editor screen presents it, checked against the small hoop.
struct PresentedExportSheet {
    explicit PresentedExportSheet(Design design) : editor(test::editor(std::move(design), "rose.qmdesign"))
    {
        addMachineExportRoute(router, *editor, fixture.services());
        window.show();
        EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
        router.refresh();
        // The cast gives null when no sheet or another kind of dialog is presented, so a test
        // asserts the pointer before it uses it.
        sheet = qobject_cast<MachineExportSheet*>(router.presented());
        if (sheet)
            sheet->model().setHoopChoice(1);
        QCoreApplication::processEvents();
    }
    // Members are destroyed in reverse order: the router and window go before the editor, and the
    // fixture goes last. That order matters because services() hands out a raw settings pointer
    // and a callback that writes to the fixture's usage list.
    test::ExportFixture fixture;
    std::unique_ptr<DesignEditorModel> editor;
    QWidget window;
    SheetRouter router{&window};
    MachineExportSheet* sheet = nullptr;
};

TEST(ExportSheetView, ReportWithWarningsUnlocksExportOnlyAfterReview)
{
    // With the hoop choice made by the presenter, a run 150 long gives a report that has to be
    // reviewed, so Export starts out locked.
    PresentedExportSheet presented(test::runDesign(150));
    auto* sheet = presented.sheet;
    auto& editor = presented.editor;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "machineExportSheet");
    auto* exportButton = button(*sheet, "Export…");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(showsText(*sheet, MachineExportSheetModel::reviewStatus));
    saveScreenshot(*sheet, "export-sheet");
    auto* reviewed = sheet->findChild<QCheckBox*>("exportReviewed");
    ASSERT_NE(reviewed, nullptr);
    reviewed->setChecked(true);
    QCoreApplication::processEvents();
    // The buttons are looked up again after the change, so the checks hold whether the sheet
    // updates its buttons or rebuilds them.
    EXPECT_TRUE(button(*sheet, "Export…")->isEnabled());
    EXPECT_TRUE(button(*sheet, "Send to Machine…")->isEnabled());

    // Cancel closes the sheet and lowers the flag.
    button(*sheet, "Cancel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
}

// The export sheet as the design window presents it, its work run by hand.
struct ExportSheetOverWindow {
    test::ExportFixture fixture;
    std::shared_ptr<test::ManualExecutor> executor = std::make_shared<test::ManualExecutor>();
    std::unique_ptr<DesignEditorModel> editor = test::editor(test::runDesign(), "rose.qmdesign");
    QWidget window;
    SheetRouter router{&window};

    // The sheet is presented with its preparation still queued; a test moves it on with runOne or
    // runAll. No sheet pointer is kept here, so tests take it from router.presented().
    ExportSheetOverWindow()
    {
        addMachineExportRoute(router, *editor, fixture.services(executor));
        window.show();
        EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
        router.refresh();
    }
};

// True when no edge of the widget is cut off by a parent such as a scroll area. A 100 × 20 box
// scrolled halfway out has a visible region 100 × 10, which differs from its rect, and fails. A
// null widget gives false, so a failed lookup shows up as a failed expectation.
bool wholeInView(QWidget* widget)
{
    return widget && widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

// However short the sheet and however long the report, the review box and the actions it
// unlocks are in view, not scrolled away beneath the report.
TEST(ExportSheetView, ReviewBoxAndActionsStayInViewAtEverySize)
{
    std::vector<DesignObject> objects;
    // Since i starts at 0, the runs are numbered 1 to 6 and lie at y = 0, 8, 16, 24, 32 and 40,
    // each 150 long.
    for (int i = 0; i < 6; ++i)
        objects.push_back(RunObject(test::base(static_cast<std::uint64_t>(i + 1), "Run"),
                                    test::line({{0, 8.0 * i}, {150, 8.0 * i}}), RunParameters(0.3, 1, false, false, 1.0)));
    PresentedExportSheet presented(test::design(std::move(objects), 1));
    auto* sheet = presented.sheet;
    ASSERT_NE(sheet, nullptr);
    // Height 0 asks for the smallest size the sheet allows, because std::max raises each request
    // to the minimum size hint. With a hint of 400, for example, the heights tried would be 400,
    // 520 and 900.
    for (const int height : {0, 520, 900}) {
        sheet->resize(sheet->width(), std::max(height, sheet->minimumSizeHint().height()));
        QCoreApplication::processEvents();
        auto* reviewed = sheet->findChild<QCheckBox*>("exportReviewed");
        ASSERT_NE(reviewed, nullptr);
        EXPECT_TRUE(wholeInView(reviewed)) << height;
        EXPECT_TRUE(wholeInView(button(*sheet, "Export…"))) << height;
        saveScreenshot(*sheet, QString("export-sheet-%1").arg(height));
    }
    sheet->findChild<QCheckBox*>("exportReviewed")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(*sheet, "Export…")->isEnabled());
}

TEST(ExportSheetView, CancelWhilePreparingClosesOnceAndDropsTheReport)
{
    ExportSheetOverWindow over;
    auto& executor = over.executor;
    auto& editor = over.editor;
    auto& router = over.router;
    // The QPointer becomes null if the sheet is deleted, so the last check accepts a destroyed
    // sheet as well as a hidden one without touching freed memory.
    QPointer<QDialog> sheet = router.presented();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(showsText(*sheet, MachineExportSheetModel::waitingStatus));
    EXPECT_FALSE(button(*sheet, "Export…")->isEnabled());
    button(*sheet, "Cancel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
    // Work queued before the cancel runs only now, so this checks that a late report neither shows
    // the sheet again nor reaches one that is gone.
    executor->runAll();
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST(ExportSheetView, SendSheetShowsTheDestinationAndSummary)
{
    test::ExportFixture fixture;
    const auto stick = fixture.path("EMBSTICK");
    std::filesystem::create_directories(stick);
    const auto exported = MachineExport::prepare(test::runDesign(), "exp", WriteOptions::defaults(), std::nullopt,
                                                 true, CodecRegistry::standard());
    // The volume list comes from a callback that reports the test folder as a removable volume, so
    // the machine's own mounts play no part. It holds its own copy of the path and does not depend
    // on the local variable.
    MachineTransferSheetModel::Inputs inputs{exported, "rose.qmdesign", std::nullopt, {},
                                             [stick] { return std::vector<DetectedVolume>{{stick, DetectedVolume::Kind::removable}}; }};
    MachineTransferSheet sheet(std::move(inputs), MachineDestinationPreferences(*fixture.settings), fixture.services());
    // The answer must be scripted before chooseDestination runs, because passing no volume makes
    // it ask for a folder.
    fixture.dialogs->answerFolder(stick);
    sheet.model().chooseDestination(std::nullopt);
    sheet.model().setFolder("EMB");
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(sheet, "Write and Verify")->isEnabled());
    button(sheet, "Write and Verify")->click();
    QCoreApplication::processEvents();
    // The message names the chosen EMBSTICK folder, not the EMB given to setFolder, and the file
    // takes its name from rose.qmdesign with the format's extension.
    EXPECT_TRUE(showsText(sheet, "Verified rose.exp in EMBSTICK."));
    EXPECT_FALSE(button(sheet, "Write and Verify")->isEnabled());
    saveScreenshot(sheet, "send-sheet");
}

// Send to Machine, as the export sheet opens it: while the files are written the whole sheet is
// disabled and neither Escape nor the window's close button ends it; the verified result is
// shown and the usage event counted when the write returns.
TEST(ExportSheetView, SendSheetStaysOpenWhileItWrites)
{
    ExportSheetOverWindow over;
    auto& fixture = over.fixture;
    auto& executor = over.executor;
    auto* exportSheet = qobject_cast<MachineExportSheet*>(over.router.presented());
    ASSERT_NE(exportSheet, nullptr);
    // Running until nothing is pending also covers jobs that are queued by earlier jobs. It is
    // repeated after the hoop choice, which may call for a new report.
    while (executor->pending())
        executor->runOne();
    exportSheet->model().setHoopChoice(1);
    while (executor->pending())
        executor->runOne();
    // The box is ticked only if the report shows it; the assertion on the send button below holds
    // for either case.
    if (auto* reviewed = exportSheet->findChild<QCheckBox*>("exportReviewed"); reviewed && reviewed->isVisible())
        reviewed->setChecked(true);
    QCoreApplication::processEvents();
    auto* send = button(*exportSheet, "Send to Machine…");
    ASSERT_TRUE(send && send->isEnabled());
    send->click();
    QCoreApplication::processEvents();
    QPointer<MachineTransferSheet> sheet = exportSheet->findChild<MachineTransferSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const auto stick = fixture.path("EMBSTICK");
    std::filesystem::create_directories(stick);
    fixture.dialogs->answerFolder(stick);
    button(*sheet, "Choose…")->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(button(*sheet, "Write and Verify")->isEnabled());
    button(*sheet, "Write and Verify")->click();
    QCoreApplication::processEvents();
    // The write waits in the manual executor, so the sheet stays busy until runOne is called
    // further down. Everything checked up to there sees it in the middle of writing.
    ASSERT_TRUE(sheet->model().busy());
    // Widgets that take no focus, such as plain labels, are skipped, and so is the progress bar.
    // isEnabled is also false when a parent is disabled, so disabling the sheet as a whole is
    // enough to pass.
    for (auto* control : sheet->findChildren<QWidget*>()) {
        if (control->focusPolicy() != Qt::NoFocus && !qobject_cast<QProgressBar*>(control)) {
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className() << " "
                                               << control->objectName().toStdString();
        }
    }
    saveScreenshot(*sheet, "send-sheet-writing");
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QCoreApplication::processEvents();
    // Checked before the pointer is used again: it would be null if the key press or the close
    // call had deleted the sheet.
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(std::count(fixture.usage.begin(), fixture.usage.end(), "sentToMachine"), 0);
    while (executor->pending())
        executor->runOne();
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(sheet->model().success()) << sheet->model().failure().value_or("");
    const auto verified = *sheet->model().success();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The extension is left open because the test does not choose a format.
    EXPECT_EQ(verified.rfind("Verified rose.", 0), 0u) << verified;
    EXPECT_TRUE(showsText(*sheet, QString::fromStdString(verified)));
    auto* success = sheet->findChild<QWidget*>("transferSuccess");
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->findChildren<QLabel*>().size(), 2) << "the success line has its symbol";
    EXPECT_EQ(std::count(fixture.usage.begin(), fixture.usage.end(), "sentToMachine"), 1);
    saveScreenshot(*sheet, "send-sheet-verified");
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST(ExportSheetView, BatchSheetListsEveryRowAndItsOutcome)
{
    test::ExportFixture fixture;
    std::vector<std::filesystem::path> files;
    for (const auto& [name, format, length] :
         std::vector<std::tuple<std::string, std::string, double>>{{"Rose.dst", "dst", 20}, {"rose.pes", "pes", 150}}) {
        const auto exported = MachineExport::prepare(test::runDesign(length), format, WriteOptions::defaults(),
                                                     std::nullopt, false, CodecRegistry::standard());
        test::writeBytes(fixture.path(name), exported.data);
        files.push_back(fixture.path(name));
    }
    // This file is never created, so its row is the one that fails: three rows are listed, two are
    // written and one is not.
    files.push_back(fixture.path("missing.jef"));
    BatchConversionModel model(BatchConversionModel::sourcesFromFiles(files), fixture.services());
    BatchConversionSheet sheet(model, fixture.services());
    sheet.model().setHoopChoice(1);
    sheet.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rows().size(), 3u);
    EXPECT_TRUE(showsText(sheet, "No output folder selected"));
    EXPECT_FALSE(button(sheet, "Export Reviewed Files")->isEnabled());
    const auto out = fixture.path("out");
    std::filesystem::create_directories(out);
    fixture.dialogs->answerFolder(out);
    button(sheet, "Choose Output Folder…")->click();
    ASSERT_FALSE(fixture.dialogs->requests().empty());
    // get_if gives null when the latest request was for another kind of dialog, so this also
    // proves that the button opened a folder panel.
    const auto* panel = std::get_if<FolderPanelRequest>(&fixture.dialogs->requests().back());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message, "Converted copies will be written here. Existing files will not be replaced.");
    auto* acknowledge = sheet.findChild<QCheckBox*>();
    ASSERT_NE(acknowledge, nullptr);
    EXPECT_TRUE(acknowledge->isVisible());
    acknowledge->setChecked(true);
    QCoreApplication::processEvents();
    saveScreenshot(sheet, "batch-sheet");
    button(sheet, "Export Reviewed Files")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.completed());
    EXPECT_EQ(button(sheet, "Done")->isVisible(), true);
    EXPECT_TRUE(showsText(sheet, "2 written · 1 not written"));
    // The progress bar says how many designs of how many were handled.
    auto* bar = sheet.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    // The total is the number of rows, the missing file included. The same string is expected as
    // the bar's text and as its accessible description, so both must change together.
    const QString handled = QString::number(model.progress()) + " of 3";
    EXPECT_EQ(bar->text(), handled);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Description), handled);
    saveScreenshot(sheet, "batch-sheet-done");
}

} // namespace
} // namespace qm
