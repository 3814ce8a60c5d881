/*
 * Steps shared by tests that drive the conversion sheet: pick a family, then convert it, each
 * waiting on the event loop for work that ends later. A failed assertion here returns from the
 * helper only, and the calling test goes on.
 */
#pragma once

#include <optional>
#include <string>

#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include "App/Sheets/Fonts/Views/FontConversionSheet.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm::test {

// Picks the installed font family `name` in the conversion sheet's list.
inline void chooseInstalledFont(FontConversionSheet& sheet, const QString& name)
{
    auto* list = test::named<QListWidget>(sheet, "installedFonts");
    // The names may arrive after the sheet is shown, so wait for the first ones.
    QTRY_VERIFY_WITH_TIMEOUT(list->count() > 0, 10000);
    const auto found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    list->setCurrentItem(found.front());
    ASSERT_EQ(sheet.model().review().selected(), std::optional(name.toStdString()));
}

// Converts the picked family and waits for the outcome.
inline void convertFont(FontConversionSheet& sheet)
{
    auto* button = test::named<QPushButton>(sheet, "convertFont");
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // Read straight after the click, while the conversion is still under way.
    EXPECT_EQ(button->text(), "Converting…");
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.model().review().converting(), 60000);
    ASSERT_TRUE(sheet.model().review().output()) << sheet.model().failureLine().value_or("");
}

} // namespace qm::test
