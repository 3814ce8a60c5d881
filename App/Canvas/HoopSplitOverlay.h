#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Stitches/RGB.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;

// What the hoop split overlay draws of a plan, in view points: each section's frame (the
// upright box spanning its two mapped corners) in the section's colour with its number at the
// frame's top-left corner, its sewing boundary rings (always closed), and a pink dot at each
// registration mark. Display-free; the canvas overlay paints it.
struct HoopSplitOverlay {
    struct Section {
        std::int64_t id = 0;
        RGB colour;
        // The frame: origin and size in view points.
        Float2 origin;
        Float2 size;
        std::string label; // id + 1
        Float2 labelCentre;
        std::vector<std::vector<Float2>> rings;
    };
    static constexpr double frameWidth = 2;
    static constexpr double frameDash[2] = {6, 4};
    static constexpr double ringDash[2] = {3, 3};
    static constexpr double dotDiameter = 6;
    static constexpr double labelOffset = 14;
    static constexpr double labelPadding = 4;

    // Orange, blue, green, purple, pink, yellow, cyan, indigo; section n takes n modulo 8.
    static const std::array<RGB, 8>& sectionColours();
    static RGB markColour();

    // The drawing of the plan under the canvas camera; a section whose corners miss the tilted
    // plane has no frame, ring points and marks that miss it are left out.
    static HoopSplitOverlay of(const HoopSplitPlan& plan, const CanvasViewModel& canvas);

    std::vector<Section> sections;
    std::vector<Float2> dots;
};

} // namespace qm
