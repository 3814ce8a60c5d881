#pragma once

// Colour reduction and cleanup of a sampled picture before its colour regions become fills:
// an opacity mask, an optional median, quantising to a free or locked palette, merging of
// look-alike colours, folding of thin edge shades, absorption of specks and filling of
// small enclosed holes. Deterministic; checks for cancellation in its loops.

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

struct RasterPreprocessor {
    struct Pixel {
        RGB color;
        std::uint8_t alpha = 255;

        bool operator==(const Pixel&) const = default;
    };

    struct Settings {
        // Most colours to keep, 1–16.
        std::int64_t colorCount = 8;
        // A 3 × 3 median over the opaque pixels before quantising.
        bool denoise = false;
        // Smaller 4-connected regions join the colour around them; 1 keeps everything.
        std::int64_t minimumRegionPixels = 1;
        // Largest enclosed transparent hole (surrounded by one colour) that is filled.
        std::int64_t maximumHolePixels = 0;
        // A pixel whose alpha is at least this counts as opaque.
        std::uint8_t alphaThreshold = 128;
        // Colours closer than this CIEDE2000 distance become one; 0 turns merging off.
        double mergeSimilarDeltaE = 0;
        // A colour whose share of edge pixels is above this fraction is folded into its
        // neighbours; 0 turns folding off.
        double foldEdgeShadesAbove = 0;

        bool operator==(const Settings&) const = default;
    };

    struct Region {
        std::int64_t colorIndex = 0;
        // Row-major pixel indices, ascending.
        std::vector<std::int64_t> pixels;

        bool operator==(const Region&) const = default;
    };

    struct Result {
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::vector<ColorStop> palette;
        // One per pixel: a palette index, or -1 where no region remains.
        std::vector<std::int64_t> labels;
        // The 4-connected regions, by colour index and then by first pixel.
        std::vector<Region> regions;
        std::int64_t removedPixels = 0;
        std::int64_t filledPixels = 0;

        bool operator==(const Result&) const = default;
    };

    static constexpr std::int64_t maximumPixels = 65'536;

    // Throws GenerationError::invalidParameter with "Use at most 65,536 pixels, 1–16 colors
    // and valid pixel cleanup limits." for a size or setting outside its limits (also a
    // merge distance outside 0–100 or an edge fraction outside 0–1, or either not finite),
    // "Lock to 1–32 thread colors." for a locked palette without 1–32 entries, and the
    // cancellation error.
    static Result process(std::int64_t width, std::int64_t height, const std::vector<Pixel>& pixels,
                          const Settings& settings, const std::optional<std::vector<ColorStop>>& lockedPalette);
};

inline constexpr const char* kRasterLimitsMessage =
    "Use at most 65,536 pixels, 1\u201316 colors and valid pixel cleanup limits.";
inline constexpr const char* kLockedPaletteMessage = "Lock to 1\u201332 thread colors.";

} // namespace qm
