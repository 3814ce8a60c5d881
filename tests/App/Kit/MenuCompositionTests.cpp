/*
 * Merges the standard menus with contributions into a menu bar and checks the resulting order,
 * grouping and enabled state. shellMenus() supplies the base, composeMenuBar() takes either ready
 * contributions or functions that build them from the focused values, and outline() flattens the
 * bar to text so that one comparison covers order, separators and dropped menus. The last test
 * exercises FocusScope by itself: the values such functions receive, and its change signal.
 */
#include <gtest/gtest.h>

#include "App/Kit/MenuComposition.h"

namespace qm {
namespace {

MenuCommand command(std::string id, std::string title = "x") { return MenuCommand{.id = std::move(id), .title = std::move(title)}; }

// The menu bar as "Title: id id | id" lines, separators as "|".
std::vector<std::string> outline(const std::vector<CommandMenu>& bar)
{
    std::vector<std::string> out;
    for (const auto& menu : bar) {
        std::string line = menu.title + ":";
        for (const auto& item : menu.items) {
            // A command prints its id, a submenu prints its id after ">" without descending into
            // its children, and whatever is left prints as a separator.
            if (const auto* c = std::get_if<MenuCommand>(&item))
                line += " " + c->id;
            else if (const auto* s = std::get_if<MenuSubmenu>(&item))
                line += " >" + s->id;
            else
                line += " |";
        }
        out.push_back(line);
    }
    return out;
}

// Fills four groups of standardMenus() by place and leaves the others as they come, so a test can
// see what becomes of groups without commands.
std::vector<StandardMenu> shellMenus()
{
    auto menus = standardMenus();
    for (auto& menu : menus)
        for (auto& group : menu.groups) {
            if (group.place == MenuPlace::closeItem)
                group.items = {command("window.close")};
            if (group.place == MenuPlace::quitItem)
                group.items = {command("app.quit")};
            if (group.place == MenuPlace::appInfo)
                group.items = {command("app.about")};
            if (group.place == MenuPlace::undoRedo)
                group.items = {command("edit.undo"), command("edit.redo")};
        }
    return menus;
}

TEST(MenuComposition, StandardMenusKeepTheirGroupsApartAndDropEmptyOnes)
{
    // Window is absent because nothing filled it, and File has one separator between its two
    // filled groups and none at either end.
    EXPECT_EQ(outline(composeMenuBar(shellMenus(), std::vector<MenuContribution>{})),
              (std::vector<std::string>{"File: window.close | app.quit", "Edit: edit.undo edit.redo",
                                        "Help: app.about"}));
}

TEST(MenuComposition, ContributionsReplaceOrFlankGroupsAndOwnMenusStandBeforeWindow)
{
    // saveItem has no commands of its own, yet the groups put before and after it still land at
    // its position, as separate groups. Both Digitize contributions join one menu without a
    // separator. Replacing undoRedo with one command drops edit.redo, and the detach command is
    // enough to make Window appear.
    const std::vector<MenuContribution> contributions = {
        MenuContribution::replacing(MenuPlace::newItem, {command("library.new"), command("library.open")}),
        MenuContribution::replacing(MenuPlace::undoRedo, {command("editor.undo")}),
        MenuContribution::after(MenuPlace::appInfo, {command("app.checkForUpdates")}),
        MenuContribution::before(MenuPlace::saveItem, {command("session.close")}),
        MenuContribution::after(MenuPlace::saveItem, {command("editor.export")}),
        MenuContribution::ownMenu("Digitize", {command("editor.run")}),
        MenuContribution::ownMenu("Playback", {command("playback.play")}),
        MenuContribution::ownMenu("Digitize", {command("editor.fill")}),
        MenuContribution::before(MenuPlace::windowArrangement, {command("session.detach")}),
    };
    EXPECT_EQ(outline(composeMenuBar(shellMenus(), contributions)),
              (std::vector<std::string>{"File: library.new library.open | session.close | editor.export | window.close | app.quit",
                                        "Edit: editor.undo", "Digitize: editor.run editor.fill",
                                        "Playback: playback.play", "Window: session.detach",
                                        "Help: app.about | app.checkForUpdates"}));
}

TEST(MenuComposition, GroupsSeeTheFocusedValuesAndAddInTheirOrder)
{
    FocusScope scope;
    // Declared after the scope, so it is destroyed first, while the scope it was published to
    // still exists.
    QObject library;
    scope.publish(FocusScope::Key::library, &library);
    const std::vector<CommandGroup> groups = {
        [](const FocusedValues& focused) {
            if (!focused.library)
                return std::vector<MenuContribution>{};
            return std::vector<MenuContribution>{MenuContribution::ownMenu("Design", {command("design.rate")})};
        },
        [](const FocusedValues& focused) {
            return std::vector<MenuContribution>{MenuContribution::replacing(
                MenuPlace::saveItem, {MenuCommand{.id = "editor.save", .title = "Save", .enabled = focused.editor != nullptr}})};
        },
    };
    const auto bar = composeMenuBar(shellMenus(), groups, scope.values());
    ASSERT_NE(findCommand(bar, "design.rate"), nullptr);
    ASSERT_NE(findCommand(bar, "editor.save"), nullptr);
    // No editor was published, so the second function saw a null editor: the command is in the bar
    // but disabled.
    EXPECT_FALSE(findCommand(bar, "editor.save")->enabled);
}

TEST(FocusScope, PublishingNotifiesOnceAndADestroyedModelLeavesAnEmptyEntry)
{
    FocusScope scope;
    int changes = 0;
    QObject::connect(&scope, &FocusScope::changed, [&] { ++changes; });
    auto editor = std::make_unique<QObject>();
    scope.publish(FocusScope::Key::editor, editor.get());
    scope.publish(FocusScope::Key::editor, editor.get());
    const auto session = Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    scope.publishWindowSession(session);
    scope.publishWindowSession(session);
    // Four calls give two signals, because publishing the same editor or the same session again is
    // not a change.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(scope.values().editor.data(), editor.get());
    // Destroying the object signals a change without another publish call and empties the editor
    // entry, while the session stays.
    editor.reset();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(scope.values().editor.data(), nullptr);
    EXPECT_EQ(scope.values().windowSession, session);
}

} // namespace
} // namespace qm
