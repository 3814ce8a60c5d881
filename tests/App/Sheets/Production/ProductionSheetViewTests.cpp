/*
 * Drives the production dialogs as a user would: each test builds a sheet over an editor, shows
 * it, types or clicks in its named widgets, then checks labels, buttons, files and the editor's
 * design. Results arrive after the sheet is shown, so the tests poll with waitUntil, which keeps
 * the event loop running, before they read an estimate or press a button. Most tests start from
 * the sample design and keep settings and output files in a temporary folder of their own. The
 * screenshots are there to be looked at, while the expectations decide whether a test passes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Kit/Appearance.h"
#include "App/Sheets/Production/ProductionOrderModel.h"
#include "App/Sheets/Production/SewTimeSheetModel.h"
#include "App/Sheets/Production/StitchOutModel.h"
#include "App/Sheets/Production/ThreadShoppingListModel.h"
#include "App/Sheets/Production/Views/ProductionOrderSheet.h"
#include "App/Sheets/Production/Views/ProductionSheets.h"
#include "App/Sheets/Production/Views/SewTimeSheet.h"
#include "App/Sheets/Production/Views/StitchOutSheetView.h"
#include "App/Sheets/Production/Views/ThreadShoppingListSheet.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Polls about every 20 ms. QTest::qWait runs the event loop between checks, so queued signals and
// finished background work can reach the sheet; a plain sleep would block them. Only the nominal
// waits are counted, so a slow condition makes the real time longer than the limit.
template <class Condition>
bool waitUntil(Condition condition, int milliseconds = 20'000)
{
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (condition())
            return true;
        QTest::qWait(20);
    }
    // One last look, so that a condition that came true during the final wait still counts. With a
    // limit of 0 this is the only check.
    return condition();
}

// The showcase's stitches (as read from its DST) in a design of three colours with a run and a satin beside them.
Design sample()
{
    Design value = design({run(1, -40, 0), satin(2, 40, 1)}, 3);
    // Without the showcase file the design keeps just the run and the satin, and the tests go on
    // with those.
    if (const auto file = sampleFile("showcase.dst"); !file.empty()) {
        const auto document = DesignEditorModel::loadDocument(file);
        for (auto object : document.design.objects)
            if (object.kind() == DesignObject::Kind::importedStitches) {
                // The loop variable is a copy, so the loaded document stays as it was. The colour
                // index is held both in the object's base and in its stitch block; both are set to
                // 2, the last of the three colours, so that they agree.
                object.modifyBase([](ObjectBase& b) { b.colorIndex = 2; });
                object.modifyPayload([](DesignObject::Payload& p) { std::get<ImportedStitchObject>(p).block.colorIndex = 2; });
                value.objects.push_back(object);
                // The first imported block is enough.
                break;
            }
    }
    // The personalised designs take this name as their prefix, as in "Shamrock — Ada".
    value.name = "Shamrock";
    value.colors[1].thread = ThreadRef{"Isacord", "1902"};
    return value;
}

// Members are built in this order and destroyed in reverse: the store needs the folder's path, and
// the folder must outlast the store that writes into it. Tests declare the sheet after the
// fixture, so the sheet goes first, while the editor and store it was given still exist.
struct Fixture {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("settings.ini")};
    std::unique_ptr<DesignEditorModel> editor = test::editor(sample(), "Shamrock.qmdesign");
};

// Takes the same sheet in the light and the dark palette, with a new fixture for each so that
// nothing carries over. The make function gets the fixture by reference and may replace its editor
// before it builds the sheet; ready tells when the sheet has something worth a picture.
void shootBoth(const std::function<QDialog*(Fixture&)>& make, const QString& name,
               const std::function<bool(QDialog&)>& ready)
{
    for (const bool dark : {false, true}) {
        const QPalette previous = QApplication::palette();
        // Set before the sheet is made, so that colours read during construction come from the
        // right palette as well.
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        Fixture f;
        std::unique_ptr<QDialog> sheet(make(f));
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        // An expectation rather than an assertion: a sheet that never gets ready is reported by
        // name, and its picture is still taken to show where it stopped.
        EXPECT_TRUE(waitUntil([&] { return ready(*sheet); })) << name.toStdString();
        // The PDF view draws its pages in the background.
        QTest::qWait(name == "stitch-out" ? 1500 : 50);
        EXPECT_TRUE(screenshot(sheet.get(), QString("%1-%2").arg(name, dark ? "dark" : "light")));
        // The whole scrolled content, for the rows below the fold.
        if (auto* scroll = sheet->findChild<QScrollArea*>("productionScroll"))
            screenshot(scroll->widget(), QString("%1-%2-content").arg(name, dark ? "dark" : "light"));
        sheet->reject();
        // The palette belongs to the whole application, so it is put back for the next round and
        // for later tests.
        QApplication::setPalette(previous);
    }
}

TEST(ProductionSheetViews, SewTimeEstimatesTheSample)
{
    Fixture f;
    std::unique_ptr<SewTimeSheet> sheet(SewTimeSheet::make(*f.editor, &f.store, nullptr));
    sheet->show();
    // The estimate is worked out after the sheet is shown; the labels below have no figures to
    // check until it is there.
    ASSERT_TRUE(waitUntil([&] { return sheet->model()->estimate().has_value(); }));
    auto* total = test::named<QLabel>(*sheet, "estimatedTotal");
    EXPECT_TRUE(total->isVisible());
    EXPECT_TRUE(total->text().startsWith("Estimated total: ")) << total->text().toStdString();
    EXPECT_TRUE(total->text().endsWith(" min")) << total->text().toStdString();
    EXPECT_TRUE(test::named<QLabel>(*sheet, "estimateCounts")->text().contains(" needle cycles · "));
    // An efficiency above 1 is refused: no save, the sentence in red, no breakdown.
    auto* efficiency = test::named<QLineEdit>(*sheet, "Sustained efficiency (0–1)");
    efficiency->setFocus();
    efficiency->selectAll();
    // Written in the current locale, so that the decimal sign is the one a user there would type:
    // 1.5 or 1,5. The text was selected first, so the keys replace the old value instead of adding
    // to it.
    QTest::keyClicks(efficiency, QLocale().toString(1.5));
    // Checked without waiting: saving has to be off as soon as the text is wrong, even though the
    // failure sentence may come later.
    EXPECT_FALSE(test::named<QPushButton>(*sheet, "saveMachineProfile")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return sheet->model()->failure().has_value(); }));
    EXPECT_EQ(test::named<QLabel>(*sheet, "sheetFailure")->text(),
              "Enter a name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.");
    EXPECT_FALSE(total->isVisible());
}

// Each ready function casts the dialog to the type its own make function returns, so the two must
// be changed together.
TEST(ProductionSheetViews, EachSheetLightAndDark)
{
    shootBoth([](Fixture& f) { return SewTimeSheet::make(*f.editor, &f.store, nullptr); }, "sew-time",
              [](QDialog& d) { return static_cast<SewTimeSheet&>(d).model()->estimate().has_value(); });
    shootBoth([](Fixture& f) { return ThreadShoppingListSheet::make(*f.editor, nullptr); }, "shopping-list",
              [](QDialog& d) { return static_cast<ThreadShoppingListSheet&>(d).model()->hasList(); });
    shootBoth([](Fixture& f) { return StitchOutSheetView::make(*f.editor, &f.store, nullptr, nullptr); }, "stitch-out",
              [](QDialog& d) {
                  // The preview loads its PDF after the sheet appears, so the document's status is
                  // what says there is a page to photograph.
                  auto& sheet = static_cast<StitchOutSheetView&>(d);
                  return sheet.preview()->document()->status() == QPdfDocument::Status::Ready;
              });
    shootBoth(
        [](Fixture& f) {
            // Adds a lettering object, so that the order sheet is pictured with a name to
            // personalise. The editor is replaced before the sheet is made, because the sheet is
            // built on whichever editor it is given.
            Design withName = f.editor->design();
            withName.objects.push_back(satinLettering(7, "Ada"));
            f.editor = test::editor(withName, "Shamrock.qmdesign");
            return ProductionOrderSheet::make(*f.editor, nullptr, nullptr);
        },
        "production-order",
        [](QDialog& d) { return static_cast<ProductionOrderSheet&>(d).model()->estimate().has_value(); });
}

// The worksheet's pages are drawn as pictures of at most 300 dpi whatever the printer's
// resolution (a 1200 dpi page whole would take about 540 MB); a printer that cannot take the
// pages is said on the sheet instead of printing a blank page.
TEST(ProductionSheetViews, PrintTheWorksheetAtABoundedResolution)
{
    const QSizeF letter(612, 792);
    struct Case {
        // A double, so that the division by 72 below keeps its fraction: 1200 / 72 is 16.67, where
        // whole numbers would give 16 and a page too small.
        double printerDPI;
        QSize expected;
    };
    // The page is 8.5 by 11 inches. At 72 dpi it stays 612 x 792 pixels; at 300 dpi it is 612 *
    // 300 / 72 = 2550 by 3300. At 1200 dpi the printer's page is 10200 x 13200 dots, yet the
    // picture stays at 2550 x 3300.
    for (const auto& c : {Case{72, {612, 792}}, Case{300, {2550, 3300}}, Case{1200, {2550, 3300}}})
        EXPECT_EQ(StitchOutSheetView::printedPagePixels(letter, letter * (c.printerDPI / 72), c.printerDPI), c.expected)
            << c.printerDPI;

    Fixture f;
    std::unique_ptr<StitchOutSheetView> sheet(StitchOutSheetView::make(*f.editor, &f.store, nullptr, nullptr));
    sheet->show();
    auto* print = test::named<QPushButton>(*sheet, "printPDF");
    // The button is used only as the sign that there is a worksheet to print. The test then calls
    // printTo itself, with a printer that writes to a file.
    ASSERT_TRUE(waitUntil([&] { return print->isEnabled(); }));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(1200);
    const QString file = f.dir.filePath("printed.pdf");
    printer.setOutputFileName(file);
    EXPECT_TRUE(sheet->printTo(printer));
    // A rough lower bound, to catch a file that was created but holds next to nothing.
    EXPECT_GT(QFileInfo(file).size(), 10'000);
    // Looks through all labels for the sentence. Visibility is checked too, since a hidden label
    // may already carry the text.
    const auto failureShown = [&] {
        for (auto* label : sheet->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == StitchOutSheetView::printFailure)
                return true;
        return false;
    };
    // Checked between the two prints, so that the sentence found later can only come from the
    // failed one.
    EXPECT_FALSE(failureShown());

    QPrinter nowhere(QPrinter::HighResolution);
    nowhere.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot create its file.
    nowhere.setOutputFileName(f.dir.filePath("missing-folder/printed.pdf"));
    EXPECT_FALSE(sheet->printTo(nowhere));
    EXPECT_TRUE(failureShown());
    screenshot(sheet.get(), "stitch-out-print-failed");
}

TEST(ProductionSheetViews, SaveTheWorksheetAndItOpens)
{
    Fixture f;
    auto dialogs = std::make_shared<ScriptedDialogService>();
    const QString file = f.dir.filePath("Shamrock-stitch-out.pdf");
    // The answer has to be in place before the click, because the save request is answered from
    // this script and not by a user.
    dialogs->answerSave(std::filesystem::path(file.toStdString()));
    std::unique_ptr<StitchOutSheetView> sheet(StitchOutSheetView::make(*f.editor, &f.store, dialogs, nullptr));
    sheet->show();
    auto* save = test::named<QPushButton>(*sheet, "savePDF");
    // Right after showing there is no finished PDF yet, so there is nothing to save.
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    // The number of loads so far; the checks at the end compare with it to tell a kept document
    // from a reloaded one.
    const int loads = sheet->preview()->loads();
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(dialogs->requests().size(), 1u);
    EXPECT_EQ(std::get<SavePanelRequest>(dialogs->requests()[0]).suggestedName, "Shamrock-stitch-out.pdf");

    // Needs pdfinfo on the path. If it cannot start, waitForFinished returns false and the test
    // stops here.
    QProcess info;
    info.start("pdfinfo", {file});
    ASSERT_TRUE(info.waitForFinished(20'000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    // The word boundary keeps 10 or 12 pages from passing as 1.
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+1\\b"))) << text.toStdString();
    EXPECT_TRUE(text.contains("612 x 792 pts")) << text.toStdString();

    // The saved page as a picture, to be looked at.
    const auto folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    // Runs only when the variable names a folder. At 90 dpi the page comes out at 612 * 90 / 72 =
    // 765 by 990 pixels.
    if (!folder.isEmpty()) {
        QProcess render;
        render.start("pdftoppm", {"-png", "-r", "90", "-singlefile", file, QDir(folder).filePath("worksheet-page")});
        ASSERT_TRUE(render.waitForFinished(20'000));
        EXPECT_EQ(render.exitCode(), 0);
        // The preview alone, larger.
        sheet->resize(sheet->width(), 650);
        QTest::qWait(1500);
        screenshot(sheet->preview(), "worksheet-preview");
    }
    // Showing the sheet again with the same bytes keeps the document.
    sheet->model()->changed();
    EXPECT_EQ(sheet->preview()->loads(), loads);
    // A change of a field drops the preview at once and disables saving.
    auto* multiplier = test::named<QLineEdit>(*sheet, "Thread length multiplier");
    multiplier->setFocus();
    multiplier->selectAll();
    // A single key, so the field changes once and the preview is expected to load exactly once
    // more.
    QTest::keyClicks(multiplier, "2");
    EXPECT_FALSE(save->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_EQ(sheet->preview()->loads(), loads + 1);
}

TEST(ProductionSheetViews, CostAnOrderOf25AndPersonalizeThreeNames)
{
    Design d = sample();
    d.objects.push_back(satinLettering(7, "Name"));
    auto editor = test::editor(d, "Badge.qmdesign");
    // The callbacks below write to these by reference, so they are declared ahead of the sheets
    // and outlive them.
    std::vector<QMDesignDocument> opened;
    const DesignEditorModel* from = nullptr;
    auto* model = new ProductionOrderModel(editor.get(), [&](std::vector<QMDesignDocument> documents,
                                                             const DesignEditorModel& source, const Design& templ) {
        EXPECT_EQ(templ, source.design());
        opened = std::move(documents);
        from = &source;
    });
    std::unique_ptr<ProductionOrderSheet> sheet(new ProductionOrderSheet(model, nullptr));
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return model->estimate().has_value(); }));
    // Selects the old text first, so that typing replaces it, and sends real key events, so the
    // field's own change handling runs.
    const auto type = [&](const QString& field, const QString& text) {
        auto* edit = test::named<QLineEdit>(*sheet, field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    type("Order quantity", "25");
    type("Materials per item", QLocale().toString(2.5));
    type("Machine cost per hour", "30");
    type("Labor cost per hour", "20");
    type("Order setup minutes", "15");
    type("Target margin (%)", "40");
    // An estimate was already there before the typing. Waiting for calculating to end as well
    // makes sure the one read below belongs to the typed values.
    ASSERT_TRUE(waitUntil([&] { return model->estimate().has_value() && !model->calculating(); }));
    EXPECT_EQ(model->settings().quantity, 25);
    // Amounts are in cents: 25 items at 2.50 make 62.50, or 6250.
    EXPECT_EQ(model->estimate()->materials, Money{6250});
    // 15 setup minutes at 20 an hour make 5.00, or 500.
    EXPECT_EQ(model->estimate()->labor, Money{500});
    // Expected texts go through the model's own formatter, so these lines check which amount a
    // label shows, not how it is written.
    const auto money = [](const Money& m) { return ProductionOrderModel::currencyText(m, "USD"); };
    EXPECT_EQ(test::named<QLabel>(*sheet, "Materials")->text(), money(Money{6250}));
    EXPECT_EQ(test::named<QLabel>(*sheet, "Suggested order price")->text(), money(model->estimate()->suggestedTotal));
    EXPECT_TRUE(test::named<QLabel>(*sheet, "Materials")->isVisible());

    // Saved in the template as one undo step; undo brings the notice.
    auto* save = test::named<QPushButton>(*sheet, "saveSettingsInTemplate");
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // The settings are stored in the design's metadata, so they travel with the template and take
    // part in undo.
    EXPECT_EQ(editor->design().metadata.productionSettings, model->settings());
    EXPECT_EQ(editor->undoLabel(), "Save Order Settings");
    EXPECT_FALSE(test::named<QLabel>(*sheet, "templateNotice")->isVisible());
    // Undo takes the settings out of the template again. The sheet then shows the notice and will
    // not create designs until template and sheet agree.
    editor->undo();
    EXPECT_TRUE(test::named<QLabel>(*sheet, "templateNotice")->isVisible());
    EXPECT_FALSE(test::named<QPushButton>(*sheet, "createPersonalizedDesigns")->isEnabled());
    // Puts the settings back, so that the second sheet can read its quantity of 25 from the
    // template.
    editor->redo();

    // A sheet opened on the saved template personalises three names.
    sheet.reset();
    // The first sheet is gone by now, and its widget pointers, such as save, must not be used
    // below.
    auto* second = new ProductionOrderModel(editor.get(), [&](std::vector<QMDesignDocument> documents,
                                                              const DesignEditorModel& source, const Design&) {
        opened = std::move(documents);
        from = &source;
    });
    sheet.reset(new ProductionOrderSheet(second, nullptr));
    sheet->show();
    EXPECT_EQ(second->settings().quantity, 25);
    auto* names = test::named<QPlainTextEdit>(*sheet, "Personalization names, one per line");
    // The empty line is skipped: four lines give three names in the caption and three designs.
    names->setPlainText("Ada\nBea\n\nCy");
    EXPECT_EQ(test::named<QLabel>(*sheet, "namesCaption")->text().left(8), "3 names.");
    auto* create = test::named<QPushButton>(*sheet, "createPersonalizedDesigns");
    ASSERT_TRUE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    // A failure ends the wait too, so that it is reported by its own sentence instead of by a
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return !opened.empty() || second->failure(); }));
    // The message is read only when the expectation fails, so an empty failure is never
    // dereferenced.
    EXPECT_FALSE(second->failure()) << *second->failure();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(from, editor.get());
    const char* expected[] = {"Ada", "Bea", "Cy"};
    // The designs arrive in the order the names were typed. Each has its own name in the lettering
    // object, which keeps id 7 from the template.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(opened[i].design.name, "Shamrock — " + std::string(expected[i]));
        const auto object = opened[i].design.object(id(7));
        ASSERT_TRUE(object);
        const auto* lettering = object->as<LetteringObject>();
        ASSERT_TRUE(lettering);
        EXPECT_EQ(lettering->text, expected[i]);
        // Each result starts as a new, editable document, without the template's history or
        // stitches computed for the old text.
        EXPECT_FALSE(opened[i].history);
        EXPECT_FALSE(opened[i].cachedStitches);
        EXPECT_FALSE(opened[i].isReadOnly);
    }
    // The sheet closes itself as accepted once the designs are handed over.
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// The catalog is shared by the whole program, so the test takes its sheets out again at the end,
// before the store they were registered with is destroyed.
TEST(ProductionSheetViews, RegisteredSheetsEnableTheirCommands)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.ini"));
    registerProductionSheets(&store, std::make_shared<ScriptedDialogService>());
    auto editor = test::editor(sample());
    for (const auto flag : {EditorSheet::sewTime, EditorSheet::stitchOut, EditorSheet::production}) {
        const auto* make = EditorSheetCatalog::find(flag);
        // An assertion, because the pointer is dereferenced on the next line.
        ASSERT_TRUE(make);
        std::unique_ptr<QDialog> sheet((*make)({*editor, nullptr, nullptr}));
        EXPECT_TRUE(sheet);
    }
    unregisterProductionSheets();
    EXPECT_FALSE(EditorSheetCatalog::has(EditorSheet::sewTime));
}

} // namespace
} // namespace qm
