/*
 * Turns clicks and keyboard moves into a set of selected designs. A move works on positions in the
 * caller's ordered list, while the state holds identifiers, so each operation that needs a
 * position looks it up anew. The anchor stays put while a range grows or shrinks around it; a
 * plain or toggling click, or a plain move, sets it again. After the list changes, pruned() gives
 * a copy without the designs that left it.
 */
#include "App/Gallery/GallerySelection.h"

#include <algorithm>

namespace qm {

namespace {

std::optional<std::size_t> indexOf(const std::vector<DesignID>& ordered, std::optional<DesignID> id)
{
    if (!id)
        return std::nullopt;
    auto it = std::find(ordered.begin(), ordered.end(), *id);
    if (it == ordered.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - ordered.begin());
}

// Both ends are included and may come in either order: 5 and 2 give positions 2 to 5. Both must be
// below the list's size, as indexes from indexOf() are.
std::set<DesignID> range(const std::vector<DesignID>& ordered, std::size_t a, std::size_t b)
{
    auto [low, high] = std::minmax(a, b);
    return std::set<DesignID>(ordered.begin() + static_cast<std::ptrdiff_t>(low),
                              ordered.begin() + static_cast<std::ptrdiff_t>(high) + 1);
}

} // namespace

void GallerySelection::click(DesignID design, bool toggle, bool extend, const std::vector<DesignID>& ordered)
{
    // A range needs both ends in the list. When the anchor is unset or no longer listed, the click
    // falls through and counts as one without Shift, which also sets a new anchor.
    if (extend && anchor) {
        auto a = indexOf(ordered, anchor);
        auto c = indexOf(ordered, design);
        if (a && c) {
            auto span = range(ordered, *a, *c);
            if (toggle)
                selected.insert(span.begin(), span.end());
            else
                selected = std::move(span);
            // The anchor is left alone, so the next Shift click spans from the same end.
            cursor = design;
            return;
        }
    }
    if (toggle) {
        // erase() returns how many it removed, so 0 means the design was not selected and is
        // added.
        if (!selected.erase(design))
            selected.insert(design);
    } else {
        selected = {design};
    }
    anchor = design;
    cursor = design;
}

std::optional<DesignID> GallerySelection::move(Direction direction, bool extend, int columns,
                                               const std::vector<DesignID>& ordered, int pageRows)
{
    if (ordered.empty())
        return std::nullopt;
    const std::size_t last = ordered.size() - 1;
    const std::size_t row = static_cast<std::size_t>(std::max(columns, 1));
    // A cursor that is unset or not listed has no position; then End goes to the last design and
    // every other direction to the first.
    auto i = indexOf(ordered, cursor);
    std::size_t t = 0;
    if (direction == Direction::end)
        t = last;
    else if (i) {
        switch (direction) {
        case Direction::left: t = *i == 0 ? 0 : *i - 1; break;
        case Direction::right: t = std::min(*i + 1, last); break;
        // In the first row this goes to the first design, not the same column: with 4 columns,
        // position 2 goes to 0.
        case Direction::up: t = *i < row ? 0 : *i - row; break;
        case Direction::down: t = std::min(*i + row, last); break;
        case Direction::pageUp: {
            const std::size_t step = row * static_cast<std::size_t>(std::max(pageRows, 1));
            // With 4 columns and pages of 2 rows the step is 8, so position 6 goes to 6 % 4 = 2,
            // its column in the first row.
            t = *i >= step ? *i - step : *i % row;
            break;
        }
        case Direction::pageDown: {
            const std::size_t step = row * static_cast<std::size_t>(std::max(pageRows, 1));
            if (*i + step <= last) {
                t = *i + step;
            } else {
                // The same column in the last row, or the last design when that row is shorter.
                const std::size_t sameColumn = last - last % row + *i % row;
                // With 10 designs in 4 columns the last row starts at 8. A page of 2 rows from 5
                // lands on 8 + 1 = 9; from 6 the column would be 10, so it lands on 9. From 8 the
                // same column is no advance, so it also goes to 9.
                t = sameColumn <= last && sameColumn > *i ? sameColumn : last;
            }
            break;
        }
        case Direction::home:
        case Direction::end: t = direction == Direction::end ? last : 0; break;
        }
    }
    const DesignID landed = ordered[t];
    auto a = extend ? indexOf(ordered, anchor) : std::nullopt;
    if (a) {
        // The range replaces the selection, so moving back shrinks it: with the anchor at 3, going
        // from 6 to 5 leaves 3 to 5.
        selected = range(ordered, *a, t);
        cursor = landed;
    } else {
        selected = {landed};
        anchor = landed;
        cursor = landed;
    }
    return landed;
}

void GallerySelection::selectAll(const std::vector<DesignID>& ordered)
{
    selected = std::set<DesignID>(ordered.begin(), ordered.end());
}

void GallerySelection::clear()
{
    selected.clear();
    cursor.reset();
}

GallerySelection GallerySelection::pruned(const std::vector<DesignID>& ordered) const
{
    const std::set<DesignID> listed(ordered.begin(), ordered.end());
    GallerySelection result;
    for (DesignID id : selected)
        if (listed.count(id))
            result.selected.insert(id);
    // Anchor and cursor are checked apart from the selection, since a design toggled off can still
    // be both.
    if (anchor && listed.count(*anchor))
        result.anchor = anchor;
    if (cursor && listed.count(*cursor))
        result.cursor = cursor;
    return result;
}

} // namespace qm
