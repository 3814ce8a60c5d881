/*
 * Builds a menu bar from standard menus and contributions in two passes. The first sorts every
 * contribution either into the parts of the group whose place it names or into a list of separate
 * menus keyed by title. The second flattens each menu's parts into one item list with separators
 * and puts the separate menus in position. The overload taking command groups only gathers their
 * contributions and passes them on.
 */
#include "App/Kit/MenuComposition.h"

#include <algorithm>

namespace qm {
namespace {

// The three runs stay apart until the end, so a replacement swaps only items and keeps what was
// added before or after the group, whichever contribution came first.
struct GroupParts {
    std::vector<MenuItem> before;
    std::vector<MenuItem> items;
    std::vector<MenuItem> after;
};

void append(std::vector<MenuItem>& to, const std::vector<MenuItem>& items)
{
    to.insert(to.end(), items.begin(), items.end());
}

// Joins non-empty runs of items with one separator between them.
std::vector<MenuItem> joined(const std::vector<std::vector<MenuItem>>& runs)
{
    std::vector<MenuItem> out;
    for (const auto& run : runs) {
        if (run.empty())
            continue;
        if (!out.empty())
            out.emplace_back(MenuSeparator{});
        append(out, run);
    }
    return out;
}

} // namespace

std::vector<StandardMenu> standardMenus()
{
    using namespace MenuPlace;
    return {
        {"File", {{newItem, {}}, {saveItem, {}}, {printItem, {}}, {closeItem, {}}, {quitItem, {}}}},
        {"Edit", {{undoRedo, {}}, {pasteboard, {}}, {settings, {}}}},
        {"View", {{toolbar, {}}}},
        {"Window", {{windowArrangement, {}}, {windowList, {}}}},
        {"Help", {{help, {}}, {appInfo, {}}}},
    };
}

MenuContribution MenuContribution::replacing(std::string place, std::vector<MenuItem> items)
{
    // The empty third field is menuTitle, which composeMenuBar reads only for ownMenu.
    return {Position::replacing, std::move(place), {}, std::move(items)};
}

MenuContribution MenuContribution::before(std::string place, std::vector<MenuItem> items)
{
    return {Position::before, std::move(place), {}, std::move(items)};
}

MenuContribution MenuContribution::after(std::string place, std::vector<MenuItem> items)
{
    return {Position::after, std::move(place), {}, std::move(items)};
}

MenuContribution MenuContribution::ownMenu(std::string title, std::vector<MenuItem> items)
{
    return {Position::ownMenu, {}, std::move(title), std::move(items)};
}

std::vector<CommandMenu> composeMenuBar(std::vector<StandardMenu> menus,
                                        const std::vector<MenuContribution>& contributions)
{
    // Each group's own items, then what the contributions do to it.
    std::vector<std::vector<GroupParts>> parts(menus.size());
    for (std::size_t m = 0; m < menus.size(); ++m)
        for (const auto& group : menus[m].groups)
            parts[m].push_back(GroupParts{{}, group.items, {}});

    std::vector<CommandMenu> own;
    for (const auto& contribution : contributions) {
        if (contribution.position == MenuContribution::Position::ownMenu) {
            auto found = std::find_if(own.begin(), own.end(),
                                      [&](const CommandMenu& menu) { return menu.title == contribution.menuTitle; });
            if (found == own.end())
                own.push_back(CommandMenu{contribution.menuTitle, contribution.items});
            else
                append(found->items, contribution.items);
            continue;
        }
        // The search goes on after a match, so a place that occurs twice gets the contribution in
        // both groups, and a place that no menu has adds nothing.
        for (std::size_t m = 0; m < menus.size(); ++m)
            for (std::size_t g = 0; g < menus[m].groups.size(); ++g) {
                if (menus[m].groups[g].place != contribution.place)
                    continue;
                auto& group = parts[m][g];
                switch (contribution.position) {
                // An empty item list is a valid replacement: it removes the group's own items.
                case MenuContribution::Position::replacing: group.items = contribution.items; break;
                case MenuContribution::Position::before: append(group.before, contribution.items); break;
                case MenuContribution::Position::after: append(group.after, contribution.items); break;
                case MenuContribution::Position::ownMenu: break;
                }
            }
    }

    std::vector<CommandMenu> bar;
    auto addStandard = [&](std::size_t m) {
        std::vector<std::vector<MenuItem>> runs;
        for (const auto& group : parts[m]) {
            // Each part is a run of its own, so separators also stand inside a group: before {A},
            // items {B, C} and no after give A, separator, B, C.
            runs.push_back(group.before);
            runs.push_back(group.items);
            runs.push_back(group.after);
        }
        auto items = joined(runs);
        if (!items.empty())
            bar.push_back(CommandMenu{menus[m].title, std::move(items)});
    };
    bool ownPlaced = false;
    for (std::size_t m = 0; m < menus.size(); ++m) {
        // The separate menus are placed before Window's own items are looked at, so they keep this
        // position even when Window turns out empty and disappears.
        if (menus[m].title == "Window" && !ownPlaced) {
            for (auto& menu : own)
                if (!menu.items.empty())
                    bar.push_back(menu);
            ownPlaced = true;
        }
        addStandard(m);
    }
    if (!ownPlaced) {
        // No Window menu: the menus of their own go before Help, else last.
        auto help = std::find_if(bar.begin(), bar.end(), [](const CommandMenu& menu) { return menu.title == "Help"; });
        // insert invalidates the old iterator, so the position is taken from its result and moved
        // past the new menu. With X and Y this gives X, Y, Help; inserting at the same spot would
        // reverse them. Without Help the position is the end of the bar.
        for (auto& menu : own)
            if (!menu.items.empty())
                help = std::next(bar.insert(help, menu));
    }
    return bar;
}

std::vector<CommandMenu> composeMenuBar(std::vector<StandardMenu> menus, const std::vector<CommandGroup>& groups,
                                        const FocusedValues& focused)
{
    std::vector<MenuContribution> contributions;
    for (const auto& group : groups) {
        // Each group is called once, and the order of the calls is the order in which the
        // contributions apply.
        auto added = group(focused);
        contributions.insert(contributions.end(), added.begin(), added.end());
    }
    return composeMenuBar(std::move(menus), contributions);
}

} // namespace qm
