#pragma once

// Photo stitch: a sampled photo planned as layers of open fills, one group per thread
// colour, whose row spacing follows the photo's tones so the fabric shows through light
// areas. In continuous mode each fill keeps its unrounded source coverage.

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/ColorStop.h"

namespace qm {

struct PhotoStitch {
    struct Options {
        std::int64_t threadCount = 4;
        std::int64_t toneSteps = 4;
        double widthMM = 100;
        RGB fabric = RGB(255, 255, 255);
        // Row spacing of full tone and of the lightest sewn tone.
        double solidSpacingMM = 0.4;
        double sparsestSpacingMM = 2.0;
        // The first thread's row angle in degrees.
        double angle = 45;
        // Cells on the photo's long side.
        std::int64_t resolution = 96;
        std::int64_t minimumRegionCells = 6;
        std::optional<std::vector<ColorStop>> lockedPalette;
        // The most thread coverage stacked on one cell (1–8).
        double layerBudget = 2.0;
        bool smoothTones = true;
        // How far each fill reaches over its neighbours, 0–5 mm.
        double edgeOverlapMM = 0.2;
        // A tone region that is one thin strip (no holes or branches, up to 6 mm wide)
        // becomes a satin column at its tone's spacing; not in continuous mode.
        bool preferSatin = false;
        bool continuousCoverage = false;

        bool operator==(const Options&) const = default;
    };

    struct Result {
        std::vector<ColorStop> palette;
        std::vector<DesignObject> objects;
        std::int64_t width = 0;
        std::int64_t height = 0;
        // One per cell, row-major; none where the photo is transparent.
        std::vector<std::optional<RGB>> source;
        // Per thread, one coverage (0–1) per cell.
        std::vector<std::vector<double>> coverage;
        double pitchMM = 0;

        // The fabric in linear light blended towards each thread in palette order by its
        // coverage, back to 8-bit sRGB; none where the source is none.
        std::vector<std::optional<RGB>> plannedAppearance(const RGB& fabric) const;

        bool operator==(const Result&) const = default;
    };

    static constexpr std::size_t maximumObjects = 1500;
    // Coverage cells of all continuous fields of one result together.
    static constexpr std::int64_t maximumCoverageCells = 4'000'000;

    // Throws GenerationError::invalidParameter with the option, pixel, palette, region and
    // object sentences, and the cancellation error.
    static Result convert(std::int64_t width, std::int64_t height, const std::vector<RasterPreprocessor::Pixel>& pixels,
                          const Options& options);
};

inline constexpr const char* kPhotoOptionsMessage =
    "Use 2\u20138 threads, 2\u20136 tone steps, 10\u2013400 mm width, a solid spacing of 0.25\u20131 mm below a "
    "sparsest spacing up to 5 mm, and 16\u2013256 cells.";
inline constexpr const char* kPhotoCoverageLimitMessage =
    "Continuous photo mode needs more coverage data than a design can hold. Lower the resolution or use fewer threads.";

} // namespace qm
