#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace qm {

// One menu item as a pure value: what the menu shows is computed by a model function from the
// focused window's models, so titles, shortcuts and enabled states are tested as tables
// without a display. The views turn a CommandMenu into QMenus/QActions (Kit/Views/MenuBuilder).
struct MenuCommand {
    std::string id;       // stable identifier, also the QAction's object name ("editor.undo")
    std::string title;    // as shown ("Undo Move")
    std::string shortcut; // portable key text for QKeySequence ("Ctrl+Z"), empty for none
    bool enabled = true;
    // Checkable items carry their state; plain items have none.
    enum class Check { none, off, on };
    Check check = Check::none;
    std::function<void()> action; // not compared
    std::string helpText;         // the tooltip, empty for none

    bool operator==(const MenuCommand& other) const
    {
        return id == other.id && title == other.title && shortcut == other.shortcut && enabled == other.enabled &&
               check == other.check && helpText == other.helpText;
    }
};

struct MenuSeparator {
    bool operator==(const MenuSeparator&) const = default;
};

struct CommandMenu;

// A submenu inside a menu.
struct MenuSubmenu {
    std::string id;
    std::string title;
    std::vector<std::variant<MenuCommand, MenuSeparator, MenuSubmenu>> items;
    bool enabled = true;
    bool operator==(const MenuSubmenu&) const = default;
};

using MenuItem = std::variant<MenuCommand, MenuSeparator, MenuSubmenu>;

// A top-level menu ("File", "Edit", ...), or the items that a command group adds to one.
struct CommandMenu {
    std::string title;
    std::vector<MenuItem> items;
    bool operator==(const CommandMenu&) const = default;
};

// The first command with this id in a menu (searching submenus), or nullptr.
const MenuCommand* findCommand(const CommandMenu& menu, const std::string& id);
const MenuCommand* findCommand(const std::vector<CommandMenu>& menus, const std::string& id);

} // namespace qm
