#pragma once

#include <cstdint>
#include <span>

#include "Engine/Vector/VectorDocument.h"

namespace qm {

// Reads the vector drawing of the first page of a PDF (or an Illustrator file with PDF
// content) into a VectorDocument of format pdf: one shape per fill and per stroke of every
// painted path, in millimetres from the crop box's top-left corner, with colour, stroke
// width, winding and optional-content layer, and counts of what was left out. qpdf parses
// the file and tokenises the content streams; the operators are interpreted here.
// Stateless; any thread.
struct PDFVectorReader {
    PDFVectorReader() = delete;

    static constexpr std::size_t maxBytes = 20'000'000;
    static constexpr std::size_t maxShapes = 4096;
    static constexpr std::int64_t maxSegments = 200'000;
    static constexpr int maxFormDepth = 16;
    // Form drawings in total per page, so forms drawing forms cannot multiply without end.
    static constexpr std::int64_t maxFormInvocations = 10'000;
    // Decompressed content bytes of the page and all its forms together.
    static constexpr std::size_t maxContentBytes = 64 * 1024 * 1024;

    // Throws VectorDocument::Failure (unreadable, pdf) or the curve types' BezierPathError.
    static VectorDocument read(std::span<const std::uint8_t> data);
};

} // namespace qm
