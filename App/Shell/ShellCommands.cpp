#include "App/Shell/ShellCommands.h"

#include "App/Canvas/CanvasZoomCommands.h"
#include "App/Gallery/DesignActions.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Library/LibraryCommands.h"
#include "App/Playback/PlaybackCommands.h"
#include "App/Sessions/DocumentWindowCommands.h"
#include "App/Shell/UpdaterController.h"

namespace qm {

namespace {

MenuCommand command(std::string id, std::string title, std::string shortcut, std::function<void()> action,
                    bool enabled = true)
{
    MenuCommand item;
    item.id = std::move(id);
    item.title = std::move(title);
    item.shortcut = std::move(shortcut);
    item.enabled = enabled && static_cast<bool>(action);
    item.action = std::move(action);
    return item;
}

void setGroup(std::vector<StandardMenu>& menus, const std::string& place, std::vector<MenuItem> items)
{
    for (auto& menu : menus)
        for (auto& group : menu.groups)
            if (group.place == place)
                group.items = std::move(items);
}

} // namespace

std::vector<StandardMenu> shellStandardMenus(const ShellActions& actions)
{
    auto menus = standardMenus();
    setGroup(menus, MenuPlace::closeItem, {command("file.closeWindow", "Close Window", "Ctrl+W", actions.closeWindow)});
    setGroup(menus, MenuPlace::quitItem, {command("file.quit", "Quit", "Ctrl+Q", actions.quit)});
    setGroup(menus, MenuPlace::settings, {command("edit.settings", "Settings…", "Ctrl+,", actions.showSettings)});
    setGroup(menus, MenuPlace::windowList, {command("window.workspace", "Quillmarsh", "", actions.showWorkspace)});
    setGroup(menus, MenuPlace::appInfo, {command("help.about", "About Quillmarsh", "", actions.about)});
    return menus;
}

MenuCommand checkForUpdatesCommand(UpdaterController* updater)
{
    std::function<void()> check;
    if (updater)
        check = [updater] { updater->checkForUpdates(); };
    return command("app.checkForUpdates", "Check for Updates…", "", check,
                   updater != nullptr && updater->canCheckForUpdates());
}

std::vector<CommandGroup> shellCommandGroups(const ShellActions& actions)
{
    std::vector<CommandGroup> groups;
    // 1. Learning: the help reference replaces the help group once the help window exists.
    groups.push_back([](const FocusedValues&) { return std::vector<MenuContribution>{}; });
    // 2. Library: new designs, opening files, the library's folders and duplicates.
    groups.push_back(libraryCommands);
    // 3. Design: the Design menu of the gallery's selection.
    groups.push_back(DesignCommands::contributions);
    // 4. Editor: its File and Edit items and the Digitize, Arrange and Sequence menus.
    groups.push_back([actions](const FocusedValues& focused) {
        EditorSaveAction save;
        if (actions.save)
            save = [fn = actions.save](DesignEditorModel& editor, bool saveAs) { fn(&editor, saveAs); };
        return editorCommands(focused, save);
    });
    // 5. Canvas zoom: View › Zoom In, Zoom Out, Actual Size, Zoom to Fit and 3D Tilt.
    groups.push_back(canvasZoomCommands);
    // 6. Playback: the Playback menu of the focused canvas.
    groups.push_back(playbackCommands);
    // 7. Document windows: closing designs and moving them between tabs and windows.
    groups.push_back(documentWindowCommands(actions.closeWindow));
    // 8. The update check, directly after About.
    groups.push_back([updater = actions.updater](const FocusedValues&) {
        return std::vector<MenuContribution>{
            MenuContribution::after(MenuPlace::appInfo, {checkForUpdatesCommand(updater)})};
    });
    return groups;
}

} // namespace qm
