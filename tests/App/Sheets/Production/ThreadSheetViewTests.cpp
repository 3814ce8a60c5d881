/*
 * Drives the thread chart picker, estimation, palette and stitch recovery sheets through their
 * widgets, which are looked up by object name and then clicked or typed into. Each test sets up
 * its settings, scripted panels and editor first, builds a sheet on them, and checks both what the
 * widgets show and what reached the editor or the settings. Sheets come from make as raw pointers
 * without a parent, so the tests hold them in unique_ptr, declared after whatever the sheet
 * borrows. The last test goes through the sheets in both colour schemes and takes screenshots.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/Appearance.h"
#include "App/Sheets/Production/ThreadChartStore.h"
#include "App/Sheets/Production/Views/StitchRecoverySheet.h"
#include "App/Sheets/Production/Views/ThreadChartPickerSheet.h"
#include "App/Sheets/Production/Views/ThreadEstimationSheet.h"
#include "App/Sheets/Production/Views/ThreadPaletteSheet.h"
#include "tests/SampleFiles.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Six entries, three of each brand, with the fifth left nameless. Tests compare the stored bytes
// with this text, so its spacing and line breaks count as much as its values.
const std::string chartText = R"({"name": "Studio Polyester", "colors": [
  {"rgb": {"r": 250, "g": 240, "b": 220}, "name": "Crème", "thread": {"brand": "Isacord", "code": "0270"}},
  {"rgb": {"r": 200, "g": 32, "b": 36}, "name": "Signal Red", "thread": {"brand": "Madeira", "code": "1147"}},
  {"rgb": {"r": 28, "g": 56, "b": 140}, "name": "Navy", "thread": {"brand": "Isacord", "code": "3544"}},
  {"rgb": {"r": 22, "g": 150, "b": 64}, "name": "Kelly Green", "thread": {"brand": "Madeira", "code": "1051"}},
  {"rgb": {"r": 250, "g": 210, "b": 20}, "thread": {"brand": "Isacord", "code": "0600"}},
  {"rgb": {"r": 20, "g": 20, "b": 20}, "name": "Black", "thread": {"brand": "Madeira", "code": "1000"}}
]})";

// A design window's services: settings in a temporary folder, scripted file panels.
struct ThreadServices {
    // Comes first so that the folder is there when the settings store opens its file, and is
    // removed only after the store has gone.
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(folder.filePath("settings.ini"));
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();

    // Hands out a plain pointer to the settings, so this object has to outlive the sheets built
    // from it. The tests declare it before them for that reason.
    ThreadSheetServices services() { return {settings.get(), dialogs, nullptr}; }
    // Writes the chart on every call and returns its path. The temporary stream closes at the end
    // of its statement, so the import finds a complete file.
    std::filesystem::path chartFile()
    {
        const std::filesystem::path file = folder.filePath("chart.json").toStdString();
        std::ofstream(file, std::ios::binary) << chartText;
        return file;
    }
};

// Shows the sheet, fits its size and lets pending layout and paint events run before the picture
// is taken; without that last step the picture could show an unfinished layout.
void shootSheet(QWidget& sheet, const QString& name)
{
    sheet.show();
    // An unchecked cast: the widget passed in has to be a QDialog, as the sheets in this test are.
    sheetKit::fit(static_cast<QDialog*>(&sheet));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::screenshot(&sheet, name)) << name.toStdString();
}

// Palette entries 0–3 sewn by four runs; entry 1 records a thread.
Design threadDesign()
{
    auto value = design({run(1, 0, 0, 0), run(2, 0, 6, 1), fill(3, 0, 12, 16, 2), satin(4, 30, 3)}, 4);
    // A recorded thread keeps entry 1 out of the default proposals, which is why the estimation
    // sheet offers three matches for four sewn colours.
    value.colors[1].thread = ThreadRef{"Madeira", "1147"};
    return value;
}

TEST(ThreadSheetViews, ImportAChartAndUseAThread)
{
    ThreadServices s;
    // Filled by the sheet's callback through a reference, so it is declared before the sheet and
    // outlives it.
    std::optional<ColorStop> chosen;
    std::unique_ptr<ThreadChartPickerSheet> sheet(ThreadChartPickerSheet::make(
        RGB(30, 60, 135), s.settings.get(), s.dialogs, [&](const ColorStop& entry) { chosen = entry; }, nullptr));
    sheet->show();
    auto* list = test::named<QTreeWidget>(*sheet, "chartList");
    // Asks whether the list would show inside the sheet, which does not depend on the window
    // itself being on screen.
    EXPECT_FALSE(list->isVisibleTo(sheet.get())) << "the invitation to import";

    // The answer has to be queued before the click, because the click opens the panel and finishes
    // the import before it returns; the assertions follow without waiting for events.
    s.dialogs->answerOpen({s.chartFile()});
    QTest::mouseClick(test::named<QPushButton>(*sheet, "importChart"), Qt::LeftButton);
    ASSERT_TRUE(list->isVisibleTo(sheet.get()));
    EXPECT_EQ(list->topLevelItemCount(), 6);
    // The target (30, 60, 135) lies a few steps from the third entry's (28, 56, 140) and far from
    // the other five.
    EXPECT_EQ(list->currentItem()->text(0), "Isacord 3544") << "the nearest thread is preselected";
    EXPECT_EQ(threadChartStore::storedBytes(s.settings.get()).toStdString(), chartText);

    QTest::keyClicks(test::named<QLineEdit>(*sheet, "chartSearch"), "madeira");
    EXPECT_EQ(list->topLevelItemCount(), 3);
    auto* use = test::named<QPushButton>(*sheet, "useThread");
    EXPECT_FALSE(use->isEnabled()) << "the nearest thread is no longer listed";
    // Filtering keeps chart order, so the first of the three rows is the brand's first entry, code
    // 1147. Selecting it by hand brings the button back.
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(use->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->thread, (ThreadRef{"Madeira", "1147"}));
    EXPECT_FALSE(sheet->isVisible());
}

TEST(ThreadSheetViews, MatchThePaletteToTheChart)
{
    ThreadServices s;
    // Stored before the sheet is built, so the proposals are there when it opens and no import is
    // needed.
    s.settings->setValue(threadChartStore::chartKey, QByteArray::fromStdString(chartText));
    auto editor = test::editor(threadDesign());
    std::unique_ptr<ThreadEstimationSheet> sheet(ThreadEstimationSheet::make(*editor, s.services(), true, nullptr));
    sheet->show();
    auto* apply = test::named<QPushButton>(*sheet, "applyMatches");
    EXPECT_EQ(apply->text(), "Apply 3 Matches");
    QTest::mouseClick(test::named<QPushButton>(*sheet, "uncheckAll"), Qt::LeftButton);
    // With nothing checked there is nothing to apply. The close-match button then restores a set
    // that can be applied, and the plural undo label shows that more than one match went through.
    EXPECT_FALSE(apply->isEnabled());
    QTest::mouseClick(test::named<QPushButton>(*sheet, "checkCloseMatches"), Qt::LeftButton);
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(editor->undoLabel(), "Match Threads");
    EXPECT_EQ(editor->design().colors[0].thread, (ThreadRef{"Isacord", "3544"}));
    EXPECT_EQ(editor->design().colors[0].rgb, RGB(28, 56, 140)) << "the chart colour, by default";
}

TEST(ThreadSheetViews, MergeTwoColoursInThePalette)
{
    ThreadServices s;
    auto editor = test::editor(threadDesign());
    std::unique_ptr<ThreadPaletteSheet> sheet(ThreadPaletteSheet::make(*editor, s.services(), nullptr));
    sheet->show();
    // Row names count from zero, so this is palette entry 2, sewn by the fill alone.
    QTest::mouseClick(test::named<QPushButton>(*sheet, "paletteRow2"), Qt::LeftButton);
    EXPECT_EQ(sheet->model().selection(), 2);
    EXPECT_EQ(test::named<QLabel>(*sheet, "usageCaption")->text(),
              "Used by 1 object. Only an unused color can be deleted; merge it into another color instead.");
    auto* merge = test::named<QPushButton>(*sheet, "mergeColors");
    EXPECT_FALSE(merge->isEnabled());
    auto* target = test::named<QComboBox>(*sheet, "mergeTarget");
    // The placeholder plus the three entries other than the selected one. Item 1 is therefore
    // palette entry 0.
    ASSERT_EQ(target->count(), 4);
    EXPECT_EQ(target->itemText(0), "Choose color");
    target->setCurrentIndex(1);
    // Changing the index from code does not emit activated, which Qt reserves for a choice made by
    // the user, so the test emits it itself. Without it the sheet would not hear of the choice
    // through that signal.
    emit target->activated(1);
    ASSERT_TRUE(merge->isEnabled());
    QTest::mouseClick(merge, Qt::LeftButton);
    EXPECT_EQ(editor->undoLabel(), "Merge Colors");
    EXPECT_EQ(editor->design().colors.size(), 3u);
    // The fill used colour 2 and now points at 0, the entry it was merged into.
    EXPECT_EQ(editor->design().objects[2].base().colorIndex, 0);
    // Looked up again by name instead of through the earlier pointer, so the check also holds if
    // the sheet replaced the box after the edit.
    EXPECT_EQ(test::named<QComboBox>(*sheet, "mergeTarget")->currentText(), "Choose color");

    // A typed colour with half a thread cannot be applied.
    auto* brand = test::named<QLineEdit>(*sheet, "Brand");
    QTest::keyClicks(brand, "Isacord");
    EXPECT_FALSE(test::named<QPushButton>(*sheet, "applyColor")->isEnabled());
    QTest::keyClicks(test::named<QLineEdit>(*sheet, "Thread code"), "0270");
    EXPECT_TRUE(test::named<QPushButton>(*sheet, "applyColor")->isEnabled());
}

TEST(ThreadSheetViews, RecoverAnImportedDSTAndRestoreIt)
{
    const auto file = sampleFile("showcase.dst");
    auto document = DesignEditorModel::loadDocument(file);
    auto editor = std::make_unique<DesignEditorModel>(document.design, "showcase.dst", test::environment());
    const Design before = editor->design();
    // The first block that recovery explains.
    std::optional<Uuid> block;
    for (const auto& object : before.objects)
        if (const auto* imported = object.as<ImportedStitchObject>(); imported && StitchRecovery::recover(*imported)) {
            block = object.id();
            break;
        }
    ASSERT_TRUE(block);
    editor->setSelectedObjectID(block);
    // The executor runs the recovery work in place, so the result can be checked right after show
    // without waiting for a thread.
    std::unique_ptr<StitchRecoverySheet> sheet(StitchRecoverySheet::make(*editor, inlineExecutor(), nullptr));
    sheet->show();
    ASSERT_TRUE(sheet->model().recovery()) << sheet->model().message().toStdString();
    EXPECT_EQ(sheet->model().imagesBlockID(), block);
    EXPECT_FALSE(test::named<QLabel>(*sheet, "originalPreview")->pixmap().isNull());
    // Piece rows read "2. Satin · 118 stitches · within 0.14 mm".
    for (const auto& row : sheet->model().pieceRows())
        if (row.recovered) {
            // The distance is optional, but where it appears it has a point and exactly two
            // decimals. The pattern is anchored at both ends, so any extra text in a row fails
            // too.
            EXPECT_TRUE(QRegularExpression("^\\d+\\. [A-Z][a-z]+ · \\d+ stitches( · within \\d+\\.\\d\\d mm)?$")
                            .match(row.text)
                            .hasMatch())
                << row.text.toStdString();
        }

    auto* action = test::named<QPushButton>(*sheet, "recoveryAction");
    EXPECT_EQ(action->text(), "Accept Recovery");
    // Accepting stays blocked until the review box is ticked, even though a recovery is already on
    // show.
    EXPECT_FALSE(action->isEnabled());
    test::named<QCheckBox>(*sheet, "reviewAcknowledged")->click();
    ASSERT_TRUE(action->isEnabled());
    QTest::mouseClick(action, Qt::LeftButton);
    ASSERT_FALSE(sheet->model().actionError()) << *sheet->model().actionError();
    // Both forms are accepted, because a block may come back as one object or as several,
    // depending on the sample.
    EXPECT_TRUE(editor->undoLabel() == "Recover Stitch Object" || editor->undoLabel() == "Recover Stitch Objects");
    EXPECT_NE(editor->design(), before);
    EXPECT_EQ(action->text(), "Restore Original");
    EXPECT_TRUE(test::named<QComboBox>(*sheet, "importedBlock")->currentText().endsWith(" · accepted"));

    // The same button now restores. It goes into the editor as a step with its own label and has
    // to give back the original design exactly.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(editor->undoLabel(), "Restore Original Stitches");
    EXPECT_EQ(editor->design(), before);
    EXPECT_EQ(action->text(), "Accept Recovery");
    // The earlier acknowledgement does not carry over: after a restore the recovery has to be
    // reviewed again before it can be accepted.
    EXPECT_FALSE(action->isEnabled());
}

// Renaming a colour with a thread: its row reads the new name over the thread, the fields are
// labelled, and an imported block named after the colour takes the new name.
TEST(ThreadSheetViews, RenamedColourNamesItsRowAndItsBlocks)
{
    ThreadServices s;
    auto block = imported(1);
    // The name ends in the colour's name after a middle dot, and that tail is what the rename is
    // expected to replace. The second object, named "Run 2", has no such tail and keeps its name.
    block.modifyBase([](ObjectBase& base) { base.name = "Block 1 \u00B7 Color 0"; });
    auto editor = test::editor(design({block, run(2, 0, 6, 1)}, 2));
    std::unique_ptr<ThreadPaletteSheet> sheet(ThreadPaletteSheet::make(*editor, s.services(), nullptr));
    sheet->show();
    QTest::mouseClick(test::named<QPushButton>(*sheet, "paletteRow0"), Qt::LeftButton);
    for (const auto& [name, text] : {std::pair{"Color name", "Signal Red"}, {"Brand", "Madeira"}, {"Thread code", "1147"}}) {
        auto* field = test::named<QLineEdit>(*sheet, name);
        // Typed keys go in at the cursor, so without selecting the old text first the new name
        // would be added to "Color 0" instead of replacing it.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    EXPECT_TRUE(unlabelledFields(*sheet).empty()) << ::testing::PrintToString(unlabelledFields(*sheet));
    QTest::mouseClick(test::named<QPushButton>(*sheet, "applyColor"), Qt::LeftButton);
    EXPECT_EQ(editor->undoLabel(), "Edit Color");
    EXPECT_EQ(editor->design().objects[0].base().name, "Block 1 \u00B7 Signal Red");
    EXPECT_EQ(editor->design().objects[1].base().name, "Run 2");
    QCoreApplication::processEvents();
    // Widgets released with deleteLater stay children until their deferred delete is delivered,
    // which processEvents alone does not do here. Without this line the search below could still
    // find labels from before the rename.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList shown;
    for (auto* label : test::named<QPushButton>(*sheet, "paletteRow0")->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            shown << label->text();
    EXPECT_EQ(shown, QStringList({"1. Signal Red", "Madeira 1147"}));
    test::screenshot(sheet.get(), "thread-palette-renamed");
}

// A block recovered in pieces lists them in a list tall enough to read its rows; longer lists
// scroll. Their numbers read the same under a C library locale with a decimal comma.
TEST(ThreadSheetViews, RecoveredPiecesListShowsItsRows)
{
    const auto file = test::otherProgramsFile("machine-files/Embroidermodder.DST");
    // The sample is optional: without the file the test is skipped, not failed.
    QM_SKIP_WITHOUT(file);
    // The C library locale goes back however the test ends: the tests after it parse numbers.
    struct RestoreLocale {
        // A null argument only asks for the current locale. The answer is copied, because the
        // returned text may be overwritten by the next setlocale call, and the destructor restores
        // it even when an ASSERT leaves the test early.
        std::string previous = std::setlocale(LC_NUMERIC, nullptr);
        ~RestoreLocale() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    } restore;
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    auto document = DesignEditorModel::loadDocument(file);
    auto editor = std::make_unique<DesignEditorModel>(document.design, "Embroidermodder.DST", test::environment());
    std::unique_ptr<StitchRecoverySheet> sheet(StitchRecoverySheet::make(*editor, inlineExecutor(), nullptr));
    sheet->show();
    bool sawPieces = false;
    for (const auto& source : sheet->model().sources()) {
        sheet->model().setSelectedID(source.base.id);
        QCoreApplication::processEvents();
        // Blocks without a recovery, or recovered as a whole, have no list of pieces to measure,
        // so the loop goes on until it finds one that does.
        if (!sheet->model().recovery() || sheet->model().isWholeBlock())
            continue;
        sawPieces = true;
        // A comma between two digits would mean that a number was formatted by the C locale:
        // "0.14" must not turn into "0,14".
        for (const auto& row : sheet->model().pieceRows())
            EXPECT_FALSE(row.text.contains(QRegularExpression("\\d,\\d"))) << row.text.toStdString();
        auto* list = test::named<QScrollArea>(*sheet, "recoveryPieces");
        // Selecting another block can leave the previous rows waiting for deletion, and they would
        // be counted among the children below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Direct children are the rows themselves; a recursive search would mix in the widgets
        // inside them.
        const auto rows = list->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(rows.empty());
        // The first row is whole in view, and the list holds at least two rows or all of them.
        const auto firstText = rows.front();
        // Mapped into viewport coordinates, so the check takes the scroll position and the margins
        // into account.
        const QRect first(firstText->mapTo(list->viewport(), QPoint(0, 0)), firstText->size());
        EXPECT_TRUE(list->viewport()->rect().contains(first)) << first.height() << " in " << list->viewport()->height();
        const int rowHeight = firstText->sizeHint().height();
        const int count = static_cast<int>(sheet->model().pieceRows().size());
        // One piece asks for the height of one row, while two or seven pieces ask for two rows;
        // anything beyond that may scroll.
        EXPECT_GE(list->viewport()->height(), std::min(count, 2) * rowHeight);
        // Has to hold both ways: the list scrolls when the content is taller than the view, and
        // has no scroll range when it fits.
        EXPECT_EQ(list->verticalScrollBar()->maximum() > 0,
                  list->widget()->sizeHint().height() > list->viewport()->height());
        test::screenshot(sheet.get(), "stitch-recovery-pieces");
        break;
    }
    // Without this check the test would pass without having looked at a single row if no block
    // recovered in pieces.
    EXPECT_TRUE(sawPieces) << "no block of the sample recovers in pieces";
}

TEST(ThreadSheetViews, EverySheetLightAndDark)
{
    const auto file = sampleFile("showcase.dst");
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // of each round; later tests would otherwise inherit the dark colours.
        const QPalette previous = QApplication::palette();
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        const QString suffix = dark ? "-dark" : "-light";
        {
            ThreadServices s;
            s.settings->setValue(threadChartStore::chartKey, QByteArray::fromStdString(chartText));
            auto editor = test::editor(threadDesign());
            // The palette sheet opens on the selected object's colour, so the picture shows entry
            // 2, the one sewn by the fill.
            editor->setSelectedObjectID(id(3));
            std::unique_ptr<ThreadPaletteSheet> palette(ThreadPaletteSheet::make(*editor, s.services(), nullptr));
            shootSheet(*palette, "thread-palette" + suffix);
            std::unique_ptr<ThreadEstimationSheet> estimation(
                ThreadEstimationSheet::make(*editor, s.services(), true, nullptr));
            shootSheet(*estimation, "thread-estimation" + suffix);
            std::unique_ptr<ThreadChartPickerSheet> picker(ThreadChartPickerSheet::make(
                RGB(30, 60, 135), s.settings.get(), s.dialogs, [](const ColorStop&) {}, nullptr));
            shootSheet(*picker, "thread-chart-picker" + suffix);
            // A second set of services with no chart stored, so that this picker shows its
            // invitation to import while the first one shows its list.
            ThreadServices empty;
            std::unique_ptr<ThreadChartPickerSheet> invitation(ThreadChartPickerSheet::make(
                RGB(30, 60, 135), empty.settings.get(), empty.dialogs, [](const ColorStop&) {}, nullptr));
            shootSheet(*invitation, "thread-chart-picker-empty" + suffix);
        }
        // The recovery picture needs the sample file; the other sheets are still captured when it
        // is not there.
        if (!file.empty()) {
            auto document = DesignEditorModel::loadDocument(file);
            auto editor = std::make_unique<DesignEditorModel>(document.design, "showcase.dst", test::environment());
            std::unique_ptr<StitchRecoverySheet> recovery(StitchRecoverySheet::make(*editor, inlineExecutor(), nullptr));
            shootSheet(*recovery, "stitch-recovery" + suffix);
        }
        QApplication::setPalette(previous);
    }
}

} // namespace
} // namespace qm
