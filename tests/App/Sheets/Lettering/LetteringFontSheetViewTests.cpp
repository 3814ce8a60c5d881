/*
 * Exercises the hand-over between three sheets with real clicks and keys. The conversion sheet and
 * the character sheet open as descendants of the lettering sheet, and what each yields lands in
 * the one draft that sheet's model holds. The steps build on each other: the character search
 * works on the font the conversion has just put into the draft.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "App/Kit/DialogService.h"
#include "App/Sheets/Fonts/Views/FontCharacterSheet.h"
#include "App/Sheets/Fonts/Views/FontConversionSheet.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Sheets/Fonts/FontSheetTestSupport.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

// The lettering sheet with the font sheets the application registers: convert an installed
// font, use it for the draft, then browse its characters and append one to the draft's text.
TEST(FontSheetViews, LetteringSheetConvertsUsesAndBrowsesAnInstalledFont)
{
    auto dialogs = std::make_shared<ScriptedDialogService>();
    registerLetteringFontSheets(dialogs);
    // Empties the global registry on every way out of the test, the early return of a failed
    // ASSERT included. Declared before the editor and the sheet, it is destroyed after them, so
    // the registry stays filled as long as the sheet lives.
    struct Unregister {
        ~Unregister() { letteringFontSheets() = {}; }
    } unregister;
    auto editor = test::editor(test::design({}));
    std::unique_ptr<LetteringPropertiesSheet> lettering(LetteringPropertiesSheet::make(*editor, std::nullopt, nullptr));
    lettering->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lettering.get()));
    auto* text = test::named<QPlainTextEdit>(*lettering, "letteringText");
    text->setPlainText("Anders");

    auto* convertButton = test::named<QPushButton>(*lettering, "convertInstalledFont");
    ASSERT_TRUE(convertButton->isEnabled());
    QTest::mouseClick(convertButton, Qt::LeftButton);
    // A QPointer turns null when its sheet is destroyed, which is how the test sees later that the
    // sheet is gone.
    QPointer<FontConversionSheet> conversion = lettering->findChild<FontConversionSheet*>();
    ASSERT_FALSE(conversion.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(conversion.data()));
    test::chooseInstalledFont(*conversion, "DejaVuSans");
    // Å is converted although the draft lacks it, so that the character sheet has a letter to add.
    test::named<QPlainTextEdit>(*conversion, "charactersToConvert")->setPlainText("Anders\u00C5");
    test::convertFont(*conversion);
    QTest::mouseClick(test::named<QPushButton>(*conversion, "useFont"), Qt::LeftButton);
    QTRY_VERIFY(conversion.isNull());
    const auto& draft = lettering->model().draft();
    ASSERT_TRUE(draft.embeddedFont);
    EXPECT_EQ(draft.embeddedFont->name, "DejaVu Sans (satin, 25 mm)");
    EXPECT_EQ(draft.fontID, "converted-DejaVuSans-25mm");
    EXPECT_EQ(draft.fontID, draft.embeddedFont->id);
    EXPECT_EQ(test::named<QLabel>(*lettering, "letteringFont")->text(), "DejaVu Sans (satin, 25 mm)");

    auto* browse = test::named<QPushButton>(*lettering, "browseFontCharacters");
    ASSERT_TRUE(browse->isEnabled());
    QTest::mouseClick(browse, Qt::LeftButton);
    QPointer<FontCharacterSheet> characters = lettering->findChild<FontCharacterSheet*>();
    ASSERT_FALSE(characters.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(characters.data()));
    // Matches the Unicode name of Å; no letter in Anders has a ring, so the search alone selects
    // it.
    QTest::keyClicks(test::named<QLineEdit>(*characters, "characterSearch"), "ring above");
    EXPECT_EQ(characters->model().selected(), std::optional<std::string>("\u00C5"));
    QTest::mouseClick(test::named<QPushButton>(*characters, "addCharacter"), Qt::LeftButton);
    EXPECT_EQ(lettering->model().draft().text, "Anders\u00C5");
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("Anders\u00C5"));
    EXPECT_EQ(lettering->model().draft().fontID, "converted-DejaVuSans-25mm");
    characters->close();
    QTRY_VERIFY(characters.isNull());
}

} // namespace
} // namespace qm
