#pragma once

// The colour regions of a prepared picture as fill objects: each region's outline traced
// along the pixel edges (neighbours share one border), optionally smoothed, scaled to the
// requested width and centred on the design origin.

#include <optional>
#include <vector>

#include "Engine/Artwork/RasterPreprocessor.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/FillParameters.h"

namespace qm {

struct RasterFillConversion {
    struct Options {
        // Douglas–Peucker tolerance of the traced borders in sampled pixels, 0–4; 0 keeps
        // every pixel step.
        double smoothingPixels = 0;
        // Each fill's rows follow the long axis of its own region.
        bool automaticAngle = false;
        // A single thin strip (no holes, no branches, longer than wide) up to this width
        // becomes a satin column with rails from its own edges; 0–15 mm.
        std::optional<double> satinUpToWidthMM;

        bool operator==(const Options&) const = default;
    };

    static constexpr std::size_t maximumRegions = 512;

    // Objects whose colour index points into `result.palette`. Throws
    // GenerationError::invalidParameter with the sentences listed in the header's source,
    // and the cancellation error.
    static std::vector<DesignObject> objects(const RasterPreprocessor::Result& result, double widthMM,
                                             const FillParameters& parameters, const Options& options);
};

} // namespace qm
