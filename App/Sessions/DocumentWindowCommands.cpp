/*
 * Builds the menu items for closing, stepping through and moving designs, anew from the focused
 * values each time the returned group is called. A window session among those values marks a
 * design window; without one, the library's focused session counts as the current tab. That choice
 * sets the titles, the enabled states and which of the two move items appears. The finished
 * commands hold a guarded library pointer and a copy of the close callback, so they may outlive
 * the call that built them.
 */
#include "App/Sessions/DocumentWindowCommands.h"

#include "App/Kit/Shortcuts.h"
#include "App/Sessions/ShellLibrary.h"

namespace qm {

namespace {

MenuCommand item(std::string id, std::string title, std::string_view macShortcut, bool enabled,
                 std::function<void()> action)
{
    MenuCommand command;
    command.id = std::move(id);
    command.title = std::move(title);
    // The two move items pass an empty shortcut, which skips the conversion and stays empty.
    command.shortcut = macShortcut.empty() ? std::string() : linuxShortcut(macShortcut);
    command.enabled = enabled;
    command.action = std::move(action);
    return command;
}

ShellLibrary* libraryOf(const FocusedValues& focused)
{
    return qobject_cast<ShellLibrary*>(focused.library.data());
}

} // namespace

std::optional<Uuid> workspaceSessionID(const FocusedValues& focused)
{
    // The window session wins even if a library is also present, so a design window never reports
    // a tab.
    if (focused.windowSession)
        return std::nullopt;
    if (const auto* library = libraryOf(focused))
        return library->focusedSessionID();
    return std::nullopt;
}

CommandGroup documentWindowCommands(std::function<void()> closeKeyWindow)
{
    return [closeKeyWindow = std::move(closeKeyWindow)](const FocusedValues& focused) {
        // Every action captures this guarded pointer, which turns null when the library is
        // destroyed; a menu item kept longer then leaves the library alone.
        QPointer<ShellLibrary> library = libraryOf(focused);
        const bool hasLibrary = !library.isNull();
        const auto windowSession = focused.windowSession;
        const auto tab = workspaceSessionID(focused);
        auto closeWindow = [closeKeyWindow] {
            // Calling an empty std::function throws, so without a callback the close items do
            // nothing.
            if (closeKeyWindow)
                closeKeyWindow();
        };
        // The actions look at the focused window again when they run.
        auto closeTab = [library, closeWindow] {
            // The title was fixed when the menu was built, but the tab may have gone since; then
            // the window closes instead.
            if (library && library->focusedSessionID())
                library->closeSession(*library->focusedSessionID());
            else
                closeWindow();
        };
        std::vector<MenuItem> fileItems{
            item("window.close", tab ? "Close Tab" : "Close", "⌘W", true,
                 tab ? std::function<void()>(closeTab) : std::function<void()>(closeWindow)),
            item("window.closeWindow", "Close Window", "⇧⌘W", true, closeWindow),
        };

        std::vector<MenuItem> windowItems{
            item("window.showLibrary", "Show Library", "⌥⌘L", hasLibrary,
                 [library] {
                     if (library)
                         library->showLibrary();
                 }),
            item("window.nextTab", "Select Next Design Tab", "⌥⌘→", hasLibrary && !windowSession,
                 [library] {
                     if (library)
                         library->selectAdjacentTab(+1);
                 }),
            item("window.previousTab", "Select Previous Design Tab", "⌥⌘←", hasLibrary && !windowSession,
                 [library] {
                     if (library)
                         library->selectAdjacentTab(-1);
                 }),
            MenuSeparator{},
        };
        if (windowSession)
            windowItems.push_back(item("window.moveToWorkspace", "Move Design to Workspace", "", true,
                                       [library, id = *windowSession] {
                                           // This id is the one captured at build time, whereas
                                           // the move to a new window asks the library for its
                                           // focused session when it runs.
                                           if (library)
                                               library->moveSessionToWorkspace(id);
                                       }));
        else
            windowItems.push_back(item("window.moveToWindow", "Move Design to New Window", "", tab.has_value(),
                                       [library] {
                                           if (!library)
                                               return;
                                           if (const auto id = library->focusedSessionID())
                                               library->moveSessionToWindow(*id);
                                       }));
        return std::vector<MenuContribution>{
            // The shell's own Close Window item gives way to these.
            MenuContribution::replacing(MenuPlace::closeItem, {}),
            MenuContribution::before(MenuPlace::saveItem, std::move(fileItems)),
            MenuContribution::before(MenuPlace::windowArrangement, std::move(windowItems)),
        };
    };
}

} // namespace qm
