#include <gtest/gtest.h>

#include <QProgressBar>

#include <QAccessible>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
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

namespace qm {
namespace {

// Screenshots go to QM_SCREENSHOT_DIR when it is set.
void saveScreenshot(QWidget& widget, const QString& name)
{
    const auto folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget.grab().save(folder + "/" + name + ".png");
}

QPushButton* button(QWidget& parent, const QString& text)
{
    for (auto* candidate : parent.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

bool showsText(QWidget& parent, const QString& text)
{
    for (auto* label : parent.findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}

TEST(ExportSheetView, ReportWithWarningsUnlocksExportOnlyAfterReview)
{
    test::ExportFixture fixture;
    auto editor = test::editor(test::runDesign(150), "rose.qmdesign");
    QWidget window;
    SheetRouter router(&window);
    addMachineExportRoute(router, *editor, fixture.services());
    window.show();
    EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
    router.refresh();
    auto* sheet = qobject_cast<MachineExportSheet*>(router.presented());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "machineExportSheet");
    sheet->model().setHoopChoice(1);
    QCoreApplication::processEvents();
    auto* exportButton = button(*sheet, "Export…");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(showsText(*sheet, MachineExportSheetModel::reviewStatus));
    saveScreenshot(*sheet, "export-sheet");
    auto* reviewed = sheet->findChild<QCheckBox*>("exportReviewed");
    ASSERT_NE(reviewed, nullptr);
    reviewed->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(*sheet, "Export…")->isEnabled());
    EXPECT_TRUE(button(*sheet, "Send to Machine…")->isEnabled());

    // Cancel closes the sheet and lowers the flag.
    button(*sheet, "Cancel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
}

TEST(ExportSheetView, CancelWhilePreparingClosesOnceAndDropsTheReport)
{
    test::ExportFixture fixture;
    auto executor = std::make_shared<test::ManualExecutor>();
    auto editor = test::editor(test::runDesign(), "rose.qmdesign");
    QWidget window;
    SheetRouter router(&window);
    addMachineExportRoute(router, *editor, fixture.services(executor));
    window.show();
    EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
    router.refresh();
    QPointer<QDialog> sheet = router.presented();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(showsText(*sheet, MachineExportSheetModel::waitingStatus));
    EXPECT_FALSE(button(*sheet, "Export…")->isEnabled());
    button(*sheet, "Cancel")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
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
    MachineTransferSheetModel::Inputs inputs{exported, "rose.qmdesign", std::nullopt, {},
                                             [stick] { return std::vector<DetectedVolume>{{stick, DetectedVolume::Kind::removable}}; }};
    MachineTransferSheet sheet(std::move(inputs), MachineDestinationPreferences(*fixture.settings), fixture.services());
    fixture.dialogs->answerFolder(stick);
    sheet.model().chooseDestination(std::nullopt);
    sheet.model().setFolder("EMB");
    sheet.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(button(sheet, "Write and Verify")->isEnabled());
    button(sheet, "Write and Verify")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(sheet, "Verified rose.exp in EMBSTICK."));
    EXPECT_FALSE(button(sheet, "Write and Verify")->isEnabled());
    saveScreenshot(sheet, "send-sheet");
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
    const QString handled = QString::number(model.progress()) + " of 3";
    EXPECT_EQ(bar->text(), handled);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Description), handled);
    saveScreenshot(sheet, "batch-sheet-done");
}

} // namespace
} // namespace qm
