/*
 * Places the gallery's cells on a grid of fixed pitch and turns keys, clicks and an empty list
 * into results for the caller to apply. The width gives a column count, which the caller passes on
 * to the placement, height, viewport and hit-test functions; these agree with each other only when
 * given the same count and width. Nothing here keeps state. Selection changes are made on a copy
 * and returned, so the caller decides when to store them.
 */
#include "App/Gallery/GalleryGrid.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// The pitch is a cell plus the gap after it: 222 + 12 = 234 down and 176 + 12 = 188 across.
constexpr double rowPitch = GalleryGrid::cellHeight + GalleryGrid::spacing;
constexpr double columnPitch = GalleryGrid::cellWidth + GalleryGrid::spacing;

// Centres the columns in the space between the paddings. Four columns in a width of 800 use 740 of
// 768, so the first starts at 16 + 14 = 30. When the cells are wider than the space, the offset
// stays 0 and the grid starts at the padding.
double firstColumnX(int columns, double width)
{
    const double used = columns * GalleryGrid::cellWidth + (columns - 1) * GalleryGrid::spacing;
    const double available = width - 2 * GalleryGrid::padding;
    return GalleryGrid::padding + std::max(0.0, (available - used) / 2);
}

} // namespace

int GalleryGrid::columns(double width)
{
    // One spacing is added because n columns have only n - 1 gaps. A width of 800 gives 780 / 188,
    // about 4.1, so 4 columns; a width too small for one still gives 1.
    const double fit = std::trunc((width - 2 * padding + spacing) / columnPitch);
    return fit < 1 ? 1 : static_cast<int>(fit);
}

QRectF GalleryGrid::cellRect(int index, int columns, double width)
{
    columns = std::max(columns, 1);
    const int row = index / columns;
    const int column = index % columns;
    return QRectF(firstColumnX(columns, width) + column * columnPitch, padding + row * rowPitch, cellWidth,
                  cellHeight);
}

double GalleryGrid::contentHeight(int count, int columns)
{
    if (count <= 0)
        return 0;
    // Rounds up so that a part-filled last row has its full height: 10 designs in 4 columns make 3
    // rows, and 32 + 666 + 24 = 722.
    const int rows = (count + std::max(columns, 1) - 1) / std::max(columns, 1);
    return 2 * padding + rows * cellHeight + (rows - 1) * spacing;
}

GalleryGrid::Range GalleryGrid::cellsIn(double top, double height, int count, int columns)
{
    columns = std::max(columns, 1);
    if (count <= 0 || height <= 0)
        return {};
    const int rows = (count + columns - 1) / columns;
    // Each row is taken together with the gap below it. With 10 designs in 4 columns, a band from
    // 250 to 750 gives first row 1 and end row 4, clamped to 3, so the range is 4 to 10. The
    // clamps also turn a band wholly above or below the rows into an empty range.
    const int firstRow = std::clamp(static_cast<int>(std::floor((top - padding) / rowPitch)), 0, rows);
    const int endRow = std::clamp(static_cast<int>(std::floor((top + height - padding) / rowPitch)) + 1, 0, rows);
    if (endRow <= firstRow)
        return {};
    // The last row may be part filled, so the end is cut to the number of designs.
    return {firstRow * columns, std::min(count, endRow * columns)};
}

std::optional<int> GalleryGrid::cellAt(double x, double y, int count, int columns, double width)
{
    columns = std::max(columns, 1);
    const double localX = x - firstColumnX(columns, width);
    const double localY = y - padding;
    // Must come before the casts below, which round toward zero and would put a point just left of
    // or above the grid into column or row 0.
    if (localX < 0 || localY < 0)
        return std::nullopt;
    const int column = static_cast<int>(localX / columnPitch);
    const int row = static_cast<int>(localY / rowPitch);
    // Without the column test, a point right of the last column would count as a cell of the next
    // row. The other two tests reject gaps: 180 from the first column is still column 0 but lies
    // past its 176 width.
    if (column >= columns || localX - column * columnPitch > cellWidth || localY - row * rowPitch > cellHeight)
        return std::nullopt;
    const int index = row * columns + column;
    if (index >= count)
        return std::nullopt;
    return index;
}

QString GalleryGrid::accessibilityValue(int designs, int selected, int columns)
{
    return QStringLiteral("%1 designs, %2 selected, %3 columns").arg(designs).arg(selected).arg(columns);
}

// As with columns, one spacing is added for the missing last gap: a height of 500 gives 480 / 234,
// so 2 rows.
int GalleryKeys::pageRows(double height)
{
    return std::max(1, static_cast<int>((height - 2 * GalleryGrid::padding + GalleryGrid::spacing) / rowPitch));
}

