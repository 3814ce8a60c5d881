/*
 * Checks how the window menu commands change with the window and tab in front, without a real
 * store or real windows. A FocusedValues value goes through documentWindowCommands and
 * composeMenuBar to give a list of menus, in which the test looks up commands by id, reads their
 * title and state, and runs their actions. The effects land in two places: the fake library's call
 * log and a counter of closed windows. The menus are composed again after each change of focus,
 * and the log is cleared between scenes that check it.
 */
#include <gtest/gtest.h>

#include "App/Kit/MenuComposition.h"
#include "App/Sessions/DocumentWindowCommands.h"
#include "App/Sessions/ShellLibrary.h"
#include "tests/App/Sessions/SessionTestSupport.h"

namespace qm {
namespace {

// A library whose placement answers are set by the test; it records what the menus ask of it.
class FakeLibrary final : public ShellLibrary {
public:
    std::optional<Uuid> front;
    // Calls are logged in order as text with their argument, so one comparison catches missing,
    // extra and misdirected calls.
    std::vector<std::string> calls;

    std::vector<Session> sessions() const override { return {}; }
    bool isDetached(const Uuid&) const override { return false; }
    bool closeAllSessions(bool) override { return true; }
    bool closeSession(const Uuid& id) override
    {
        calls.push_back("close " + id.string());
        return true;
    }
    const QObject* sessionStore() const override { return this; }
    std::shared_ptr<Completion> recoveryWork() const override { return nullptr; }
    std::optional<Uuid> focusedSessionID() const override { return front; }
    void showLibrary() override { calls.push_back("showLibrary"); }
    void selectAdjacentTab(int offset) override { calls.push_back("step " + std::to_string(offset)); }
    void moveSessionToWindow(const Uuid& id) override { calls.push_back("toWindow " + id.string()); }
    void moveSessionToWorkspace(const Uuid& id) override { calls.push_back("toWorkspace " + id.string()); }
};

// Entries that are not commands become "-", which lets a single list comparison check titles,
// order and separators.
std::vector<std::string> titles(const CommandMenu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.items)
        out.push_back(std::holds_alternative<MenuCommand>(item) ? std::get<MenuCommand>(item).title : "-");
    return out;
}

// The result refers into the caller's vector, so the menus must be kept in a variable while it is
// used. A missing title throws, which fails the test instead of returning a bad reference.
const CommandMenu& menuNamed(const std::vector<CommandMenu>& menus, const std::string& title)
{
    for (const auto& menu : menus)
        if (menu.title == title)
            return menu;
    throw std::runtime_error("no menu " + title);
}

TEST(DocumentWindowCommands, FollowTheWindowInFront)
{
    FakeLibrary library;
    int closedWindows = 0;
    // The callback stands for closing the window itself, counted apart from closeSession, which
    // the library logs.
    const auto group = documentWindowCommands([&] { ++closedWindows; });
    auto compose = [&](FocusedValues focused) { return composeMenuBar(standardMenus(), {group}, focused); };
    // The lambda returns a copy of the command, so the result does not depend on the menus staying
    // alive.
    auto command = [&](const std::vector<CommandMenu>& menus, const std::string& id) {
        const auto* found = findCommand(menus, id);
        if (!found)
            throw std::runtime_error("no item " + id);
        return *found;
    };

    // The workspace window with the library shown.
    FocusedValues workspace;
    workspace.library = &library;
    auto menus = compose(workspace);
    EXPECT_EQ(titles(menuNamed(menus, "Window")),
              (std::vector<std::string>{"Show Library", "Select Next Design Tab", "Select Previous Design Tab", "-",
                                        "Move Design to New Window"}));
    EXPECT_EQ(command(menus, "window.close").title, "Close");
    EXPECT_EQ(command(menus, "window.close").shortcut, "Ctrl+W");
    EXPECT_EQ(command(menus, "window.closeWindow").shortcut, "Ctrl+Shift+W");
    EXPECT_EQ(command(menus, "window.showLibrary").shortcut, "Ctrl+Alt+Shift+L"); // Ctrl+Alt+L locks the screen
    EXPECT_FALSE(command(menus, "window.moveToWindow").enabled);
    // With no design in front, Close acts on the window: the counter rises, and the log checked
    // below has no "close" entry.
    command(menus, "window.close").action();
    EXPECT_EQ(closedWindows, 1);
    command(menus, "window.nextTab").action();
    command(menus, "window.previousTab").action();
    command(menus, "window.showLibrary").action();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"step 1", "step -1", "showLibrary"}));

    // A design tab in front: Close Tab closes only that tab; Move Design to New Window is on.
    library.calls.clear();
    library.front = test::id(1);
    menus = compose(workspace);
    EXPECT_EQ(command(menus, "window.close").title, "Close Tab");
    EXPECT_TRUE(command(menus, "window.moveToWindow").enabled);
    command(menus, "window.close").action();
    command(menus, "window.moveToWindow").action();
    // Still 1 from the scene before: closing the tab went to the library and left the window open.
    EXPECT_EQ(closedWindows, 1);
    EXPECT_EQ(library.calls,
              (std::vector<std::string>{"close " + test::id(1).string(), "toWindow " + test::id(1).string()}));

    // A design window in front.
    library.calls.clear();
    // The copy keeps the library, whose front is still id 1. Expecting id 2 below shows that the
    // window's own session takes precedence over the focused tab.
    FocusedValues designWindow = workspace;
    designWindow.windowSession = test::id(2);
    menus = compose(designWindow);
    EXPECT_EQ(command(menus, "window.close").title, "Close");
    EXPECT_FALSE(command(menus, "window.nextTab").enabled);
    EXPECT_FALSE(command(menus, "window.previousTab").enabled);
    // The command is absent here, not just disabled; moveToWorkspace is offered instead.
    EXPECT_FALSE(findCommand(menus, "window.moveToWindow"));
    command(menus, "window.moveToWorkspace").action();
    command(menus, "window.close").action();
    EXPECT_EQ(closedWindows, 2);
    // Close raised the window counter to 2 and added nothing to the log, so the library was not
    // asked to close a session.
    EXPECT_EQ(library.calls, std::vector<std::string>{"toWorkspace " + test::id(2).string()});

    // A window without a library (the settings window).
    menus = compose(FocusedValues{});
    // Without a library these commands stay in the menus but are disabled, while closing the
    // window still works because it needs only the callback.
    EXPECT_FALSE(command(menus, "window.showLibrary").enabled);
    EXPECT_FALSE(command(menus, "window.nextTab").enabled);
    EXPECT_FALSE(command(menus, "window.moveToWindow").enabled);
    command(menus, "window.closeWindow").action();
    EXPECT_EQ(closedWindows, 3);
}

} // namespace
} // namespace qm
