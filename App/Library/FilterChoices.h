#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Library/LibraryQuery.h"

namespace qm {

// The filter popover's controls as edits of a library query: each reads the query and writes
// back a whole changed query; a zero (or -1 for the hoop) stands for no bound.
struct FilterChoices {
    FilterChoices() = delete;

    // The formats offered as toggles, in display order.
    static const std::vector<std::string>& formats();

    // The index of the hoop preset whose width and height the query holds exactly; -1 for none.
    static int hoopIndex(const LibraryQuery& query);
    static LibraryQuery withHoop(LibraryQuery query, int index);
    static std::vector<std::string> hoopItems(); // "Any size", "Fits 4×4 in", ...
    static std::vector<std::string> ratingItems(); // "Any", "★ & up", ...
    static const std::vector<std::int64_t>& stitchValues(); // 0, 5000, ...
    static std::vector<std::string> stitchItems(); // "Any", "5k", ...

    static LibraryQuery withRating(LibraryQuery query, std::int64_t rating);
    static LibraryQuery withMaxColors(LibraryQuery query, std::int64_t colors); // clamped 0...64
    static LibraryQuery withMaxStitches(LibraryQuery query, std::int64_t stitches);
    static LibraryQuery withFormat(LibraryQuery query, const std::string& format, bool on);
    static std::string colorsText(const LibraryQuery& query); // the bound, or "Any"

    // "Clear" keeps the search text and drops every filter; it is disabled when nothing else is set.
    static LibraryQuery cleared(const LibraryQuery& query);
    static bool canClear(const LibraryQuery& query);
    static bool canSave(const LibraryQuery& query);
    // Something beyond the search text filters (the Filters button then shows a filled symbol).
    static bool filters(const LibraryQuery& query);
    static std::string filtersSymbol(const LibraryQuery& query);
};

} // namespace qm
