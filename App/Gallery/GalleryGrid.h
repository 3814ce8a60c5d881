#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QRectF>
#include <QString>

#include "App/Gallery/GallerySelection.h"
#include "Library/LibraryQuery.h"
#include "Library/LibraryRecords.h"

namespace qm {

// The gallery's grid of fixed 176-point columns: how many fit a width, where each cell lies,
// which cells a viewport shows, and what keys and clicks do to the selection.
struct GalleryGrid {
    static constexpr double cellWidth = 176;
    static constexpr double thumbnailSide = 176;
    static constexpr double cellSpacing = 6; // between the thumbnail, the name and the badges
    static constexpr double nameRowHeight = 18;
    static constexpr double badgeRowHeight = 16;
    static constexpr double cellHeight = thumbnailSide + cellSpacing + nameRowHeight + cellSpacing + badgeRowHeight;
    static constexpr double spacing = 12;
    static constexpr double padding = 16;
    // The thumbnails the cells ask for: 320 pixels, drawn at scale 2.
    static constexpr int thumbnailPixels = 320;

    // max(1, ⌊(width − 32 + 12) / 188⌋).
    static int columns(double width);
    // The cell of design `index` in a grid `width` wide laid out in `columns` (centred).
    static QRectF cellRect(int index, int columns, double width);
    // Height of the whole grid for `count` designs, paddings included.
    static double contentHeight(int count, int columns);
    // The half-open index range of the cells that meet the band [top, top + height).
    struct Range {
        int first = 0;
        int end = 0; // one past the last
        bool operator==(const Range&) const = default;
        bool contains(int index) const { return index >= first && index < end; }
    };
    static Range cellsIn(double top, double height, int count, int columns);
    // The cell at a point of the grid, or nothing in a gap or past the last design.
    static std::optional<int> cellAt(double x, double y, int count, int columns, double width);

    // "%lld designs, %lld selected, %lld columns".
    static QString accessibilityValue(int designs, int selected, int columns);
};

// The keys of the grid and what they do. Keys act only while the grid holds focus.
struct GalleryKeys {
    enum class Key { left, right, up, down, pageUp, pageDown, home, end, returnKey, space, a, escape, other };
    struct Press {
        Key key = Key::other;
        bool shift = false;
        bool ctrl = false;
        bool repeat = false;
        // The rows a page key moves: as many as the viewport shows whole (pageRows()).
        int pageRows = 1;
    };
    struct Outcome {
        bool handled = false;
        // The selection to assign, when it changes (also an unchanged value for a move).
        std::optional<GallerySelection> selection;
        // The design whose cell to scroll into view.
        std::optional<DesignID> scrollTo;
        // The record (index into the design list) to open.
        std::optional<std::size_t> open;
    };
    static Outcome press(const Press& press, const GallerySelection& selection,
                         const std::vector<DesignRecord>& designs, int columns);
    // The whole rows a viewport `height` high shows, at least 1.
    static int pageRows(double height);
};

// A click on a cell: Ctrl toggles, Shift extends, Ctrl-Shift adds the range.
struct GalleryClicks {
    static GallerySelection click(const GallerySelection& selection, DesignID design, bool ctrl, bool shift,
                                  const std::vector<DesignID>& ordered);
};

// What the gallery shows while the design list is empty.
struct GalleryEmptyState {
    enum class Action { clearSearchAndFilters, addFolder, guidedProject, help };
    enum class Variant { loading, libraryEmpty, noMatches };
    Variant variant = Variant::libraryEmpty;
    bool libraryEmpty = true; // the default query: the library itself holds nothing
    QString title;
    QString description;
    std::vector<Action> actions;

    static GalleryEmptyState forQuery(const LibraryQuery& query);
    // While the first list is read: "Loading Library…", no actions.
    static GalleryEmptyState loading();
    static QString actionTitle(Action action);
};

} // namespace qm
