#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "Render/Thumbnails/DesignSummary.h"

namespace qm {

// The content-addressed cache key of a thumbnail.
struct ThumbnailKey {
    // SHA-256 of the file's bytes, 64 lower-case hex digits.
    std::string contentHash;
    std::int64_t sizePx = 0;
    // The lower-cased path extension of the file; empty for bytes alone.
    std::string decoderHint;

    bool operator==(const ThumbnailKey&) const = default;

    // "v2-" hash "-" SHA-256 hex of the hint.
    std::string fileStem() const;
    // Stem "-" size ".png".
    std::string fileName() const;
    // Stem ".json", shared by every size.
    std::string summaryFileName() const;
};

// A thumbnail with its summary, where it came from and its key.
struct Thumbnail {
    enum class Source { memory, disk, rendered };

    QImage image;
    DesignSummary summary;
    Source source = Source::rendered;
    ThumbnailKey key;
};

} // namespace qm

template <>
struct std::hash<qm::ThumbnailKey> {
    std::size_t operator()(const qm::ThumbnailKey& k) const noexcept
    {
        std::size_t h = std::hash<std::string>()(k.contentHash);
        h ^= std::hash<std::int64_t>()(k.sizePx) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<std::string>()(k.decoderHint) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
