/*
 * Drives the resize sheet and the vector import sheet as a user would: each test builds an editor,
 * makes the sheet over it, shows it, finds widgets by object name, sends keys and clicks, then
 * checks both the sheet's model and the editor's design. Artwork reaches the import sheet by way
 * of the editor, which holds it as pending until an import or a cancel clears it. Widgets are
 * looked up once the sheet exists, and the sheet must be exposed before input is sent. Background
 * work either finishes by itself, with a bounded wait where needed, or is held in a manual
 * executor that the test runs step by step.
 */
#include <gtest/gtest.h>

#include <span>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "App/Editor/VectorImportOperations.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "App/Inspector/NumberRow.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Kit/Appearance.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Sheets/Artwork/Views/ResizeSheet.h"
#include "App/Sheets/Artwork/Views/ResizeSheets.h"
#include "App/Sheets/Artwork/Views/VectorImportSheet.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Text.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// The showcase's stitches (from its DST) as an imported block beside a fill, lettering and a locked run.
Design resizeDesign()
{
    // Goes last in the list below, so the tests reach it as objects[3].
    auto locked = run(4, 0, 70);
    locked.modifyBase([](ObjectBase& base) {
        base.locked = true;
        base.name = "Locked border";
    });
    auto value = design({imported(1), fill(2, 40, 0), satinLettering(3, "Rose"), locked});
    // Without the sample file the block made by imported(1) stays, so the design has four objects
    // either way and the counts below still hold.
    if (const auto file = sampleFile("showcase.dst"); !file.empty()) {
        const auto document = DesignEditorModel::loadDocument(file);
        for (const auto& object : document.design.objects)
            if (const auto* stitches = object.as<ImportedStitchObject>()) {
                // Swaps the stitch block inside object 0 and leaves the rest of the object as it
                // was. The break stops at the first imported object, so later ones in the sample
                // cannot overwrite it.
                value.objects[0].modifyPayload(
                    [&](DesignObject::Payload& p) { std::get<ImportedStitchObject>(p).block = stitches->block; });
                break;
            }
    }
    value.objects[0].modifyBase([](ObjectBase& base) { base.name = "Shamrock"; });
    return value;
}

// Types a percentage, passes through a refused spacing and back, then applies. The detour shows
// that a refusal disables the button without spoiling the 80 percent already entered, and the last
// undo shows that the four objects changed together.
TEST(ResizeSheetView, ResizesTheSampleToEightyPercentInOneStep)
{
    for (const bool dark : {false, true}) {
        // Declared first in the loop body, so the theme outlives the editor and the sheet, which
        // are destroyed before it at the end of each pass.
        Themed theme(dark);
        auto editor = test::editor(resizeDesign(), "shamrock.qmdesign");
        editor->setSelectedObjectIDs({});
        // Kept as a value to compare against: the applied resize must differ from it and a single
        // undo must equal it again.
        const Design before = editor->design();
        std::unique_ptr<ResizeSheet> sheet(ResizeSheet::make(*editor, inlineExecutor(), nullptr));
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        // With nothing selected the whole design is resized, the locked border too.
        EXPECT_EQ(named<QLabel>(*sheet, "resizeCount")->text(), "4 selected");
        auto* scale = named<QLineEdit>(*sheet, "resize-scale-x");
        // Selecting the old text first makes the typed digits replace it. Without this, 80 would
        // be inserted into whatever number the field already holds.
        scale->selectAll();
        QTest::keyClicks(scale, "80");
        // Only the horizontal field was typed into, so 80 here shows that the vertical percentage
        // follows it.
        EXPECT_EQ(sheet->model().percentY(), 80);
        EXPECT_TRUE(named<QLabel>(*sheet, "resizeNewSize")->text().startsWith("New size: "));
        EXPECT_TRUE(named<QLabel>(*sheet, "resize-record-count")->isVisible());
        auto* resize = named<QPushButton>(*sheet, "applyResize");
        EXPECT_TRUE(resize->isEnabled());
        test::screenshot(sheet.get(), QString("resize-%1").arg(dark ? "dark" : "light"));
        // Millimetres, with the spacing row and its refusal shown.
        sheet->model().setInMillimetres(true);
        // A target of 0.1 is one the sheet refuses. The reason becomes visible and the button is
        // disabled, although the size itself is still acceptable.
        sheet->model().setChangeSpacing(true);
        sheet->model().setTargetSpacing(0.1);
        EXPECT_TRUE(named<QLabel>(*sheet, "resizeReviewFailure")->isVisible());
        EXPECT_FALSE(resize->isEnabled());
        test::screenshot(sheet.get(), QString("resize-millimetres-refused-%1").arg(dark ? "dark" : "light"));
        sheet->model().setChangeSpacing(false);
        sheet->model().setInMillimetres(false);
        // An assertion that stops the test, because a click on a disabled button does nothing and
        // the checks after it would fail for a misleading reason.
        ASSERT_TRUE(resize->isEnabled());
        // Counted after the changes made in the sheet, so the difference of one belongs to the
        // click alone.
        const auto steps = editor->undoStack().steps.size();
        QTest::mouseClick(resize, Qt::LeftButton);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(editor->undoStack().steps.size(), steps + 1);
        EXPECT_EQ(editor->undoLabel(), "Resize");
        EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::resize));
        EXPECT_NE(editor->design().objects[3], before.objects[3]); // the locked border
        // Being locked neither keeps the border out of a whole-design resize nor is lost through
        // it: the object differs from before, and its flag is still set.
        EXPECT_TRUE(editor->design().objects[3].base().locked);
        editor->undo();
        EXPECT_EQ(editor->design(), before);
    }
}

