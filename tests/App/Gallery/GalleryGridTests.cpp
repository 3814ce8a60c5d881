/*
 * Checks the arithmetic and the decision tables behind the gallery without creating a widget. The
 * grid tests go from a width to a column count, on to cell rectangles, and back from a scroll
 * range or a point to cell indexes, so their expected values share one geometry: cells 176 wide,
 * gaps of 12 and a padding of 16. The key table passes a key press and a selection to
 * GalleryKeys::press and compares the outcome it returns. The last test derives the empty-state
 * title and buttons from a query.
 */
#include <gtest/gtest.h>

#include "App/Gallery/GalleryGrid.h"
#include "GalleryTestSupport.h"

namespace qm {
namespace {

TEST(GalleryGrid, ColumnFormula)
{
    // n columns need 32 of padding, n * 176 for the cells and (n - 1) * 12 for the gaps, which
    // makes 188 * n + 20. Two columns therefore start at 396 and three at 584, and the pairs sit
    // on both sides of such limits. Below 208 not even one column fits, yet the count stays at 1.
    const std::vector<std::pair<double, int>> cases = {
        {0, 1}, {100, 1}, {207, 1}, {208, 1}, {395, 1}, {396, 2}, {583, 2}, {584, 3}, {678, 3}, {772, 4}, {771, 3}, {1900, 10},
    };
    for (auto [width, columns] : cases)
        EXPECT_EQ(GalleryGrid::columns(width), columns) << width;
}

TEST(GalleryGrid, CellsAreCentredWithPaddingAndSpacing)
{
    // 678 wide: three columns of 176 with two gaps use 552 of the 646 inside the padding.
    const QRectF first = GalleryGrid::cellRect(0, 3, 678);
    // The 94 left over are split evenly, so the first column starts at 16 + 47 = 63 and the
    // second, one cell and one gap further on, at 251.
    EXPECT_DOUBLE_EQ(first.left(), 16 + (646 - 552) / 2.0);
    EXPECT_DOUBLE_EQ(first.top(), 16);
    EXPECT_DOUBLE_EQ(GalleryGrid::cellRect(1, 3, 678).left(), first.left() + 188);
    const QRectF fourth = GalleryGrid::cellRect(3, 3, 678);
    EXPECT_DOUBLE_EQ(fourth.left(), first.left());
    EXPECT_DOUBLE_EQ(fourth.top(), 16 + GalleryGrid::cellHeight + 12);
    // Narrower than one column: the column starts at the padding.
    EXPECT_DOUBLE_EQ(GalleryGrid::cellRect(0, 1, 150).left(), 16);
}

TEST(GalleryGrid, ContentHeightAndVisibleCells)
{
    const double row = GalleryGrid::cellHeight + 12;
    // With no designs the height is 0, without the 32 of padding. Seven designs in three columns
    // fill three rows, which have two gaps of 12 between them.
    EXPECT_EQ(GalleryGrid::contentHeight(0, 3), 0);
    EXPECT_DOUBLE_EQ(GalleryGrid::contentHeight(1, 3), 32 + GalleryGrid::cellHeight);
    EXPECT_DOUBLE_EQ(GalleryGrid::contentHeight(7, 3), 32 + 3 * GalleryGrid::cellHeight + 24);
    struct Case {
        double top, height;
        int count, columns;
        GalleryGrid::Range range;
    };
    // Ranges are half open, so {9, 10} is the single cell 9. In the two-row case the view ends at
    // cellHeight + 32 while the second row starts at cellHeight + 28, so a strip of 4 is enough to
    // include the whole row.
    const std::vector<Case> cases = {
        {0, 100, 0, 3, {0, 0}},          // no designs
        {0, 100, 10, 3, {0, 3}},         // the first row only
        {0, row + 20, 10, 3, {0, 6}},    // two rows
        {16 + row * 3, 50, 10, 3, {9, 10}}, // the short last row
        {16 + row * 5, 50, 10, 3, {0, 0}},  // past the end
        {0, 1e6, 5, 0, {0, 5}},          // 0 columns counts as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(GalleryGrid::cellsIn(c.top, c.height, c.count, c.columns), c.range) << c.top << " " << c.count;
}

TEST(GalleryGrid, CellAtPoint)
{
    const QRectF second = GalleryGrid::cellRect(1, 3, 678);
    EXPECT_EQ(GalleryGrid::cellAt(second.center().x(), second.center().y(), 5, 3, 678), 1);
    // The gap is 12 wide, so 6 past the right edge is its middle and belongs to neither neighbour.
    EXPECT_EQ(GalleryGrid::cellAt(second.right() + 6, second.center().y(), 5, 3, 678), std::nullopt); // gap
    EXPECT_EQ(GalleryGrid::cellAt(second.center().x(), second.center().y() + 2 * (GalleryGrid::cellHeight + 12), 5, 3, 678),
              std::nullopt); // row 2 holds no design in column 1
    EXPECT_EQ(GalleryGrid::cellAt(5, 5, 5, 3, 678), std::nullopt);
}

TEST(GalleryGrid, AccessibilityValue)
{
    EXPECT_EQ(GalleryGrid::accessibilityValue(12, 2, 4), QStringLiteral("12 designs, 2 selected, 4 columns"));
}

TEST(GalleryKeys, Table)
{
    std::vector<DesignRecord> designs;
    for (int i = 1; i <= 5; ++i)
        designs.push_back(test::design(i, "d" + std::to_string(i)));
    using Key = GalleryKeys::Key;
    // An empty after means the press leaves the selection alone. scrollTo holds a design ID, but
    // open holds an index into the list: with the cursor on design 3, Return gives 2.
    struct Case {
        const char* name;
        GalleryKeys::Press press;
        GallerySelection before;
        bool handled;
        std::optional<GallerySelection> after;
        std::optional<DesignID> scrollTo;
        std::optional<std::size_t> open;
    };
    const GallerySelection two{{2}, 2, 2};
    const std::vector<Case> cases = {
        {"down", {Key::down}, two, true, GallerySelection{{5}, 5, 5}, 5, {}},
        {"shift right", {Key::right, true}, two, true, GallerySelection{{2, 3}, 2, 3}, 3, {}},
        {"return opens the cursor's design", {Key::returnKey}, GallerySelection{{1, 2, 3}, 1, 3}, true, {}, {}, 2},
        {"space opens too", {Key::space}, two, true, {}, {}, 1},
        {"return without cursor passes on", {Key::returnKey}, GallerySelection{{2}, 2, {}}, false, {}, {}, {}},
        {"return with cursor gone passes on", {Key::returnKey}, GallerySelection{{9}, 9, 9}, false, {}, {}, {}},
        {"ctrl-a selects all, anchor and cursor kept", {Key::a, false, true}, GallerySelection{}, true,
         GallerySelection{{1, 2, 3, 4, 5}, {}, {}}, {}, {}},
        {"a without ctrl passes on", {Key::a}, two, false, {}, {}, {}},
        {"ctrl-a repeat passes on", {Key::a, false, true, true}, two, false, {}, {}, {}},
        {"escape keeps anchor", {Key::escape}, two, true, GallerySelection{{}, 2, {}}, {}, {}},
        {"escape with nothing selected is consumed", {Key::escape}, GallerySelection{}, true, GallerySelection{}, {}, {}},
        {"other key passes on", {Key::other}, two, false, {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto outcome = GalleryKeys::press(c.press, c.before, designs, 3);
        EXPECT_EQ(outcome.handled, c.handled) << c.name;
        EXPECT_EQ(outcome.selection, c.after) << c.name;
        EXPECT_EQ(outcome.scrollTo, c.scrollTo) << c.name;
        EXPECT_EQ(outcome.open, c.open) << c.name;
    }
    // A move over an empty list is handled and neither selects nor scrolls.
    auto empty = GalleryKeys::press({Key::down}, two, {}, 3);
    EXPECT_TRUE(empty.handled);
    // The outcome still carries a selection here, equal to the one before, whereas a press that is
    // passed on carries none.
    EXPECT_EQ(empty.selection, two);
    EXPECT_EQ(empty.scrollTo, std::nullopt);
}

TEST(GalleryEmptyState, VariantsByQuery)
{
    using Action = GalleryEmptyState::Action;
    auto empty = GalleryEmptyState::forQuery(LibraryQuery());
    EXPECT_EQ(empty.title, QStringLiteral("No Designs Yet"));
    EXPECT_EQ(empty.actions, (std::vector<Action>{Action::addFolder, Action::guidedProject, Action::help}));
    LibraryQuery search;
    search.text = "rose";
    auto none = GalleryEmptyState::forQuery(search);
    EXPECT_EQ(none.title, QStringLiteral("No Matching Designs"));
    EXPECT_EQ(none.actions, (std::vector<Action>{Action::clearSearchAndFilters, Action::addFolder, Action::help}));
    LibraryQuery missing;
    missing.includeMissing = true;
    // Asking for missing files counts as a filter, so an empty result does not mean that the
    // library itself is empty.
    EXPECT_FALSE(GalleryEmptyState::forQuery(missing).libraryEmpty);
}

} // namespace
} // namespace qm
