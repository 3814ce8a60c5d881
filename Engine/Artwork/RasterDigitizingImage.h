#pragma once

// A picture prepared for auto-digitizing: decoded through the raster artwork checks, turned
// upright, reduced to at most 256 pixels on the long side and stored as straight
// (un-premultiplied) 8-bit RGBA pixels.

#include <cstdint>
#include <vector>

#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Formats/Bytes.h"

namespace qm {

struct RasterDigitizingImage {
    static constexpr std::int64_t maximumSide = 256;

    std::int64_t width = 0;
    std::int64_t height = 0;
    // Row-major, width × height.
    std::vector<RasterPreprocessor::Pixel> pixels;

    // Throws RasterArtwork::Error: tooLarge over 20,971,520 bytes, a side over 8,192 or more
    // than 16,000,000 pixels; invalidImage for anything that is not one PNG, JPEG, TIFF or
    // BMP image that decodes completely.
    explicit RasterDigitizingImage(ByteView data);
    RasterDigitizingImage() = default;

    // The sampling step on its own: an upright straight-alpha RGBA image (rows top to
    // bottom) reduced by area averaging in premultiplied space so that the long side is at
    // most 256 (never enlarged; the short side rounds, at least 1), then un-premultiplied
    // by min(255, (alpha / 2 + channel × 255) / alpha).
    static RasterDigitizingImage sampled(std::int64_t width, std::int64_t height, const std::vector<std::uint8_t>& rgba);

    bool operator==(const RasterDigitizingImage&) const = default;
};

} // namespace qm