// The millimetre fields hold the size the design-size readout shows (the sewn extent), rounded
// as every number field; a width typed in is the sewn width after Resize, to the readout's
// precision.
TEST(ResizeSheetView, MillimetresAreTheSewnSizeRoundedAndReached)
{
    // Satin, lettering and fill together make the sewn extent depend on generated stitches, which
    // is what the fields are compared with.
    auto editor = test::editor(design({satin(1, 0), satinLettering(2, "Rose"), fill(3, 12, -10)}, 1));
    editor->setSelectedObjectIDs({});
    // The extent is read through the scene pointer on the next line, so a null scene has to stop
    // the test here.
    ASSERT_TRUE(editor->scene());
    const auto sewn = sewnExtent(editor->scene()->segments());
    std::unique_ptr<ResizeSheet> sheet(ResizeSheet::make(*editor, inlineExecutor(), nullptr));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Takes the second button of the row by position, so adding or reordering buttons in that row
    // changes which unit is clicked.
    auto* millimetres = named<QWidget>(*sheet, "Enter size as")->findChildren<QPushButton*>().at(1);
    QTest::mouseClick(millimetres, Qt::LeftButton);
    auto* width = named<QLineEdit>(*sheet, "resize-width");
    auto* height = named<QLineEdit>(*sheet, "resize-height");
    // Accepts whole numbers with at most two decimals: 70, 70.5 and 70.25 match, while 70.125 does
    // not.
    const QRegularExpression rounded("^\\d+(\\.\\d{1,2})?$");
    for (auto* field : {width, height})
        EXPECT_TRUE(rounded.match(field->text()).hasMatch()) << field->text().toStdString();
    EXPECT_EQ(width->text(), numberRow::fieldText(sewn.first));
    EXPECT_EQ(height->text(), numberRow::fieldText(sewn.second));
    // The label shows one decimal while the fields allow two, so an extent of 43.26 would read
    // 43.3 here.
    EXPECT_EQ(named<QLabel>(*sheet, "resizeCurrentSize")->text().toStdString(),
              "Current: " + formatFixed(sewn.first, 1) + " × " + formatFixed(sewn.second, 1) + " mm");
    test::screenshot(sheet.get(), "resize-millimetres");

    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "70");
    auto* resize = named<QPushButton>(*sheet, "applyResize");
    ASSERT_TRUE(resize->isEnabled());
    // Read before the click: this is the height the model works out from the typed width, and the
    // sewn height is compared with it afterwards.
    const double linkedHeight = sheet->model().heightMM();
    QTest::mouseClick(resize, Qt::LeftButton);
    ASSERT_EQ(editor->undoLabel(), "Resize");
    // Measured again from the editor's scene rather than from the model, so the check covers the
    // stitches that really result.
    const auto after = sewnExtent(editor->scene()->segments());
    // The tolerance is half of the second decimal: 69.996 would pass as 70, and 69.99 would not.
    EXPECT_NEAR(after.first, 70, 0.005);
    EXPECT_NEAR(after.second, linkedHeight, 0.005);
}

std::filesystem::path vectorSample(const std::string& kind)
{
    // Every kind other than "svg" gets the DXF path, so a new kind needs its own branch.
    if (kind == "svg")
        return std::filesystem::path(QM_SOURCE_DIR) / "Resources" / "Lessons" / "svg-to-stitches.svg";
    return std::filesystem::path(QM_TEST_DATA_DIR) / "vector" / "dxf" / "hatches-R2010.dxf";
}

