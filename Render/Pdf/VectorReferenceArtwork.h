#pragma once

#include <filesystem>
#include <stop_token>

#include "Engine/Formats/Bytes.h"

namespace qm {

// An SVG file prepared as tracing reference artwork: the source bytes unchanged, a PNG
// preview of the painted shapes 2,048 pixels on its longer side, and the painted area in
// millimetres (strokes included).
struct VectorReferenceArtwork {
    static constexpr double previewSide = 2048;
    static constexpr double maxSideMM = 100'000;

    Bytes source;
    Bytes preview;
    double widthMM = 0;
    double heightMM = 0;

    // Reads at most 2,000,001 bytes of the file and prepares them; checks cancellation of
    // the current task before and after. File errors pass on.
    static VectorReferenceArtwork load(const std::filesystem::path& file);
    // Throws the SVG reader's VectorDocument::Failure, Failure::invalid for an unusable
    // painted area, RasterArtwork::Error, or CancellationError between shapes.
    static VectorReferenceArtwork prepare(ByteView svg);
};

} // namespace qm
