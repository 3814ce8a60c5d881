#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "Engine/Formats/Bytes.h"
#include "Render/Thumbnails/ThumbnailKey.h"

namespace qm {

// The in-memory thumbnails of the service with least-recently-used stamps. Not locked: the
// service serialises every call.
class ThumbnailMemoryCache {
public:
    explicit ThumbnailMemoryCache(std::int64_t limit) : limit_(std::max<std::int64_t>(1, limit)) {}

    // Stores under the thumbnail's key; over the limit the entry with the smallest stamp goes.
    void remember(const Thumbnail& thumbnail);
    // A hit refreshes the entry's stamp and is returned with source memory.
    std::optional<Thumbnail> lookup(const ThumbnailKey& key);
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    bool contains(const ThumbnailKey& key) const { return entries_.count(key) != 0; }
    std::uint64_t stamp() const { return stamp_; }
    std::int64_t limit() const { return limit_; }

private:
    struct Entry {
        Thumbnail thumbnail;
        std::uint64_t stamp = 0;
    };
    std::int64_t limit_;
    std::uint64_t stamp_ = 0;
    std::unordered_map<ThumbnailKey, Entry> entries_;
};

// The flat cache folder: one PNG per key and one summary JSON per content hash and hint.
class ThumbnailDiskCache {
public:
    // Creates the folder (and parents); a failure is ignored.
    explicit ThumbnailDiskCache(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }

    // The cached thumbnail (source disk) or nothing; never fails.
    std::optional<Thumbnail> load(const ThumbnailKey& key) const;
    // Writes the PNG aside and swaps it into place, then the summary; failures are silent.
    void save(const Thumbnail& thumbnail) const;
    // Removes every entry of the folder; throws std::filesystem::filesystem_error.
    void clear() const;
    // PNG files in the folder; throws std::filesystem::filesystem_error.
    std::int64_t entryCount() const;

    static std::optional<Bytes> pngData(const QImage& image);

private:
    std::filesystem::path folder_;
};

} // namespace qm
