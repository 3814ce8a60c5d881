#pragma once

#include <functional>
#include <string>
#include <vector>

#include "App/Kit/CommandTable.h"
#include "App/Kit/FocusScope.h"

namespace qm {

// The standard menus of every window, each a list of named groups of items, and the command
// groups that add to them. A command group is a pure function of the focused values that
// says where its items go: in place of a standard group, just before or after one, or in a
// menu of its own. The menu bar is composed anew from the groups whenever it is shown or a
// model it reads changes, so titles and enabled states are always those of the focused models.

// The standard groups that command groups address.
namespace MenuPlace {
inline constexpr const char* newItem = "file.new";          // File: new and open items
inline constexpr const char* saveItem = "file.save";        // File: save items
inline constexpr const char* printItem = "file.print";      // File: print items
inline constexpr const char* closeItem = "file.close";      // File: close window
inline constexpr const char* quitItem = "file.quit";        // File: quit (Linux keeps Quit in File)
inline constexpr const char* undoRedo = "edit.undoRedo";    // Edit: undo and redo
inline constexpr const char* pasteboard = "edit.pasteboard"; // Edit: cut, copy, paste, select all
inline constexpr const char* settings = "edit.settings";    // Edit: the settings window
inline constexpr const char* toolbar = "view.toolbar";      // View: toolbar and sidebar items
inline constexpr const char* windowArrangement = "window.arrangement"; // Window: minimise, zoom
inline constexpr const char* windowList = "window.list";    // Window: one item per window
inline constexpr const char* help = "help.help";            // Help: the help reference
inline constexpr const char* appInfo = "help.appInfo";      // Help: About (Linux keeps About in Help)
} // namespace MenuPlace

struct MenuGroup {
    std::string place; // a MenuPlace name
    std::vector<MenuItem> items;
    bool operator==(const MenuGroup&) const = default;
};

struct StandardMenu {
    std::string title;
    std::vector<MenuGroup> groups;
    bool operator==(const StandardMenu&) const = default;
};

// File, Edit, View, Window and Help with every standard group, all empty; the shell fills in
// the items the application provides itself (Close Window, Quit, About, ...).
std::vector<StandardMenu> standardMenus();

struct MenuContribution {
    enum class Position { replacing, before, after, ownMenu };
    Position position = Position::after;
    // The standard group addressed (replacing, before, after).
    std::string place;
    // The title of the menu of its own (ownMenu): "Digitize", "Playback".
    std::string menuTitle;
    std::vector<MenuItem> items;
    bool operator==(const MenuContribution&) const = default;

    static MenuContribution replacing(std::string place, std::vector<MenuItem> items);
    static MenuContribution before(std::string place, std::vector<MenuItem> items);
    static MenuContribution after(std::string place, std::vector<MenuItem> items);
    static MenuContribution ownMenu(std::string title, std::vector<MenuItem> items);
};

// A command group: built with the focused values only.
using CommandGroup = std::function<std::vector<MenuContribution>(const FocusedValues&)>;

// The menu bar: the standard menus with the contributions applied in order. Several
// contributions to one place apply in order (a later replacement replaces the earlier items
// too; items before a group stack in order, as do items after it). Menus of their own stand
// between View and Window, in order of first appearance; two contributions with one title
// share the menu. Groups are separated by separators; empty groups and menus disappear.
std::vector<CommandMenu> composeMenuBar(std::vector<StandardMenu> menus,
                                        const std::vector<MenuContribution>& contributions);

// Every group's contributions for `focused`, in the groups' order, then composed.
std::vector<CommandMenu> composeMenuBar(std::vector<StandardMenu> menus, const std::vector<CommandGroup>& groups,
                                        const FocusedValues& focused);

} // namespace qm
