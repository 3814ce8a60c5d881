/*
 * Translates between the positions and numbers that filter controls show and the optional bounds
 * of a library query. The with functions take a query by value, change one aspect and return it,
 * so the caller's query stays untouched until it stores the result. Item lists and the functions
 * that read their positions must keep the same order.
 */
#include "App/Library/FilterChoices.h"

#include <algorithm>

namespace qm {

const std::vector<std::string>& FilterChoices::formats()
{
    static const std::vector<std::string> list = {"pes", "dst", "jef", "vp3", "exp",
                                                  "hus", "xxx", "pec", "sew", "qmdesign"};
    return list;
}

int FilterChoices::hoopIndex(const LibraryQuery& query)
{
    const auto& presets = LibraryQuery::hoopPresets();
    // Both sides must match exactly; a query with only a width, or with a size between presets,
    // yields -1.
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (query.maxWidthMM == presets[i].widthMM && query.maxHeightMM == presets[i].heightMM)
            return static_cast<int>(i);
    return -1;
}

LibraryQuery FilterChoices::withHoop(LibraryQuery query, int index)
{
    const auto& presets = LibraryQuery::hoopPresets();
    // Any index outside the presets, -1 included, removes both bounds together.
    if (index >= 0 && index < static_cast<int>(presets.size())) {
        query.maxWidthMM = presets[static_cast<std::size_t>(index)].widthMM;
        query.maxHeightMM = presets[static_cast<std::size_t>(index)].heightMM;
    } else {
        query.maxWidthMM.reset();
        query.maxHeightMM.reset();
    }
    return query;
}

std::vector<std::string> FilterChoices::hoopItems()
{
    // "Any size" takes position 0, so preset i is item i + 1, one more than hoopIndex() returns.
    std::vector<std::string> items{"Any size"};
    for (const auto& preset : LibraryQuery::hoopPresets())
        items.push_back("Fits " + preset.name);
    return items;
}

std::vector<std::string> FilterChoices::ratingItems()
{
    std::vector<std::string> items{"Any"};
    std::string stars;
    // Position equals rating: item 3 reads "★★★ & up".
    for (int i = 1; i <= 5; ++i) {
        stars += "★";
        items.push_back(stars + " & up");
    }
    return items;
}

const std::vector<std::int64_t>& FilterChoices::stitchValues()
{
    // Runs parallel to stitchItems(): position 2 is 10000 here and "10k" there. Change both lists
    // together.
    static const std::vector<std::int64_t> values = {0, 5000, 10000, 25000, 50000, 100000};
    return values;
}

std::vector<std::string> FilterChoices::stitchItems()
{
    return {"Any", "5k", "10k", "25k", "50k", "100k"};
}

namespace {

// Zero is how the controls say "no bound", so it becomes an unset optional and not a limit of
// zero.
std::optional<std::int64_t> bound(std::int64_t value)
{
    return value == 0 ? std::nullopt : std::optional<std::int64_t>(value);
}

} // namespace

LibraryQuery FilterChoices::withRating(LibraryQuery query, std::int64_t rating)
{
    // A rating of 7 becomes 5; -2 becomes 0 and so clears the bound.
    query.minRating = bound(std::clamp<std::int64_t>(rating, 0, 5));
    return query;
}

LibraryQuery FilterChoices::withMaxColors(LibraryQuery query, std::int64_t colors)
{
    query.maxColors = bound(std::clamp<std::int64_t>(colors, 0, 64));
    return query;
}

LibraryQuery FilterChoices::withMaxStitches(LibraryQuery query, std::int64_t stitches)
{
    query.maxStitches = bound(std::max<std::int64_t>(stitches, 0));
    return query;
}

LibraryQuery FilterChoices::withFormat(LibraryQuery query, const std::string& format, bool on)
{
    // Switching on a format already present, or off one that is absent, leaves the query as it
    // was.
    if (on)
        query.formats.insert(format);
    else
        query.formats.erase(format);
    return query;
}

std::string FilterChoices::colorsText(const LibraryQuery& query)
{
    return query.maxColors ? std::to_string(*query.maxColors) : "Any";
}

LibraryQuery FilterChoices::cleared(const LibraryQuery& query)
{
    // Starts from a default query and copies just the text, so a field added to the query later is
    // cleared without a change here.
    LibraryQuery result;
    result.text = query.text;
    return result;
}

bool FilterChoices::filters(const LibraryQuery& query)
{
    // Compares with the cleared query, so search text alone does not count as a filter.
    return query != cleared(query);
}

bool FilterChoices::canClear(const LibraryQuery& query)
{
    return filters(query);
}

bool FilterChoices::canSave(const LibraryQuery& query)
{
    return !query.isEmpty();
}

std::string FilterChoices::filtersSymbol(const LibraryQuery& query)
{
    return filters(query) ? "line.3.horizontal.decrease.circle.fill" : "line.3.horizontal.decrease.circle";
}

} // namespace qm
