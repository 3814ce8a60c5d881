/*
 * Finds a menu command by id with a depth-first walk through nested submenus, returning a pointer
 * into the caller's menus that is valid only while they stay alive and unchanged.
 */
#include "App/Kit/CommandTable.h"

namespace qm {
namespace {

const MenuCommand* findIn(const std::vector<MenuItem>& items, const std::string& id)
{
    for (const auto& item : items) {
        if (const auto* command = std::get_if<MenuCommand>(&item)) {
            if (command->id == id)
                return command;
        } else if (const auto* submenu = std::get_if<MenuSubmenu>(&item)) {
            // The submenu's own id is not compared, so only commands are found.
            if (const auto* found = findIn(submenu->items, id))
                return found;
        }
    }
    return nullptr;
}

} // namespace

const MenuCommand* findCommand(const CommandMenu& menu, const std::string& id)
{
    return findIn(menu.items, id);
}

const MenuCommand* findCommand(const std::vector<CommandMenu>& menus, const std::string& id)
{
    for (const auto& menu : menus)
        if (const auto* found = findCommand(menu, id))
            return found;
    return nullptr;
}

} // namespace qm
