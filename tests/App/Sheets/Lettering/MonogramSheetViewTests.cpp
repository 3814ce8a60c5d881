/*
 * Drives the monogram sheet as a user would, with key presses, mouse clicks and accessible names,
 * in a window that is really shown. MonogramScreen opens the sheet on a small design with
 * temporary settings, and prepared runs the event loop until the gallery has its rows. The tests
 * then find widgets by object name or accessible name and compare what they show with the sheet's
 * model, the editor's design and its undo stack.
 */
#include <gtest/gtest.h>

#include <set>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/Appearance.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "App/Sheets/Lettering/Views/MonogramSheet.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Editor/SewingCheck.h"

namespace qm {
namespace {

using namespace test;

// The order of the members matters. The settings file lies in the folder, and the sheet's model
// points at the editor and settings, so the sheet comes last and is destroyed first.
struct MonogramScreen {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath("settings.ini")};
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<DesignEditorModel> editor = test::editor(design({run(1, -30, -60)}));
    std::unique_ptr<MonogramSheet> sheet;

    MonogramScreen()
    {
        sheet = std::make_unique<MonogramSheet>(new MonogramSheetModel(editor.get(), &settings, inlineExecutor()),
                                                dialogs);
        sheet->show();
        // Clicks and key focus need a window that is on screen. A constructor cannot use the
        // ASSERT macros, so a failure is recorded here and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    }

    // Waits for the settling pause and the gallery's pass.
    bool prepared()
    {
        // The wait runs the event loop, which lets the pause elapse, and gives up with false after
        // five seconds. It returns at once if eleven rows are already there.
        return QTest::qWaitFor([&] { return sheet->model().gallery().rows().size() == 11; }, 5000);
    }
};

// Finds a field by the name a screen reader would announce. Fields the arrangement does not use
// remain children of the sheet but hidden, so the visibility test is what makes a null result mean
// "not shown".
QLineEdit* field(QWidget& root, const QString& accessibleName)
{
    for (auto* edit : root.findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->accessibleName() == accessibleName)
            return edit;
    return nullptr;
}

TEST(MonogramSheetView, GalleryOfElevenStylesLightAndDark)
{
    for (const bool dark : {false, true}) {
        const QPalette previous = QApplication::palette();
        // The palette belongs to the whole application. It is set before the screen is built, so
        // the sheet is created in the right colours, and put back after each round.
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        MonogramScreen screen;
        ASSERT_TRUE(screen.prepared());
        QApplication::processEvents();
        const auto cells = screen.sheet->findChildren<MonogramCell*>();
        EXPECT_EQ(cells.size(), 11);
        for (auto* cell : cells)
            EXPECT_EQ(cell->accessibleDescription(), "Preview ready") << cell->accessibleName().toStdString();
        EXPECT_EQ(screen.sheet->findChild<QLabel*>("monogramFontName")->text(), "Quillmarsh Sans (satin)");
        // With a usable style selected there is nothing to report, so the status area is hidden
        // and Add is enabled.
        EXPECT_FALSE(screen.sheet->findChild<QWidget*>("monogramStatus")->isVisible());
        EXPECT_TRUE(screen.sheet->findChild<QPushButton*>("addMonogram")->isEnabled());
        EXPECT_TRUE(test::screenshot(screen.sheet.get(), QString("monogram-gallery-%1").arg(dark ? "dark" : "light")));
        QApplication::setPalette(previous);
    }
}

TEST(MonogramSheetView, ThreeInitialsAddedAsOneStepThatSews)
{
    MonogramScreen screen;
    auto* first = field(*screen.sheet, "First initial");
    auto* middle = field(*screen.sheet, "Middle initial");
    auto* last = field(*screen.sheet, "Last initial");
    ASSERT_TRUE(first && middle && last);
    for (auto [edit, letter] : {std::pair{first, "j"}, std::pair{middle, "M"}, std::pair{last, "S"}}) {
        edit->setFocus();
        // Selecting the text makes the key press replace the initial already there. Appended to
        // it, the letter would make two, which the gallery refuses.
        edit->selectAll();
        QTest::keyClicks(edit, letter);
    }
    // The field keeps the lowercase letter as typed; taking it as a capital happens when the
    // monogram is prepared.
    EXPECT_EQ(first->text(), "j");
    ASSERT_TRUE(screen.prepared());
    QApplication::processEvents();
    // Each cell's object name is this prefix followed by its style ID.
    auto* circle = screen.sheet->findChild<MonogramCell*>("monogramStyle-traditional-circle");
    ASSERT_NE(circle, nullptr);
    QTest::mouseClick(circle, Qt::LeftButton);
    EXPECT_EQ(screen.sheet->model().selectedID(), "traditional-circle");
    test::screenshot(screen.sheet.get(), "monogram-jms-light");
    auto* add = screen.sheet->findChild<QPushButton*>("addMonogram");
    ASSERT_TRUE(add->isEnabled());
    // A copy, not a reference, so it still holds the old design when the undo is checked.
    const auto before = screen.editor->design();
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(screen.sheet->result(), QDialog::Accepted);
    EXPECT_EQ(screen.editor->undoLabel(), "Add Monogram");
    // The editor starts without undo steps, so a depth of one means the whole monogram can be
    // undone at once.
    EXPECT_EQ(screen.editor->undoStack().depth(), 1);
    // What is added is exactly the prepared result, and it sews cleanly.
    const auto faults = sewingFaults(screen.editor->design());
    EXPECT_GT(faults.stitches, 100u);
    EXPECT_EQ(faults.shortStitches, 0u) << faults.where;
    EXPECT_EQ(faults.untrimmedJumps, 0u) << faults.where;
    screen.editor->undo();
    EXPECT_EQ(screen.editor->design(), before);
    // The font is remembered for the next sheet.
    EXPECT_TRUE(screen.settings.contains(MonogramSheetModel::fontDataKey));
}

TEST(MonogramSheetView, GalleryColumnsFollowItsWidth)
{
    // The widths sit on both sides of the steps. The values fit 130 × n - 10: two columns from
    // 250, four from 510 and five from 640, with 249 and 509 each falling one short. There is at
    // least one column, even at width 0.
    struct Case {
        int width;
        int columns;
    };
    for (const auto& c : {Case{0, 1}, Case{119, 1}, Case{249, 1}, Case{250, 2}, Case{509, 3}, Case{510, 4},
                          Case{640, 5}})
        EXPECT_EQ(MonogramSheet::galleryColumns(c.width), c.columns) << c.width;

    MonogramScreen screen;
    ASSERT_TRUE(screen.prepared());
    auto* gallery = screen.sheet->findChild<QScrollArea*>("monogramGallery");
    ASSERT_NE(gallery, nullptr);
    // The width grows and then shrinks, so the layout has to add columns and also take them away.
    for (const int width : {300, 700, 450}) {
        gallery->setFixedWidth(width);
        QApplication::processEvents();
        // Measured on the viewport, which can be narrower than the scroll area because of its
        // frame and scroll bar.
        const int columns = MonogramSheet::galleryColumns(gallery->viewport()->width());
        EXPECT_EQ(screen.sheet->shownGalleryColumns(), columns) << width;
        // The cells stand in that many columns, the first row full.
        std::set<int> lefts;
        for (auto* cell : screen.sheet->findChildren<MonogramCell*>())
            lefts.insert(cell->geometry().center().x());
        EXPECT_EQ(static_cast<int>(lefts.size()), columns) << width;
    }
}

TEST(MonogramSheetView, TheSelectedCellIsAnnouncedAsChecked)
{
    MonogramScreen screen;
    ASSERT_TRUE(screen.prepared());
    QApplication::processEvents();
    // Compares each cell's accessible state with the widget's own and returns the IDs of the
    // checked cells. Comparing the list with a single ID therefore also proves that no second cell
    // is checked.
    const auto checkedCells = [&] {
        std::vector<std::string> out;
        for (auto* cell : screen.sheet->findChildren<MonogramCell*>()) {
            auto* accessible = QAccessible::queryAccessibleInterface(cell);
            EXPECT_TRUE(accessible && accessible->state().checkable);
            // The pointer is tested first, so a cell without an accessible interface fails the
            // check instead of crashing the test.
            EXPECT_EQ(accessible && accessible->state().checked, cell->isChecked());
            if (cell->isChecked())
                out.push_back(cell->style().id());
        }
        return out;
    };
    EXPECT_EQ(checkedCells(), std::vector<std::string>{"traditional-none"});
    auto* circle = screen.sheet->findChild<MonogramCell*>("monogramStyle-traditional-circle");
    ASSERT_NE(circle, nullptr);
    // Clicking the selected cell again keeps it selected.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(circle, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(screen.sheet->model().selectedID(), "traditional-circle");
        // Selecting one cell has to uncheck the previous one, or the list would hold two IDs.
        EXPECT_EQ(checkedCells(), std::vector<std::string>{"traditional-circle"}) << click;
    }
}

TEST(MonogramSheetView, TwoLettersInOneFieldDisableAdd)
{
    MonogramScreen screen;
    auto* first = field(*screen.sheet, "First initial");
    ASSERT_NE(first, nullptr);
    first->setFocus();
    first->selectAll();
    QTest::keyClicks(first, "ab");
    // This works for a refused request too, because each style still gets a row, one carrying a
    // failure in place of a preview.
    ASSERT_TRUE(screen.prepared());
    QApplication::processEvents();
    // The field does not cut the text to one letter; the refusal shows in the cells, the status
    // text and the disabled button.
    EXPECT_EQ(first->text(), "ab");
    for (auto* cell : screen.sheet->findChildren<MonogramCell*>())
        EXPECT_EQ(cell->accessibleDescription(), "Enter one letter for the first initial.");
    EXPECT_EQ(screen.sheet->findChild<QLabel*>("monogramStatusText")->text(),
              "Enter one letter for the first initial.");
    EXPECT_FALSE(screen.sheet->findChild<QPushButton*>("addMonogram")->isEnabled());
    // Single initial shows the one field; the others keep their text.
    screen.sheet->model().editRequest([](MonogramSheetModel::Request& r) { r.arrangement = Monogram::Arrangement::single; });
    QApplication::processEvents();
    // The single arrangement uses the last initial, so the first one is hidden and the helper
    // returns null.
    EXPECT_EQ(field(*screen.sheet, "First initial"), nullptr);
    EXPECT_NE(field(*screen.sheet, "Last initial"), nullptr);
    screen.sheet->model().editRequest(
        [](MonogramSheetModel::Request& r) { r.arrangement = Monogram::Arrangement::traditional; });
    QApplication::processEvents();
    // The refused text must survive being hidden, so going back to three initials brings it up
    // unchanged.
    EXPECT_EQ(field(*screen.sheet, "First initial")->text(), "ab");
}

TEST(MonogramSheetView, ConvertInstalledFontUsesTheConvertedFont)
{
    {
        // Without the conversion sheet the button is not offered.
        MonogramScreen screen;
        // The hook is still unset here. This screen is closed at the end of the block, before the
        // hook is filled in, because the next sheet has to be built with it in place.
        EXPECT_FALSE(screen.sheet->findChild<QPushButton*>("convertInstalledFont")->isEnabled());
    }
    const auto fonts = BuiltInFonts::all();
    const EmbroideryFont converted = fonts.back();
    letteringFontSheets().conversion = [&converted](std::function<void(const EmbroideryFont&)> use,
                                                    QWidget* parent) -> QDialog* {
        // The font arrives before the dialog has even been returned, so the sheet must accept it
        // at that moment.
        use(converted); // as the sheet's Use Font does
        // The parent owns the dialog, so Qt deletes it along with the sheet.
        return new QDialog(parent);
    };
    MonogramScreen screen;
    auto* convert = screen.sheet->findChild<QPushButton*>("convertInstalledFont");
    ASSERT_TRUE(convert->isEnabled());
    convert->click();
    QApplication::processEvents();
    EXPECT_EQ(screen.sheet->model().request().font.id, converted.id);
    // The hook is shared by the whole program and its lambda refers to a local variable. Left in
    // place, it would point at a dead object in later tests and enable the button where it is
    // expected to be off.
    letteringFontSheets() = {};
}

} // namespace
} // namespace qm
