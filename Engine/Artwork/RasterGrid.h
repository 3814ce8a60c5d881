#pragma once

// 4-connected components of a label grid, shared by the raster cleanup and the region tracer.

#include <cstdint>
#include <vector>

#include "Engine/Stitches/RGB.h"

namespace qm::raster {

struct Components {
    // Component number of every pixel.
    std::vector<std::int32_t> of;
    // Per component: its label and its pixels in ascending row-major order.
    std::vector<std::int64_t> label;
    std::vector<std::vector<std::int32_t>> pixels;
};

// Components of equal labels, numbered in order of their first pixel. Checks for
// cancellation once per row.
Components components(std::int64_t width, std::int64_t height, const std::vector<std::int64_t>& labels);

// A weighted mean colour with rounded channels.
struct MeanColor {
    double r = 0, g = 0, b = 0, weight = 0;
    void add(const RGB& c, double w)
    {
        r += c.r * w;
        g += c.g * w;
        b += c.b * w;
        weight += w;
    }
    RGB value() const;
};

struct WeightedColor {
    RGB rgb;
    std::int64_t count = 0;
};

struct Clustering {
    std::vector<RGB> centres;
    // The centre of every input colour.
    std::vector<std::size_t> assignment;
};

// At most `count` colours: median cut in Lab, then up to 8 Lloyd passes with Euclidean Lab
// distance. Deterministic for the same input order. Checks for cancellation.
Clustering clusterColors(const std::vector<WeightedColor>& colors, std::int64_t count);

} // namespace qm::raster
