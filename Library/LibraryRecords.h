#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Json.h"

namespace qm {

// The value records of the library tables. Field names equal column names.
//
// Each record has keyed JSON coding whose keys are its field names: optional fields are
// written only when present and read as absent when missing or null; every other key is
// required. Bytes are Base64 text, dates RFC 3339 text. Reading fails with JsonDecodeError.

// Table `design`: one catalogued design file, one row per distinct content.
struct DesignRecord {
    std::optional<std::int64_t> id;
    std::vector<std::uint8_t> bookmark;
    bool bookmarkIsStale = false;
    std::string path;
    std::string fileName;
    std::string contentHash;
    std::int64_t fileSize = 0;
    std::string formatID;
    std::int64_t stitchCount = 0;
    std::int64_t colorCount = 0;
    double widthMM = 0;
    double heightMM = 0;
    std::optional<std::string> thumbnailKey;
    std::int64_t rating = 0;
    std::optional<std::string> colorLabel;
    std::string notes;
    Date dateAdded;
    Date dateModified;
    Date lastSeenAt;
    bool isMissing = false;
    std::optional<std::int64_t> rootID;
    std::optional<std::int64_t> perceptualHash;

    static constexpr const char* tableName = "design";
    Json toJson() const;
    static DesignRecord fromJson(const Json& json);
    bool operator==(const DesignRecord&) const = default;
};

// Table `tag`.
struct Tag {
    std::optional<std::int64_t> id;
    std::string name;

    static constexpr const char* tableName = "tag";
    Json toJson() const;
    static Tag fromJson(const Json& json);
    bool operator==(const Tag&) const = default;
};

// Table `design_tag`: a design carries a tag.
struct DesignTag {
    std::int64_t designID = 0;
    std::int64_t tagID = 0;

    static constexpr const char* tableName = "design_tag";
    Json toJson() const;
    static DesignTag fromJson(const Json& json);
};

// Table `watchedRoot`: a folder the user added to the library.
struct WatchedRoot {
    std::optional<std::int64_t> id;
    std::vector<std::uint8_t> bookmark;
    std::string path;
    std::string displayName;
    bool isOffline = false;
    Date dateAdded;
    std::optional<Date> lastScanAt;

    static constexpr const char* tableName = "watchedRoot";
    Json toJson() const;
    static WatchedRoot fromJson(const Json& json);
    bool operator==(const WatchedRoot&) const = default;
};

// Table `designLocation`: a path at which a design's content was last seen.
struct DesignLocation {
    std::optional<std::int64_t> id;
    std::int64_t designID = 0;
    std::string path;
    std::optional<std::int64_t> rootID;
    Date lastSeenAt;

    static constexpr const char* tableName = "designLocation";
    Json toJson() const;
    static DesignLocation fromJson(const Json& json);
    bool operator==(const DesignLocation&) const = default;
};

} // namespace qm

// Hashing over every field in field order.
template <>
struct std::hash<qm::DesignRecord> {
    std::size_t operator()(const qm::DesignRecord& record) const noexcept;
};
template <>
struct std::hash<qm::Tag> {
    std::size_t operator()(const qm::Tag& tag) const noexcept;
};
template <>
struct std::hash<qm::WatchedRoot> {
    std::size_t operator()(const qm::WatchedRoot& root) const noexcept;
};
template <>
struct std::hash<qm::DesignLocation> {
    std::size_t operator()(const qm::DesignLocation& location) const noexcept;
};
