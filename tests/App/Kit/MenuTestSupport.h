/*
 * Helpers that let menu tests pick a menu by its title and compare its item titles as plain
 * strings.
 */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "App/Kit/CommandTable.h"

namespace qm::test {

// The titles of a menu's items, "-" for a separator or submenu.
inline std::vector<std::string> titles(const CommandMenu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.items)
        if (const auto* c = std::get_if<MenuCommand>(&item))
            out.push_back(c->title);
        else
            out.push_back("-");
    return out;
}

// Returns a reference into the given vector, so that vector must outlive the result; an unknown
// title throws, which fails the test.
inline const CommandMenu& menuNamed(const std::vector<CommandMenu>& menus, const std::string& title)
{
    for (const auto& menu : menus)
        if (menu.title == title)
            return menu;
    throw std::logic_error("no menu " + title);
}

} // namespace qm::test
