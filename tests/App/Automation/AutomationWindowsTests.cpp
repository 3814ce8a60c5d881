#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include "App/Automation/Views/AutomationWindows.h"

using namespace qm;

namespace {

struct Window {
    QMainWindow window;
    QLineEdit* search = new QLineEdit(&window);
    QAction* save = nullptr;
    int saves = 0;

    Window()
    {
        window.setWindowTitle("rose.qmdesign — Edited");
        auto* menu = window.menuBar()->addMenu("&File");
        save = menu->addAction("&Save");
        save->setShortcut(QKeySequence("Ctrl+S"));
        QObject::connect(save, &QAction::triggered, [this] { ++saves; });
        menu->addAction("Save &As…")->setShortcut(QKeySequence("Ctrl+Shift+S"));
        search->setAccessibleName("Search");
        window.setCentralWidget(search);
        window.resize(900, 600);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        search->setFocus();
    }
};

} // namespace

TEST(AutomationWindowsTest, KeysReachTheFocusedControlAndTheMenus)
{
    Window w;
    AutomationWindows desk(nullptr, {});
    ASSERT_EQ(AutomationWindows::mainWindow(), &w.window);
    EXPECT_TRUE(desk.hasVisibleWindow("rose.qmdesign"));
    EXPECT_FALSE(desk.hasVisibleWindow("Rose"));
    EXPECT_EQ(desk.windowDescription().value_or("").rfind("window ", 0), 0u);

    ASSERT_TRUE(desk.sendKey(*AutomationKey::parse("h")));
    ASSERT_TRUE(desk.sendKey(*AutomationKey::parse("shift-i")));
    EXPECT_EQ(w.search->text(), "hI");

    const auto save = *AutomationKey::parse("command-s");
    ASSERT_TRUE(desk.sendKey(save));
    EXPECT_EQ(w.saves, 1);
    const auto report = desk.keyReport(save);
    EXPECT_EQ(report.focus, "textfield \"Search\" (QLineEdit)");
    // Modifiers are not compared: both items answer to the key s.
    EXPECT_EQ(report.menus, "Save enabled=true; Save As… enabled=true");
    EXPECT_EQ(desk.keyReport(*AutomationKey::parse("return")).menus, "");
}

TEST(AutomationWindowsTest, AWindowModalSheetTakesTheKeys)
{
    Window w;
    AutomationWindows desk(nullptr, {});
    EXPECT_FALSE(desk.mainWindowHasSheet());
    // A sheet whose parent is a widget inside the window.
    QDialog sheet(w.search);
    sheet.setWindowModality(Qt::WindowModal);
    auto* field = new QLineEdit(&sheet);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    field->setFocus();
    EXPECT_TRUE(desk.mainWindowHasSheet());
    EXPECT_EQ(AutomationWindows::keyTargetWindow(), &sheet);
    ASSERT_TRUE(desk.sendKey(*AutomationKey::parse("x")));
    EXPECT_EQ(field->text(), "x");
    EXPECT_EQ(w.search->text(), "");
    sheet.close();
    EXPECT_FALSE(desk.mainWindowHasSheet());
}
