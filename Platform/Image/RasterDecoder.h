#pragma once

// Raster image decoding for artwork: PNG, JPEG, TIFF, BMP, WebP and GIF through Qt's image
// readers, HEIC and HEIF through libheif. The type, image count and pixel size are read
// from the headers first, so that an oversized picture is refused before any pixel is
// decoded. No Qt type appears in this interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qm {

// The image types the decoder recognises by content.
enum class RasterImageType { png, jpeg, tiff, bmp, webp, heic, heif, gif };

// The system type identifier of a type: "public.png", "public.jpeg", "public.tiff",
// "com.microsoft.bmp", "org.webmproject.webp", "public.heic", "public.heif",
// "com.compuserve.gif".
std::string_view rasterTypeIdentifier(RasterImageType type);

// What the headers of an image file say, without decoding pixels.
struct RasterImageProbe {
    RasterImageType type = RasterImageType::png;
    // Number of images (pages, frames, top-level HEIF items); at least 1.
    int imageCount = 1;
    // The image a decoder takes by default: the primary item of a HEIF file, else 0.
    int primaryIndex = 0;
    // Pixel size of that image as the headers state it; 0 when they state none.
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Limits that are checked from the probe before any pixel is decoded.
struct RasterDecodeLimits {
    std::size_t maxBytes = 0;
    std::int64_t maxSide = 0;
    std::int64_t maxPixels = 0;
};

// An image decoded to 8-bit RGBA, not premultiplied, rows top to bottom.
struct RasterImage {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> rgba;

    bool operator==(const RasterImage&) const = default;
};

enum class RasterDecodeStatus {
    ok,
    // Not an image of a known type, more than the allowed image count, no stated size, or
    // the pixels could not be decoded completely.
    unreadable,
    // Over one of the limits.
    tooLarge,
};

struct RasterDecodeResult {
    RasterDecodeStatus status = RasterDecodeStatus::unreadable;
    RasterImageProbe probe;
    RasterImage image;
};

// Reads the type, image count and size from the headers; nothing when the bytes are not an
// image of a known type. Reads no pixels.
std::optional<RasterImageProbe> probeRasterImage(std::span<const std::uint8_t> data);

// Decodes the primary image (image 0; the primary item of a HEIF file). In order: bytes
// over limits.maxBytes give tooLarge; an unknown type, or more images than `maxImageCount`
// when it is above 0, gives unreadable; a stated size that is missing or not above 0 gives
// unreadable; a side over limits.maxSide or more than limits.maxPixels pixels gives
// tooLarge; only then are the pixels decoded, and a decoder failure or an incomplete image
// gives unreadable. With `applyOrientation` the stored orientation (EXIF, HEIF rotation
// and mirroring) is applied; the decoded size must still meet the limits.
RasterDecodeResult decodeRasterImage(std::span<const std::uint8_t> data, const RasterDecodeLimits& limits,
                                     bool applyOrientation, int maxImageCount = 0);

// The image as one PNG; nothing when encoding fails.
std::optional<std::vector<std::uint8_t>> encodePNG(const RasterImage& image);

} // namespace qm
