/*
 * Drives real Qt windows through AutomationWindows and checks where a sent key ends up: in the
 * focused line edit, in a menu shortcut, in a window-modal dialog or in an open popup menu. The
 * windows are shown, exposed and given the focus before keys are parsed and sent. The effect is
 * then read back from the widgets themselves, with the focus and menu texts of keyReport compared
 * beside it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "App/Automation/Views/AutomationWindows.h"

using namespace qm;

namespace {

struct Window {
    // Declared before search, because members are initialised in this order and search takes the
    // window as its parent.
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
        // EXPECT and not ASSERT: a fatal assertion returns from its function, which gtest does not
        // allow in a constructor.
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
    // The title has the word only in lower case, so a match that ignored case would fail here.
    EXPECT_FALSE(desk.hasVisibleWindow("Rose"));
    // rfind from position 0 is a starts-with test; a missing description becomes an empty string
    // and fails it.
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
    // The sheet is declared after w and so destroyed first, which takes it out of its parent
    // before the window deletes its children.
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
    // Closing only hides the dialog, which lives until the test ends, so a hidden sheet must not
    // count.
    sheet.close();
    EXPECT_FALSE(desk.mainWindowHasSheet());
}

TEST(AutomationWindowsTest, KeysReachAMenuOpenedFromAButton)
{
    QMainWindow window;
    auto* button = new QToolButton;
    button->setText("Font");
    button->setFocusPolicy(Qt::StrongFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    QString chosen;
    for (const char* name : {"Bree Serif", "Lora", "Oswald"})
        QObject::connect(menu->addAction(name), &QAction::triggered, [&chosen, name] { chosen = name; });
    button->setMenu(menu);
    window.setCentralWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    AutomationWindows desk(nullptr, {});

    // The menu waits in its own event loop. A run's next step starts only once this key is
    // sent, so sending must return while the menu is up (a key that never came back would
    // leave the menu to this closing timer, and nothing chosen).
    QTimer::singleShot(3000, menu, &QMenu::close);
    ASSERT_TRUE(desk.sendKey(*AutomationKey::parse("space")));
    const auto down = *AutomationKey::parse("down");
    std::string highlighted;
    bool menuUp = false;
    QTimer::singleShot(200, [&] {
        menuUp = QApplication::activePopupWidget() == menu;
        desk.sendKey(down);
        desk.sendKey(down);
        // Read before return is sent, since choosing an item closes the menu. Two downs end on
        // Lora, so the first has to land on Bree Serif.
        highlighted = desk.keyReport(down).focus;
        desk.sendKey(*AutomationKey::parse("return"));
    });
    // Waits up to 500 × 10 ms = 5 s, longer than the 3 s closing timer, so a failed run ends with
    // the menu closed instead of hanging.
    for (int wait = 0; wait < 500 && chosen.isEmpty(); ++wait)
        QTest::qWait(10);
    EXPECT_EQ(chosen, "Lora");
    EXPECT_TRUE(menuUp);
    EXPECT_EQ(highlighted, "menu item \"Lora\"");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
