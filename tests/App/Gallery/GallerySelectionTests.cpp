/*
 * Checks how GallerySelection changes on clicks, moves and list changes, with no widget involved.
 * A selection is a set of design IDs plus an optional anchor, where a range starts, and an
 * optional cursor, where the last step landed. Each table row copies a starting selection, applies
 * one call and compares the whole result, so a change to the anchor or cursor that should not
 * happen fails too. The calls get the ordered ID list every time, because ranges and moves follow
 * list positions, not ID values. The later tests chain several calls to show what one leaves for
 * the next.
 */
#include <gtest/gtest.h>

#include "App/Gallery/GallerySelection.h"

namespace qm {
namespace {

using Direction = GallerySelection::Direction;

GallerySelection sel(std::set<DesignID> selected, std::optional<DesignID> anchor, std::optional<DesignID> cursor)
{
    return GallerySelection{std::move(selected), anchor, cursor};
}

// The IDs differ from the positions: 10 is at index 0 and 19 at index 9. Code that mixes up the
// two therefore gives a wrong number.
const std::vector<DesignID> ten = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

TEST(GallerySelectionClick, Table)
{
    struct Case {
        const char* name;
        GallerySelection before;
        DesignID clicked;
        bool toggle, extend;
        GallerySelection after;
    };
    // A toggle makes the clicked design anchor and cursor even when it removes it from the set. A
    // range click keeps the anchor and replaces the set, and with both modifiers it adds instead:
    // {18} with anchor 12 and a click on 14 gives 12 to 14 plus 18. Without an anchor in the list,
    // a range click falls back to a plain click.
    const std::vector<Case> cases = {
        {"plain click selects alone", sel({11, 12}, 11, 12), 14, false, false, sel({14}, 14, 14)},
        {"ctrl adds", sel({11}, 11, 11), 14, true, false, sel({11, 14}, 14, 14)},
        {"ctrl removes, still anchor and cursor", sel({11, 14}, 11, 11), 14, true, false, sel({11}, 14, 14)},
        {"ctrl on only selected empties", sel({12}, 12, 12), 12, true, false, sel({}, 12, 12)},
        {"shift selects range, anchor kept", sel({12}, 12, 12), 15, false, true, sel({12, 13, 14, 15}, 12, 15)},
        {"shift backwards", sel({15}, 15, 15), 13, false, true, sel({13, 14, 15}, 15, 13)},
        {"shift replaces set", sel({18, 19}, 12, 19), 13, false, true, sel({12, 13}, 12, 13)},
        {"shift on anchor selects anchor", sel({12, 13}, 12, 13), 12, false, true, sel({12}, 12, 12)},
        {"shift without anchor is plain", sel({}, std::nullopt, std::nullopt), 13, false, true, sel({13}, 13, 13)},
        {"shift with anchor gone is plain", sel({99}, 99, 99), 13, false, true, sel({13}, 13, 13)},
        {"shift on unlisted design is single", sel({12}, 12, 12), 77, false, true, sel({77}, 77, 77)},
        {"ctrl-shift adds range", sel({18}, 12, 18), 14, true, true, sel({12, 13, 14, 18}, 12, 14)},
        {"after escape shift uses kept anchor", sel({}, 13, std::nullopt), 16, false, true, sel({13, 14, 15, 16}, 13, 16)},
    };
    for (const auto& c : cases) {
        // click changes the selection in place, so each case works on a copy.
        GallerySelection s = c.before;
        s.click(c.clicked, c.toggle, c.extend, ten);
        EXPECT_EQ(s, c.after) << c.name;
    }
}

TEST(GallerySelectionMove, Table)
{
    const std::vector<DesignID> five = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        std::vector<DesignID> ordered;
        GallerySelection before;
        Direction direction;
        bool extend;
        int columns;
        std::optional<DesignID> landed;
        GallerySelection after;
    };
    // Arrow moves are index steps cut off at the ends of the list. In rows of 3, down from ID 2
    // goes from index 1 to 4, which is ID 5, and up from ID 2 would be index -2 and lands on index
    // 0, so the column is not kept. A cursor that is absent or not in the list has no position:
    // arrows then land on the first design and End on the last. Column counts below 1 count as 1.
    const std::vector<Case> cases = {
        {"empty list changes nothing", {}, sel({3}, 3, 3), Direction::down, false, 3, std::nullopt, sel({3}, 3, 3)},
        {"no cursor: right lands first", five, sel({}, std::nullopt, std::nullopt), Direction::right, false, 3, 1, sel({1}, 1, 1)},
        {"no cursor: up lands first", five, sel({}, 4, std::nullopt), Direction::up, false, 3, 1, sel({1}, 1, 1)},
        {"no cursor: end lands last", five, sel({}, std::nullopt, std::nullopt), Direction::end, false, 3, 5, sel({5}, 5, 5)},
        {"unlisted cursor has no position", five, sel({9}, 9, 9), Direction::left, false, 3, 1, sel({1}, 1, 1)},
        {"no cursor with shift and anchor selects range", five, sel({}, 3, std::nullopt), Direction::down, true, 3, 1, sel({1, 2, 3}, 3, 1)},
        {"down from index 1 in rows of 3", five, sel({2}, 2, 2), Direction::down, false, 3, 5, sel({5}, 5, 5)},
        {"down from last stays", five, sel({5}, 5, 5), Direction::down, false, 3, 5, sel({5}, 5, 5)},
        {"up from index 4", five, sel({5}, 5, 5), Direction::up, false, 3, 2, sel({2}, 2, 2)},
        {"up from first row lands first", five, sel({2}, 2, 2), Direction::up, false, 3, 1, sel({1}, 1, 1)},
        {"left at start stays", five, sel({1}, 1, 1), Direction::left, false, 3, 1, sel({1}, 1, 1)},
        {"right at end stays", five, sel({5}, 5, 5), Direction::right, false, 3, 5, sel({5}, 5, 5)},
        {"home", five, sel({4}, 4, 4), Direction::home, false, 3, 1, sel({1}, 1, 1)},
        {"zero columns moves by one", five, sel({2}, 2, 2), Direction::down, false, 0, 3, sel({3}, 3, 3)},
        {"negative columns moves by one", five, sel({3}, 3, 3), Direction::up, false, -4, 2, sel({2}, 2, 2)},
        {"one column", five, sel({3}, 3, 3), Direction::down, false, 1, 4, sel({4}, 4, 4)},
        {"shift end from anchor", ten, sel({12}, 12, 12), Direction::end, true, 4, 19, sel({12, 13, 14, 15, 16, 17, 18, 19}, 12, 19)},
        {"shift down on the last row", ten, sel({17}, 13, 17), Direction::down, true, 4, 19, sel({13, 14, 15, 16, 17, 18, 19}, 13, 19)},
        {"shift with anchor gone is single", five, sel({2}, 99, 2), Direction::right, true, 3, 3, sel({3}, 3, 3)},
    };
    for (const auto& c : cases) {
        GallerySelection s = c.before;
        // move returns the ID it landed on, or nothing for an empty list. It has already changed s
        // when the next line compares it.
        EXPECT_EQ(s.move(c.direction, c.extend, c.columns, c.ordered), c.landed) << c.name;
        EXPECT_EQ(s, c.after) << c.name;
    }
}

TEST(GallerySelectionMove, PageKeysMoveAScreenOfRows)
{
    // ten: 10..19 in rows of 4 (10 11 12 13 / 14 15 16 17 / 18 19); two rows to a page.
    struct Case {
        const char* name;
        GallerySelection before;
        Direction direction;
        bool extend;
        int pageRows;
        DesignID landed;
    };
    // A page step changes the row and tries to keep the column. From 19 (row 2, column 1), going
    // up five rows stops at row 0 and lands on 11, not on 10. Going down two rows from 13 (row 0,
    // column 3) reaches the last row, which has only two cells, so it lands on 19.
    const std::vector<Case> cases = {
        {"page down from the first row", sel({11}, 11, 11), Direction::pageDown, false, 2, 19},
        {"page down one row a page", sel({11}, 11, 11), Direction::pageDown, false, 1, 15},
        {"page down past the end keeps the column in the last row", sel({13}, 13, 13), Direction::pageDown, false, 1, 17},
        {"page down into a short last row lands last", sel({13}, 13, 13), Direction::pageDown, false, 2, 19},
        {"page down on the last row lands last", sel({18}, 18, 18), Direction::pageDown, false, 2, 19},
        {"page up keeps the column", sel({18}, 18, 18), Direction::pageUp, false, 1, 14},
        {"page up past the start keeps the column in the first row", sel({19}, 19, 19), Direction::pageUp, false, 5, 11},
        {"zero page rows counts as one", sel({12}, 12, 12), Direction::pageDown, false, 0, 16},
    };
    for (const auto& c : cases) {
        GallerySelection s = c.before;
        // Four columns and the page size are passed in; the other tests leave out the page size.
        EXPECT_EQ(s.move(c.direction, c.extend, 4, ten, c.pageRows), c.landed) << c.name;
        // A plain move selects the landed design alone and makes it both anchor and cursor, so one
        // ID describes the whole result.
        EXPECT_EQ(s, sel({c.landed}, c.landed, c.landed)) << c.name;
    }
    // With Shift the anchor stays: one row down from index 1 is index 5, and the range runs from
    // 11 to 15.
    GallerySelection extended = sel({11}, 11, 11);
    extended.move(Direction::pageDown, true, 4, ten, 1);
    EXPECT_EQ(extended, sel({11, 12, 13, 14, 15}, 11, 15));
}

TEST(GallerySelectionMove, ShiftEndThenPlainLeftMakesNewAnchor)
{
    GallerySelection s = sel({12}, 12, 12);
    s.move(Direction::end, true, 3, ten);
    EXPECT_EQ(s, sel({12, 13, 14, 15, 16, 17, 18, 19}, 12, 19));
    // The step starts at the cursor 19, not at the anchor 12, and then replaces the range with a
    // new selection at 18.
    s.move(Direction::left, false, 3, ten);
    EXPECT_EQ(s, sel({18}, 18, 18));
}

TEST(GallerySelectionCallers, SelectAllClearAndPrune)
{
    GallerySelection s = sel({}, std::nullopt, std::nullopt);
    // Selecting all sets neither anchor nor cursor, so the step below has no position to start
    // from and no range to extend.
    s.selectAll(ten);
    EXPECT_EQ(s, sel(std::set<DesignID>(ten.begin(), ten.end()), std::nullopt, std::nullopt));
    // With no anchor a following Shift+Right lands on the first design alone.
    s.move(Direction::right, true, 3, ten);
    EXPECT_EQ(s, sel({10}, 10, 10));

    s = sel({11, 12}, 11, 12);
    s.clear();
    // Clearing drops the cursor but keeps the anchor, from which a later Shift+click can still
    // select a range.
    EXPECT_EQ(s, sel({}, 11, std::nullopt));

    // A query change under a selection: what left the list goes, anchor and cursor included.
    EXPECT_EQ(sel({11, 12, 30}, 30, 12).pruned({12, 13}), sel({12}, std::nullopt, 12));
    // Pruning against an empty list leaves nothing, neither anchor nor cursor.
    EXPECT_EQ(sel({11}, 11, 11).pruned({}), sel({}, std::nullopt, std::nullopt));
}

TEST(GallerySelectionEquality, SetOrderDoesNotMatter)
{
    GallerySelection a, b;
    a.selected.insert(3);
    a.selected.insert(1);
    b.selected.insert(1);
    b.selected.insert(3);
    EXPECT_EQ(a, b);
    // The anchor counts in the comparison. Two selections with the same designs but different
    // anchors are unequal, because a later Shift step would treat them differently.
    b.anchor = 1;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace qm
