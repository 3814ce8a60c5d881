#pragma once

#include <functional>
#include <vector>

#include "App/Kit/MenuComposition.h"

namespace qm {

class DesignEditorModel;
class UpdaterController;

// What the application's menus do; each window's menu bar is composed from the standard
// menus and the command groups below for the models its window publishes.
struct ShellActions {
    std::function<void()> open;
    std::function<void()> closeWindow;
    std::function<void()> quit;
    std::function<void()> showSettings;
    std::function<void()> showWorkspace;
    std::function<void()> about;
    std::function<void(DesignEditorModel*)> save;
    UpdaterController* updater = nullptr;
};

// File › Close Window and Quit, Edit › Settings…, Window › Quillmarsh, Help › About Quillmarsh.
std::vector<StandardMenu> shellStandardMenus(const ShellActions& actions);

// The eight command groups in their fixed order: learning, library, design, editor, canvas
// zoom, playback, document windows, and the update check after the About item.
std::vector<CommandGroup> shellCommandGroups(const ShellActions& actions);

// The item that checks for updates ("Check for Updates…"), disabled while a check runs.
MenuCommand checkForUpdatesCommand(UpdaterController* updater);

} // namespace qm
