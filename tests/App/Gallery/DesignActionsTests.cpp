/*
 * Checks the rating and colour label menus of a gallery design, both as a context menu and in the
 * menu bar. A test sets the selection in a fake library, builds a menu for the clicked record,
 * runs a command's action and, after draining events, compares the fake's log of calls such as
 * "rating 5 1,2,3". The shared rule is which designs a choice reaches: the listed part of the
 * selection if the clicked design belongs to it, otherwise the clicked design alone.
 */
#include <gtest/gtest.h>

#include "App/Gallery/DesignActions.h"
#include "App/Kit/MenuComposition.h"
#include "App/Kit/Shortcuts.h"
#include "GalleryTestSupport.h"

namespace qm {
namespace {

struct ActionsFixture : testing::Test {
    test::FakeGalleryLibrary library;
    // Lists designs 1 to 4 as A.pes to D.pes, so the record of an ID sits at index ID - 1; i = 3
    // gives 'A' + 2, "C.pes".
    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i)
            library.records.push_back(test::design(i, std::string(1, char('A' + i - 1)) + ".pes"));
    }
    // Takes positions, not titles: submenu 0 is Rating and 1 is Color Label, and separators count
    // as entries. std::get throws if the entry is not a command. The reference points into the
    // passed vector, so with a temporary the action must run in the same expression.
    const MenuCommand& entry(const std::vector<MenuItem>& items, int submenu, int index)
    {
        return std::get<MenuCommand>(std::get<MenuSubmenu>(items[static_cast<std::size_t>(submenu)])
                                         .items[static_cast<std::size_t>(index)]);
    }
};

TEST_F(ActionsFixture, SelectedTargetActsOnWholeSelection)
{
    // Design 2, at index 1, is part of the selection, so one call covers all three IDs and the
    // title becomes a count.
    library.current = GallerySelection{{1, 2, 3}, 1, 3};
    DesignActions menu(&library, library.records[1]);
    EXPECT_EQ(menu.title(), "3 designs");
    entry(menu.items(), 0, 0).action(); // five stars
    test::drainEvents();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"rating 5 1,2,3"}));
    EXPECT_EQ(library.current, (GallerySelection{{1, 2, 3}, 1, 3}));
}

TEST_F(ActionsFixture, UnselectedTargetActsAlone)
{
    // Design 4 lies outside the selection: the title is its file name, and the selection must come
    // through unchanged.
    library.current = GallerySelection{{1, 2, 3}, 1, 3};
    DesignActions menu(&library, library.records[3]);
    EXPECT_EQ(menu.title(), "D.pes");
    EXPECT_EQ(menu.targetIDs(), (std::vector<DesignID>{4}));
    entry(menu.items(), 1, 4).action(); // Blue
    test::drainEvents();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"label blue 4"}));
    EXPECT_EQ(library.current, (GallerySelection{{1, 2, 3}, 1, 3}));
}

// The selection still holds designs of an earlier query (the list changed before the
// library pruned it): the menu acts only on designs listed now.
TEST_F(ActionsFixture, StaleSelectionNeverReachesTheStore)
{
    // Of 2, 70 and 71 only 2 is listed, so the title falls back from a count to the file name.
    // Rating entry 6 is None, after five star rows and the separator at 5.
    library.current = GallerySelection{{2, 70, 71}, 70, 71};
    DesignActions onSelected(&library, library.records[1]);
    EXPECT_EQ(onSelected.targetIDs(), (std::vector<DesignID>{2}));
    EXPECT_EQ(onSelected.title(), "B.pes");
    entry(onSelected.items(), 0, 6).action(); // None
    test::drainEvents();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"clearRating 2"}));

    library.current = GallerySelection{{70}, 70, 70};
    DesignActions onOther(&library, library.records[0]);
    EXPECT_EQ(onOther.targetIDs(), (std::vector<DesignID>{1}));
}