// Runs each format in both themes, from loading the file to undoing the import, and then checks
// the way out with Escape.
TEST(VectorImportSheetView, ImportsTheSampleSVGAndDXFThroughTheReview)
{
    for (const std::string kind : {"svg", "dxf"}) {
        const auto file = vectorSample(kind);
        if (!std::filesystem::exists(file)) {
            // Records a failure but goes on, so one missing sample does not hide the result for
            // the other format.
            ADD_FAILURE() << "missing sample " << file;
            continue;
        }
        for (const bool dark : {false, true}) {
            Themed theme(dark);
            // The design starts empty, so whatever it holds after the import came from the file,
            // and one undo must leave it empty again.
            auto editor = test::editor(design({}), "Untitled");
            ASSERT_TRUE(EditorScreen::importVectorArtwork(*editor, file))
                << editor->lastError().value_or("");
            // The sheet gets no document as an argument: it works from the artwork the call above
            // left pending in the editor.
            std::unique_ptr<VectorImportSheet> sheet(VectorImportSheet::make(*editor, nullptr));
            ASSERT_TRUE(sheet);
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
            const QString format = kind == "svg" ? "SVG" : "DXF";
            EXPECT_EQ(named<QLabel>(*sheet, "sheetTitle")->text(), "Import " + format + " Vectors");
            test::screenshot(sheet.get(), QString("vector-import-%1-%2").arg(QString::fromStdString(kind),
                                                                               dark ? "dark" : "light"));
            auto* import = named<QPushButton>(*sheet, "importVectors");
            ASSERT_TRUE(import->isEnabled());
            QTest::mouseClick(import, Qt::LeftButton);
            EXPECT_EQ(sheet->result(), QDialog::Accepted) << sheet->model().error().value_or("");
            // One step however many shapes the file contains, so a single undo takes back the
            // entire import.
            EXPECT_EQ(editor->undoStack().steps.size(), 1u);
            EXPECT_EQ(editor->undoLabel(), ("Import " + format).toStdString());
            EXPECT_FALSE(editor->design().objects.empty());
            EXPECT_FALSE(EditorScreenModel::of(*editor).pendingSVG());
            editor->undo();
            EXPECT_TRUE(editor->design().objects.empty());
        }
    }
    // Escape drops the waiting artwork and adds nothing.
    auto editor = test::editor(design({}), "Untitled");
    ASSERT_TRUE(EditorScreen::importVectorArtwork(*editor, vectorSample("svg")));
    std::unique_ptr<VectorImportSheet> sheet(VectorImportSheet::make(*editor, nullptr));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_FALSE(EditorScreenModel::of(*editor).pendingSVG());
    EXPECT_TRUE(editor->design().objects.empty());
    EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::svgImport));
}

// The sheet the editor builds shows the background check: a sliver beside a square is
// marked with its reason and unticked, and Import brings in the square.
TEST(VectorImportSheetView, AShapeThatCannotBeConvertedIsShownUntickedWithItsReason)
{
    // The viewBox matches the size in millimetres, so one unit is 1 mm. The sliver goes from x 30
    // to x 50 along y 10 and closes back over the same line, which encloses no area; the square is
    // 20 by 20.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='60mm' height='30mm' viewBox='0 0 60 30'>"
                            "<rect id='Square' x='2' y='2' width='20' height='20' fill='#2e8b57'/>"
                            "<path id='Sliver' d='M30 10L50 10Z' fill='#ffffff'/></svg>";
    auto editor = test::editor(design({}), "Untitled");
    EditorScreenModel::of(*editor).setPendingSVG(VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())));
    std::unique_ptr<VectorImportSheet> sheet(VectorImportSheet::make(*editor, nullptr));
    ASSERT_TRUE(sheet);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    // Widget names count shapes from 1, so Shape2 is the sliver. Both pointers are taken before
    // the checks finish and used afterwards, so the sheet must update its rows in place and not
    // rebuild them.
    auto* problem = named<QLabel>(*sheet, "vectorProblemShape2");
    auto* include = named<QCheckBox>(*sheet, "vectorIncludeShape2");
    // Waits at most 200 × 25 ms, or 5 seconds, and leaves as soon as the checks are back. qWait
    // keeps the event loop running, which lets results be delivered; the assertion after the loop
    // catches a timeout.
    for (int wait = 0; wait < 200 && sheet->model().isChecking(); ++wait)
        QTest::qWait(25);
    ASSERT_FALSE(sheet->model().isChecking());
    EXPECT_TRUE(problem->isVisibleTo(sheet.get()));
    EXPECT_TRUE(problem->text().startsWith(QString::fromUtf8("Shape \u201CSliver\u201D has no filled area"))) << problem->text().toStdString();
    EXPECT_FALSE(include->isChecked());
    EXPECT_EQ(include->accessibleName(), "Include shape 2");
    EXPECT_TRUE(named<QCheckBox>(*sheet, "vectorIncludeShape1")->isChecked());
    EXPECT_FALSE(named<QLabel>(*sheet, "vectorProblemShape1")->isVisibleTo(sheet.get()));
    test::screenshot(sheet.get(), "vector-import-unconvertible-shape");
    QTest::mouseClick(named<QPushButton>(*sheet, "importVectors"), Qt::LeftButton);
    // The same bounded wait for the import. If it ran out, the result below would not be Accepted.
    for (int wait = 0; wait < 200 && sheet->model().isImporting(); ++wait)
        QTest::qWait(25);
    EXPECT_EQ(sheet->result(), QDialog::Accepted) << sheet->model().error().value_or("");
    EXPECT_EQ(editor->design().objects.size(), 1u);
}

