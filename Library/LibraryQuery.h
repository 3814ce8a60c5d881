#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Library/LibraryDatabase.h"

namespace qm {

// The library's filter: search text and filter settings, also the saved content of a smart
// folder. Turned into one SQL WHERE fragment over `design d` with positional arguments.
struct LibraryQuery {
    std::string text;
    std::vector<std::string> tags;
    std::set<std::string> formats;
    std::optional<std::int64_t> minColors;
    std::optional<std::int64_t> maxColors;
    std::optional<std::int64_t> minStitches;
    std::optional<std::int64_t> maxStitches;
    std::optional<double> maxWidthMM;
    std::optional<double> maxHeightMM;
    std::optional<std::int64_t> minRating;
    std::optional<std::string> colorLabel;
    bool includeMissing = false;

    bool operator==(const LibraryQuery&) const = default;
    bool isEmpty() const { return *this == LibraryQuery(); }

    // (WHERE text without the word WHERE, arguments); "1" and no arguments when nothing filters.
    std::pair<std::string, std::vector<SqlValue>> sqlClause() const;

    // Keys are the field names; the four non-optional keys are required on reading, and a
    // value of the wrong JSON type fails the whole reading with JsonDecodeError.
    Json toJson() const;
    static LibraryQuery fromJson(const Json& json);

    struct HoopPreset {
        std::string name;
        double widthMM;
        double heightMM;
    };
    // The named hoop sizes the library window offers for the size filter.
    static const std::vector<HoopPreset>& hoopPresets();
};

} // namespace qm
