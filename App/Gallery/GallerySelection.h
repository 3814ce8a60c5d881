#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace qm {

using DesignID = std::int64_t;

// Which designs of the gallery are selected, the fixed end of a range (anchor) and the
// keyboard cursor. Operations that need the designs' order take the ordered identifiers of
// the current design list; an identifier not in that list has no position.
struct GallerySelection {
    enum class Direction { left, right, up, down, pageUp, pageDown, home, end };

    std::set<DesignID> selected;
    std::optional<DesignID> anchor;
    std::optional<DesignID> cursor;

    bool operator==(const GallerySelection&) const = default;

    // A click on `design`: toggle is the Ctrl modifier, extend the Shift modifier.
    void click(DesignID design, bool toggle, bool extend, const std::vector<DesignID>& ordered);
    // A keyboard move of the cursor in rows of `columns` (below 1 counts as 1); a page move
    // goes `pageRows` rows (a screen; below 1 counts as 1) and stops in the same column of the
    // first or last row. The design landed on, or nothing for an empty list.
    std::optional<DesignID> move(Direction direction, bool extend, int columns, const std::vector<DesignID>& ordered,
                                 int pageRows = 1);

    // Select all: every ordered identifier; anchor and cursor kept.
    void selectAll(const std::vector<DesignID>& ordered);
    // Escape: nothing selected, no cursor; the anchor kept.
    void clear();
    // After the design list changed: only identifiers still listed stay.
    GallerySelection pruned(const std::vector<DesignID>& ordered) const;
};

} // namespace qm
