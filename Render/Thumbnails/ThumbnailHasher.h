#pragma once

#include <QImage>
#include <cstdint>

namespace qm {

// A 64-bit difference hash: the brightness steps between horizontal neighbours of a 9 × 8
// grey reduction of the image, top row in the most significant byte.
struct ThumbnailHasher {
    ThumbnailHasher() = delete;
    // Never fails; 0 for an image that cannot be drawn.
    static std::uint64_t dHash(const QImage& image);
};

} // namespace qm
