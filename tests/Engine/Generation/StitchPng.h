#pragma once

// A small PNG renderer for looking at generated stitches while working on the generators:
// stitches as lines in their thread colour, jumps as thin grey lines, penetrations as dots,
// trims as orange squares.
// Test utility only; it depends on nothing but the stitch records.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm::test {

struct StitchPngOptions {
    // Longer side of the drawing area in pixels; the design is scaled to fit it.
    int sizePixels = 900;
    // Border around the drawing in pixels.
    int marginPixels = 12;
    // Draws every needle penetration as a dark dot.
    bool penetrations = true;
    // Marks the start of every block with a small green square and the end with a red one.
    bool blockMarks = true;
    // Draws a travel that holds no trim as a solid orange line (it leaves a loose thread),
    // a trimmed one dashed grey, and every trim as a blue cross where the thread is cut.
    bool travelMarks = false;
};

// The whole sequence as an RGB PNG file (bytes). Machine y grows downwards in the image.
std::vector<std::uint8_t> renderStitchPng(const StitchSequence& sequence, const StitchPngOptions& options = {});

// One block in the colour its index picks from `colors` (a fixed colour when out of range).
std::vector<std::uint8_t> renderStitchPng(const StitchBlock& block, const std::vector<ColorStop>& colors = {},
                                          const StitchPngOptions& options = {});

// Writes <name>.png into the folder named by the environment variable QM_RENDER_DIR when it is
// set (creating the folder); does nothing otherwise. Returns the path written, or "".
std::string writeRenderIfRequested(const std::string& name, const StitchSequence& sequence,
                                   const StitchPngOptions& options = {});

} // namespace qm::test