// Works out what a key does without changing the selection passed in. Whatever is not handled
// comes back as the default outcome, so the caller can let the key go elsewhere.
GalleryKeys::Outcome GalleryKeys::press(const Press& press, const GallerySelection& selection,
                                        const std::vector<DesignRecord>& designs, int columns)
{
    std::vector<DesignID> ordered;
    for (const auto& record : designs)
        if (record.id)
            ordered.push_back(*record.id);
    Outcome outcome;
    // A move counts as handled even if the selection ends up the same.
    auto moveTo = [&](GallerySelection::Direction direction) {
        GallerySelection next = selection;
        outcome.scrollTo = next.move(direction, press.shift, columns, ordered, press.pageRows);
        outcome.selection = next;
        outcome.handled = true;
    };
    switch (press.key) {
    case Key::left: moveTo(GallerySelection::Direction::left); break;
    case Key::right: moveTo(GallerySelection::Direction::right); break;
    case Key::up: moveTo(GallerySelection::Direction::up); break;
    case Key::down: moveTo(GallerySelection::Direction::down); break;
    case Key::pageUp: moveTo(GallerySelection::Direction::pageUp); break;
    case Key::pageDown: moveTo(GallerySelection::Direction::pageDown); break;
    case Key::home: moveTo(GallerySelection::Direction::home); break;
    case Key::end: moveTo(GallerySelection::Direction::end); break;
    case Key::returnKey:
    case Key::space:
        if (selection.cursor) {
            for (std::size_t i = 0; i < designs.size(); ++i)
                if (designs[i].id == selection.cursor) {
                    // The index refers to designs, not to ordered, which is shorter when records
                    // lack an identifier. If the cursor's design is no longer listed, the key
                    // stays unhandled.
                    outcome.open = i;
                    outcome.handled = true;
                    break;
                }
        }
        break;
    case Key::a:
        // Auto-repeat is left out, so holding the keys selects everything once.
        if (press.ctrl && !press.repeat) {
            GallerySelection next = selection;
            next.selectAll(ordered);
            outcome.selection = next;
            outcome.handled = true;
        }
        break;
    // Handled even when nothing was selected.
    case Key::escape: {
        GallerySelection next = selection;
        next.clear();
        outcome.selection = next;
        outcome.handled = true;
        break;
    }
    case Key::other: break;
    }
    return outcome;
}

GallerySelection GalleryClicks::click(const GallerySelection& selection, DesignID design, bool ctrl, bool shift,
                                      const std::vector<DesignID>& ordered)
{
    GallerySelection next = selection;
    next.click(design, ctrl, shift, ordered);
    return next;
}

// Only the query decides here: an empty one that lists nothing means an empty library, any other
// means its terms matched nothing. The caller must already know that the list is empty.
GalleryEmptyState GalleryEmptyState::forQuery(const LibraryQuery& query)
{
    GalleryEmptyState state;
    state.libraryEmpty = query.isEmpty();
    state.variant = state.libraryEmpty ? Variant::libraryEmpty : Variant::noMatches;
    if (state.libraryEmpty) {
        state.title = QStringLiteral("No Designs Yet");
        state.description = QStringLiteral(
            "Add a folder of embroidery files. Quillmarsh watches it and keeps the files exactly where they are.");
        state.actions = {Action::addFolder, Action::guidedProject, Action::help};
    } else {
        state.title = QStringLiteral("No Matching Designs");
        state.description = QStringLiteral("Try fewer search terms or clear filters. If files are missing, reconnect "
                                           "their drive and rescan the library.");
        state.actions = {Action::clearSearchAndFilters, Action::addFolder, Action::help};
    }
    return state;
}

GalleryEmptyState GalleryEmptyState::loading()
{
    GalleryEmptyState state;
    state.variant = Variant::loading;
    // Set explicitly because the default is true, and nothing is known about the library until the
    // list is read.
    state.libraryEmpty = false;
    state.title = QStringLiteral("Loading Library…");
    state.description = QStringLiteral("Reading your designs. They appear here in a moment.");
    return state;
}

QString GalleryEmptyState::actionTitle(Action action)
{
    switch (action) {
    case Action::clearSearchAndFilters: return QStringLiteral("Clear Search and Filters");
    case Action::addFolder: return QStringLiteral("Add Folder…");
    case Action::guidedProject: return QStringLiteral("Try the Guided Project (about 12 minutes)");
    case Action::help: return QStringLiteral("Learn More");
    }
    return {};
}

} // namespace qm