TEST_F(ActionsFixture, TargetsAreComputedWhenTheChoiceRuns)
{
    library.current = GallerySelection{{1, 2}, 1, 2};
    DesignActions menu(&library, library.records[0]);
    auto items = menu.items();
    // The items were built while 1 and 2 were selected. The expected "1,2,3" holds only if the
    // action works out its targets when it runs rather than keeping those from build time.
    library.current = GallerySelection{{1, 2, 3}, 1, 3};
    entry(items, 1, 8).action(); // Color Label › None
    test::drainEvents();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"clearLabel 1,2,3"}));
}

TEST_F(ActionsFixture, StructureAndDisabledWhenNothingToActOn)
{
    DesignActions menu(&library, std::nullopt);
    EXPECT_EQ(menu.title(), "0 designs");
    EXPECT_FALSE(menu.isEnabled());
    auto items = menu.items();
    // Stops the test here if the count is off, since the indexing below would read past the end.
    // The title lists also fix the positions that entry() relies on in the other tests.
    ASSERT_EQ(items.size(), 2u);
    const auto& rating = std::get<MenuSubmenu>(items[0]);
    const auto& label = std::get<MenuSubmenu>(items[1]);
    EXPECT_EQ(rating.title, "Rating");
    EXPECT_FALSE(rating.enabled);
    std::vector<std::string> titles;
    for (const auto& item : rating.items)
        titles.push_back(std::holds_alternative<MenuCommand>(item) ? std::get<MenuCommand>(item).title : "-");
    EXPECT_EQ(titles, (std::vector<std::string>{"★★★★★", "★★★★", "★★★", "★★", "★", "-", "None"}));
    titles.clear();
    for (const auto& item : label.items)
        titles.push_back(std::holds_alternative<MenuCommand>(item) ? std::get<MenuCommand>(item).title : "-");
    EXPECT_EQ(titles, (std::vector<std::string>{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray", "-", "None"}));
}

TEST_F(ActionsFixture, DesignMenu)
{
    // With no focused library the Design menu is still contributed, holding a single disabled
    // entry.
    FocusedValues none;
    auto empty = DesignCommands::contributions(none);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].menuTitle, "Design");
    ASSERT_EQ(empty[0].items.size(), 1u);
    EXPECT_EQ(std::get<MenuCommand>(empty[0].items[0]).title, "No library");
    EXPECT_FALSE(std::get<MenuCommand>(empty[0].items[0]).enabled);

    FocusedValues focused;
    focused.library = &library;
    library.current = GallerySelection{{2}, 2, 2};
    // Design 2 already has 3 stars, so choosing 3 again shows that the menu sets the rating: the
    // log must read "rating 3 2", not a clear. The star row of the info panel differs, as pressing
    // the current rating there clears it.
    library.records[1].rating = 3;
    auto menus = composeMenuBar(standardMenus(), {DesignCommands::contributions(focused)});
    // The found commands are pointers into menus, which must stay alive and unchanged while they
    // are used.
    const MenuCommand* three = findCommand(menus, "design.rating.3");
    ASSERT_NE(three, nullptr);
    // The rating keys are those of the one shortcut table (⌃3 is Alt+3 on Linux).
    EXPECT_EQ(three->shortcut, linuxShortcut("⌃3"));
    EXPECT_EQ(three->shortcut, "Alt+3");
    three->action(); // sets, never toggles
    findCommand(menus, "design.rating.none")->action();
    findCommand(menus, "design.colorLabel.blue")->action();
    EXPECT_EQ(findCommand(menus, "design.rating.none")->shortcut, "Alt+0");
    const MenuCommand* all = findCommand(menus, "design.selectAll");
    EXPECT_EQ(all->title, "Select All Designs");
    EXPECT_EQ(all->shortcut, "Ctrl+Shift+A");
    all->action();
    test::drainEvents();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"rating 3 2", "clearRating 2", "label blue 2"}));
    // Select All goes straight to the selection and leaves no entry in the call log. The last two
    // selection values stay 2 while the set grows to all four designs.
    EXPECT_EQ(library.current, (GallerySelection{{1, 2, 3, 4}, 2, 2}));

    // With nothing listed, selecting all must replace the old set with an empty one instead of
    // leaving IDs that no longer exist.
    library.records.clear();
    DesignCommands::selectAllDesigns(library);
    EXPECT_TRUE(library.current.selected.empty());
}

} // namespace
} // namespace qm
