/*
 * Checks that MenuBarController turns a list of CommandMenu values into Qt menus and actions and
 * keeps them in step with a model. The controller holds a function that builds the whole list anew
 * from MenuModel, so a change in the model takes effect only when the controller asks again. The
 * tests cover three such moments: a call of refresh(), a menu about to show and a triggered
 * command.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "App/Kit/Views/MenuBarController.h"

namespace qm {
namespace {

// A model the menus read: one counter and one switch.
struct MenuModel {
    bool canUndo = false;
    int undone = 0;
    bool extraMenu = false;

    // Describes the menus from the fields as they are at the call. The undo action captures
    // `this`, so the model must stay in place and outlive the controller; the tests declare it
    // first for that reason.
    std::vector<CommandMenu> menus()
    {
        std::vector<CommandMenu> out{{"Edit",
                                      {MenuCommand{.id = "edit.undo",
                                                   .title = canUndo ? "Undo Move" : "Undo",
                                                   .shortcut = "Ctrl+Z",
                                                   .enabled = canUndo,
                                                   .action = [this] { ++undone; }},
                                       MenuSeparator{},
                                       MenuSubmenu{.id = "edit.more",
                                                   .title = "More",
                                                   .items = {MenuCommand{.id = "edit.grid",
                                                                         .title = "Grid",
                                                                         .check = MenuCommand::Check::on,
                                                                         .helpText = "Shows the grid."}}}}}};
        // Adds a whole menu, so that a test can change the structure of the menu bar and not just
        // the texts and states in it.
        if (extraMenu)
            out.push_back({"Playback", {MenuCommand{.id = "playback.play", .title = "Play"}}});
        return out;
    }
};

TEST(MenuBarController, BuildsActionsNamedByCommandIdAndFollowsTheModel)
{
    QMainWindow window;
    MenuModel model;
    MenuBarController controller(window.menuBar(), [&] { return model.menus(); });

    auto* undo = controller.action("edit.undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->objectName(), "edit.undo");
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    // Menus are looked up by object name: a top-level menu by "menu." and its title, a submenu by
    // its own id.
    ASSERT_NE(window.menuBar()->findChild<QMenu*>("menu.Edit"), nullptr);
    ASSERT_NE(window.findChild<QMenu*>("edit.more"), nullptr);
    ASSERT_NE(controller.action("edit.grid"), nullptr);
    EXPECT_TRUE(controller.action("edit.grid")->isChecked());
    EXPECT_EQ(controller.action("edit.grid")->toolTip(), "Shows the grid.");
    // QMenu does not show the tooltips of its actions by default, so the help text would stay
    // unseen without this property.
    EXPECT_TRUE(window.findChild<QMenu*>("edit.more")->toolTipsVisible());

    model.canUndo = true;
    controller.refresh();
    EXPECT_EQ(controller.action("edit.undo"), undo); // updated in place, not rebuilt
    EXPECT_EQ(undo->text(), "Undo Move");
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(model.undone, 1);

    model.extraMenu = true;
    controller.refresh();
    EXPECT_NE(controller.action("playback.play"), nullptr);
    // Qt gives each top-level menu one action in the bar, so Edit and Playback make 2. A refresh
    // that added the menus again without removing the old ones would give more.
    EXPECT_EQ(window.menuBar()->actions().size(), 2);
}

TEST(MenuBarController, AStaleEnabledStateNeverRunsACommand)
{
    QMainWindow window;
    MenuModel model;
    model.canUndo = true;
    MenuBarController controller(window.menuBar(), [&] { return model.menus(); });
    auto* undo = controller.action("edit.undo");
    model.canUndo = false; // the model changed without a refresh yet
    // The action is still enabled, so Qt does emit the trigger. The count stays 0 only if the
    // controller asks the model again before it runs the command.
    undo->trigger();
    EXPECT_EQ(model.undone, 0);
}

TEST(MenuBarController, AMenuAboutToShowRefreshesIt)
{
    QMainWindow window;
    MenuModel model;
    MenuBarController controller(window.menuBar(), [&] { return model.menus(); });
    model.canUndo = true;
    // Qt emits this signal just before a menu opens. Emitting it by hand tests the refresh without
    // a popup on screen.
    emit window.menuBar()->findChild<QMenu*>("menu.Edit")->aboutToShow();
    EXPECT_TRUE(controller.action("edit.undo")->isEnabled());
}

} // namespace
} // namespace qm