// On the sheet the editor's catalog makes, over an editor whose background work waits for the
// test: Import is disabled, with the line saying why, until the shapes' checks are back, and a
// mapping chosen in the sheet disables it again until that shape's check is in.
TEST(VectorImportSheetView, ImportIsDisabledWhileTheShapesAreChecked)
{
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='60mm' height='30mm' viewBox='0 0 60 30'>"
                            "<rect id='Square' x='2' y='2' width='20' height='20' fill='#2e8b57'/>"
                            "<path id='Sliver' d='M30 10L50 10Z' fill='#ffffff'/></svg>";
    // Holds submitted work until runAll is called, so the state between a request and its result
    // can be inspected without timing.
    auto executor = std::make_shared<ManualExecutor>();
    auto environment = test::environment();
    environment.executor = executor;
    auto editor = std::make_unique<DesignEditorModel>(design({}), "Untitled", environment);
    // Finishes whatever the new editor queued, so that the work run later comes from what happens
    // after this point.
    executor->runAll();
    EditorScreenModel::of(*editor).setPendingSVG(VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())));
    registerResizeSheets();
    // The factory belongs to the catalog, so it is looked up after registering and called before
    // unregistering.
    const auto* make = EditorSheetCatalog::find(EditorSheet::svgImport);
    ASSERT_TRUE(make);
    std::unique_ptr<QDialog> dialog((*make)({*editor, nullptr, nullptr}));
    unregisterResizeSheets();
    // The dialog pointer keeps ownership, and this is only a typed view of it. The cast also
    // proves that the catalog made the expected kind of sheet.
    auto* sheet = dynamic_cast<VectorImportSheet*>(dialog.get());
    ASSERT_TRUE(sheet);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* import = named<QPushButton>(*sheet, "importVectors");
    auto* checking = named<QLabel>(*sheet, "vectorChecking");
    auto* include = named<QCheckBox>(*sheet, "vectorIncludeShape2");

    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(checking->isVisibleTo(sheet));
    EXPECT_EQ(checking->text().toStdString(), VectorImportReviewModel::checkingNotice);
    // Clicking the disabled button must not start an import, which the next check confirms.
    QTest::mouseClick(import, Qt::LeftButton);
    EXPECT_FALSE(sheet->model().isImporting());
    EXPECT_TRUE(include->isChecked()) << "unknown until checked";
    test::screenshot(sheet, "vector-import-checking");

    executor->runAll();
    EXPECT_TRUE(import->isEnabled());
    EXPECT_FALSE(checking->isVisibleTo(sheet));
    EXPECT_FALSE(include->isChecked());

    // Mapping the sliver as a run, in the sheet, checks it again.
    auto* mapping = named<QComboBox>(*sheet, "vectorMapShape2");
    // findData returns -1 when no entry carries the value, which the assertion after it rules out.
    const int run = mapping->findData(static_cast<int>(VectorPathMapping::run));
    ASSERT_GE(run, 0);
    mapping->setCurrentIndex(run);
    // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so the
    // test emits it to reach the sheet's handler.
    emit mapping->activated(run);
    EXPECT_FALSE(import->isEnabled());
    EXPECT_TRUE(checking->isVisibleTo(sheet));
    executor->runAll();
    EXPECT_TRUE(import->isEnabled());
    EXPECT_TRUE(include->isChecked()) << "a run converts: the sliver comes back";

    QTest::mouseClick(import, Qt::LeftButton);
    // The click only queues the import. The dialog is accepted once this has run, with the square
    // and the sliver, now a run, as the two objects.
    executor->runAll();
    EXPECT_EQ(sheet->result(), QDialog::Accepted) << sheet->model().error().value_or("");
    EXPECT_EQ(editor->design().objects.size(), 2u);
}

} // namespace
} // namespace qm
