/*
 * Drives the font conversion, character and asset collection sheets through their widgets, as a
 * user would, and checks labels, enabled states, models and files written. Widgets are looked up
 * by object name, so renaming one in a sheet breaks its test here. Save dialogs are answered in
 * advance by a scripted service, and work that finishes later is awaited with the event loop
 * running. Several tests repeat in the light and dark palettes, which must be set before the sheet
 * is built. The resource folder is put in the environment during static initialisation, and a
 * value already set there wins.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QDoubleSpinBox>

#include "App/Kit/Appearance.h"
#include "App/Kit/DialogService.h"
#include "App/Sheets/Fonts/Views/AssetCollectionSheet.h"
#include "App/Sheets/Fonts/Views/FontCharacterSheet.h"
#include "App/Sheets/Fonts/Views/FontConversionSheet.h"
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Sheets/Fonts/FontSheetTestSupport.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

// The collection's fonts, previews and notices from the repository.
const bool viewTestResources = (::setenv("QUILLMARSH_RESOURCE_DIR", QM_SOURCE_DIR "/Resources", 0), true);

// Opened as binary so that comparisons see the exact bytes. A file that cannot be opened gives an
// empty string rather than an error.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Light or dark for the lifetime of the value.
struct Appearance {
    // Initialised before the constructor's body runs, so it holds the palette in force before the
    // switch.
    QPalette previous = QApplication::palette();
    explicit Appearance(bool dark) { QApplication::setPalette(dark ? darkPalette() : lightPalette()); }
    ~Appearance() { QApplication::setPalette(previous); }
};

// Used as the suffix of screenshot names, which keeps the two passes from sharing a name.
QString themeName(bool dark)
{
    return dark ? "dark" : "light";
}

// Runs the whole path of a font: choose, convert, save or use, read back, browse. Saving and using
// happen only in the light pass; the dark pass repeats the conversion for its checks and
// screenshots. The second half depends on the file the first half wrote.
TEST(FontSheetViews, ConvertTwoInstalledFamiliesSaveAndBrowseTheSavedFont)
{
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("converted.qmfont").toStdString();
    auto dialogs = std::make_shared<ScriptedDialogService>();
    // Declared outside the loop because both are filled in the light pass and checked after the
    // sheets are gone.
    std::vector<EmbroideryFont> used;
    EmbroideryFont saved;
    for (const bool dark : {false, true}) {
        Appearance appearance(dark);
        auto* sheet = new FontConversionSheet([&](const EmbroideryFont& font) { used.push_back(font); }, dialogs, nullptr);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_FALSE(test::named<QPushButton>(*sheet, "useFont")->isEnabled());
        EXPECT_FALSE(test::named<QPushButton>(*sheet, "saveFont")->isEnabled());
        test::chooseInstalledFont(*sheet, "DejaVuSans");
        auto* characters = test::named<QPlainTextEdit>(*sheet, "charactersToConvert");
        // Seven different characters, one of them outside ASCII, which is where the 7 in the
        // summary below comes from.
        characters->setPlainText("AaB\u00C5o&!");
        test::convertFont(*sheet);
        EXPECT_TRUE(test::named<QPushButton>(*sheet, "useFont")->isEnabled());
        EXPECT_TRUE(test::named<QScrollArea>(*sheet, "conversionResults")->isVisible());
        // Only the first nine characters are compared, “7 glyphs ” with its trailing space, so the
        // rest of the summary may vary.
        EXPECT_EQ(test::named<QLabel>(*sheet, "conversionSummary")->text().left(9), "7 glyphs ");
        EXPECT_EQ(test::named<QComboBox>(*sheet, "previewCharacter")->currentText(), "A");
        // The search narrows the list without touching the choice.
        QTest::keyClicks(test::named<QLineEdit>(*sheet, "fontSearch"), "serif");
        // “DejaVuSans” does not contain “serif”, so the chosen family is filtered by the search
        // and must still stay selected with its converted output.
        EXPECT_EQ(sheet->model().review().selected(), std::optional<std::string>("DejaVuSans"));
        EXPECT_TRUE(sheet->model().review().output());
        test::screenshot(sheet, "convert-sheet-" + themeName(dark));
        if (auto* results = test::named<QScrollArea>(*sheet, "conversionResults"))
            test::screenshot(results->widget(), "conversion-results-" + themeName(dark));
        if (!dark) {
            // The answer has to be in place before the click, since the click is what asks for a
            // file name.
            dialogs->answerSave(file);
            QTest::mouseClick(test::named<QPushButton>(*sheet, "saveFont"), Qt::LeftButton);
            // Copied now, because choosing another family below makes the current output unusable.
            saved = sheet->model().review().output()->font;
            // One more installed family, used at once.
            test::chooseInstalledFont(*sheet, "DejaVuSerif");
            // A new choice needs its own conversion: the button must not offer the glyphs of the
            // family chosen before.
            EXPECT_FALSE(test::named<QPushButton>(*sheet, "useFont")->isEnabled());
            test::convertFont(*sheet);
            QTest::mouseClick(test::named<QPushButton>(*sheet, "useFont"), Qt::LeftButton);
            EXPECT_FALSE(sheet->isVisible());
        }
        // The sheet was created without a parent, so the test deletes it, and does so while the
        // palette of this pass is still set.
        delete sheet;
    }
    // Exactly one entry: saving does not call the callback, and the dark pass never presses the
    // button.
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used.front().name, "DejaVu Serif (satin, 25 mm)");
    const auto read = readFont(readAll(file));
    // The round trip through the file must lose nothing: the font read back equals the one held in
    // memory when it was saved.
    EXPECT_EQ(read, saved);
    EXPECT_EQ(read.name, "DejaVu Sans (satin, 25 mm)");

    // The saved font, browsed: "Å" found by its name and appended to the lettering draft.
    for (const bool dark : {false, true}) {
        Appearance appearance(dark);
        std::string text = "Anders";
        // The sheet reaches the draft only through this pair of functions, one reading it and one
        // replacing it, so `text` shows directly what the button did.
        FontCharacterSheet sheet(read, {[&] { return text; }, [&](std::string t) { text = std::move(t); }}, false,
                                 nullptr);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // The query matches words of the character's Unicode name, not the character itself, and
        // the match becomes the selection without a click.
        QTest::keyClicks(test::named<QLineEdit>(sheet, "characterSearch"), "ring above");
        EXPECT_EQ(sheet.model().selected(), std::optional<std::string>("\u00C5"));
        EXPECT_EQ(test::named<QLabel>(sheet, "characterName")->text(), "Latin Capital Letter A With Ring Above");
        QTest::mouseClick(test::named<QPushButton>(sheet, "addCharacter"), Qt::LeftButton);
        EXPECT_EQ(text, "Anders\u00C5");
        EXPECT_EQ(test::named<QLabel>(sheet, "characterStatus")->text(), "Added \u00C5 to the end of your draft.");
        // The count is in characters, not bytes: “Anders” is 6 and “Å” makes 7, though the UTF-8
        // string now holds 8 bytes.
        EXPECT_EQ(test::named<QLabel>(sheet, "textLength")->text(), "Text length: 7 of 512 characters");
        test::screenshot(&sheet, "character-sheet-" + themeName(dark));
        // Typed after the text already there, giving “ring above nothing”, which matches no
        // character and so leaves nothing to add.
        QTest::keyClicks(test::named<QLineEdit>(sheet, "characterSearch"), " nothing");
        EXPECT_FALSE(test::named<QPushButton>(sheet, "addCharacter")->isEnabled());
        QTest::mouseClick(test::named<QPushButton>(sheet, "clearCharacterSearch"), Qt::LeftButton);
        // With the search cleared the selection falls on “!”, which has the lowest code of the
        // seven converted characters.
        EXPECT_EQ(sheet.model().selected(), std::optional<std::string>("!"));
    }
}

// The glyph previews of the conversion and character sheets lie on a faint rounded backdrop:
// filled inside, clear at the rounded corner.
TEST(FontSheetViews, GlyphPreviewsLieOnARoundedBackdrop)
{
    for (const bool dark : {false, true}) {
        Appearance appearance(dark);
        // The use callback may be empty here because the test never presses that button.
        FontConversionSheet conversion({}, nullptr, nullptr);
        conversion.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&conversion));
        test::chooseInstalledFont(conversion, "DejaVuSans");
        test::named<QPlainTextEdit>(conversion, "charactersToConvert")->setPlainText("AW");
        test::convertFont(conversion);
        std::string text;
        FontCharacterSheet characters(BuiltInFonts::satinSans(),
                                      {[&] { return text; }, [&](std::string t) { text = std::move(t); }}, false,
                                      nullptr);
        characters.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&characters));
        QApplication::processEvents();
        // Each preview is paired with the height it must have: 100 in the conversion sheet, 160 in
        // the character sheet.
        const std::pair<QWidget*, int> previews[] = {
            {test::named<QWidget>(conversion, "convertedGeometry"), 100},
            {test::named<QWidget>(characters, "characterGeometry"), 160}};
        for (const auto& [widget, height] : previews) {
            ASSERT_NE(widget, nullptr);
            ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
            // The lookup was by QWidget, so this cast is unchecked and relies on both object names
            // belonging to a LetteringSourcePreview.
            auto& preview = static_cast<LetteringSourcePreview&>(*widget);
            EXPECT_FALSE(preview.paths().empty()) << height;
            EXPECT_EQ(preview.height(), height);
            // The preview is drawn onto a transparent image, so an alpha of 0 means that nothing
            // was painted at that point.
            const auto alpha = test::previewAlpha(preview);
            EXPECT_GT(alpha.inner, 0) << height;
            EXPECT_EQ(alpha.corner, 0) << height;
        }
    }
}

TEST(FontSheetViews, AFontThatCannotBeConvertedLeavesTheSheetUsable)
{
    FontConversionSheet sheet({}, nullptr, nullptr);
    sheet.show();
    // Puts a family that is not installed into the list, so that it can be chosen like a real one
    // and fail only when converted.
    sheet.model().setNames({"Broken-Font", "DejaVuSans"});
    test::chooseInstalledFont(sheet, "Broken-Font");
    // Clicked directly, because the convertFont helper asserts that there is an output.
    QTest::mouseClick(test::named<QPushButton>(sheet, "convertFont"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.model().review().converting(), 10000);
    auto* failure = test::named<QLabel>(sheet, "sheetFailure");
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(), "The font “Broken-Font” is not installed.");
    EXPECT_EQ(test::named<QPushButton>(sheet, "convertFont")->text(), "Convert");
    // Choosing another family withdraws the old message, and the conversion that follows shows
    // that the failure left nothing blocked.
    test::chooseInstalledFont(sheet, "DejaVuSans");
    EXPECT_FALSE(failure->isVisible());
    test::named<QPlainTextEdit>(sheet, "charactersToConvert")->setPlainText("Q");
    test::convertFont(sheet);
}

TEST(FontSheetViews, ConversionStepperNamesAndStartTitles)
{
    // Never shown: names and start values are set when the sheet is built.
    FontConversionSheet sheet({}, nullptr, nullptr);
    std::vector<std::pair<QString, QString>> steppers;
    for (auto* stepper : sheet.findChildren<QDoubleSpinBox*>())
        steppers.emplace_back(stepper->accessibleName(), stepper->text());
    const std::vector<std::pair<QString, QString>> expected{{"Conversion height in millimetres", "25 mm"},
                                                            {"Outline weight in millimetres", "+0.0 mm"},
                                                            {"Widest satin in millimetres", "7 mm"}};
    // Comparing whole vectors also fixes the number of steppers and their order. The text includes
    // sign and unit, as in “+0.0 mm”.
    EXPECT_EQ(steppers, expected);
}

// The grid makes its cards as they scroll into view, and every card it makes gets its preview,
// read in the background: the designs' and the fonts'.
TEST(AssetCollectionViews, CardsAreMadeAsTheyScrollIntoViewEachWithAPreview)
{
    auto dialogs = std::make_shared<ScriptedDialogService>();
    AssetCollectionSheet sheet([](const std::string&, bool) {}, dialogs, nullptr);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QApplication::processEvents();
    const auto& entries = BundledAssetCatalog::entries();
    // Counts the catalogue entries whose use button exists, which tells how many cards have been
    // made so far.
    const auto made = [&] {
        int count = 0;
        for (const auto& entry : entries)
            count += sheet.findChild<QPushButton*>(QString::fromStdString("use-" + entry.id)) ? 1 : 0;
        return count;
    };
    EXPECT_GT(made(), 0);
    EXPECT_LT(made(), int(entries.size()));
    const auto lastID = QString::fromStdString("use-" + entries.back().id);
    // The last card must be missing before the scroll, otherwise finding it afterwards would prove
    // nothing.
    EXPECT_EQ(sheet.findChild<QPushButton*>(lastID), nullptr);
    auto* scroll = test::named<QScrollArea>(sheet, "assetGrid");
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_NE(sheet.findChild<QPushButton*>(lastID), nullptr);

    const auto previewsShown = [&] {
        const auto boxes = sheet.findChildren<QWidget*>("cardPreview");
        // The emptiness check matters: all_of is true for an empty range, so a grid without cards
        // would pass.
        return !boxes.empty() && std::all_of(boxes.begin(), boxes.end(),
                                             [](QWidget* box) { return box->property("hasPreview").toBool(); });
    };
    EXPECT_TRUE(QTest::qWaitFor(previewsShown, 10000)) << "designs";
    QTest::mouseClick(test::named<QPushButton>(sheet, "fontsMode"), Qt::LeftButton);
    QApplication::processEvents();
    // Equal counts mean that each font has its card and that no design's card is left among the
    // children.
    EXPECT_EQ(sheet.findChildren<QWidget*>("cardPreview").size(), BundledAssetCatalog::fonts().size());
    EXPECT_TRUE(QTest::qWaitFor(previewsShown, 10000)) << "fonts";
}

TEST(AssetCollectionViews, UseOpensTheDesignThroughTheLibraryAndTheNoticesAreSaved)
{
    auto dialogs = std::make_shared<ScriptedDialogService>();
    std::vector<std::pair<std::string, bool>> opened;
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("notices.txt").toStdString();
    // The dark pass only takes screenshots and stops at `continue`; notices, search and opening
    // run in the light pass.
    for (const bool dark : {false, true}) {
        Appearance appearance(dark);
        AssetCollectionSheet sheet(
            [&opened](const std::string& identifier, bool isFont) { opened.emplace_back(identifier, isFont); },
            dialogs, nullptr);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        const auto& entries = BundledAssetCatalog::entries();
        EXPECT_EQ(test::named<QLabel>(sheet, "collectionCount")->text().toStdString(),
                  std::to_string(entries.size()) + " results");
        test::screenshot(&sheet, "asset-grid-" + themeName(dark));
        if (dark) {
            QTest::mouseClick(test::named<QPushButton>(sheet, "fontsMode"), Qt::LeftButton);
            QApplication::processEvents();
            test::screenshot(&sheet, "asset-fonts-" + themeName(dark));
            continue;
        }
        // The notices, saved byte for byte.
        QTest::mouseClick(test::named<QPushButton>(sheet, "licensesAndCredits"), Qt::LeftButton);
        ASSERT_NE(sheet.noticesSheet(), nullptr);
        test::screenshot(sheet.noticesSheet(), "asset-notices-light");
        dialogs->answerSave(file);
        QTest::mouseClick(test::named<QPushButton>(*sheet.noticesSheet(), "saveNotices"), Qt::LeftButton);
        EXPECT_EQ(readAll(file), BundledAssetCatalog::licenseNotices());
        QTest::mouseClick(test::named<QPushButton>(*sheet.noticesSheet(), "doneNotices"), Qt::LeftButton);
        // Polled, since the notices sheet may go away only once events are handled. The collection
        // must stay open behind it.
        QTRY_VERIFY(sheet.noticesSheet() == nullptr);
        EXPECT_TRUE(sheet.isVisible());

        // Search, then open the one design found.
        const auto& entry = entries.back();
        // Typed in capitals, so the match must ignore case.
        QTest::keyClicks(test::named<QLineEdit>(sheet, "collectionSearch"), QString::fromStdString(entry.name).toUpper());
        auto* use = test::named<QPushButton>(sheet, QString::fromStdString("use-" + entry.id));
        ASSERT_NE(use, nullptr);
        EXPECT_EQ(use->accessibleName().toStdString(), "Use " + entry.name);
        QTest::mouseClick(use, Qt::LeftButton);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        // One call in all, with the identifier of the entry found and false because it is a
        // design, not a font.
        EXPECT_EQ(opened, (std::vector<std::pair<std::string, bool>>{{entry.id, false}}));
    }
}

} // namespace
} // namespace qm
