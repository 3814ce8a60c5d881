#pragma once

// Helpers of the artwork tests: designs from objects, their stitches and optional PNGs.

#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Model/Design.h"
#include "tests/Engine/Generation/StitchPng.h"

namespace qm::test {

// The palette entry of the colour, added at the end when the palette has none.
inline std::int64_t paletteIndex(std::vector<ColorStop>& colors, const RGB& color)
{
    for (std::size_t i = 0; i < colors.size(); ++i)
        if (colors[i].rgb == color)
            return static_cast<std::int64_t>(i);
    colors.push_back(ColorStop{color});
    return static_cast<std::int64_t>(colors.size()) - 1;
}

inline Design designOf(std::vector<ColorStop> colors, std::vector<DesignObject> objects)
{
    return Design(Uuid::random(), "Artwork", std::move(colors), std::move(objects), std::nullopt, DesignMetadata());
}

// Generates the design and, with QM_RENDER_DIR set, writes <name>.png to look at.
inline StitchSequence stitched(const Design& design, const std::string& name)
{
    StitchSequence sequence = generateSequence(design, GenerationContext::defaultContext());
    writeRenderIfRequested(name, sequence);
    return sequence;
}

} // namespace qm::test
