#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"

namespace qm {

class CodecRegistry;

// The search attributes of one design file, as the desktop's file search indexes them.
struct SearchAttributes {
    std::optional<std::string> title;
    std::optional<std::string> displayName;
    std::optional<std::string> kind;
    std::optional<std::string> contentDescription;
    std::optional<std::vector<std::string>> keywords;
    std::optional<std::string> textContent;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<std::vector<std::string>> authorNames;
    std::optional<std::string> comment;

    bool operator==(const SearchAttributes&) const = default;

    // Only the attributes that are set, under their names.
    Json toJson() const;

    // Reads the file and fills the attributes. Every failure (FileReadError, ThumbnailError,
    // the preview reader's errors) happens before the first attribute is set, leaving
    // `attributes` untouched.
    static void fill(SearchAttributes& attributes, const std::filesystem::path& file);
    // The same over the file's bytes and name.
    static void fill(SearchAttributes& attributes, const std::vector<std::uint8_t>& bytes, const std::string& fileName);
};

} // namespace qm
