#pragma once

// The DXF reader: ASCII DXF drawings (R12 to R2018) to a vector document in millimetres.
// Model-space LINE, LWPOLYLINE, POLYLINE with VERTEX, CIRCLE, ARC, ELLIPSE and SPLINE
// become stroked shapes with a nominal width, their layer and colour; a HATCH becomes a
// filled shape of its boundary paths (even-odd). Block references (INSERT, with grids) are
// expanded in place, nested ones too, without recursion; everything else is counted in
// `skipped`.

#include <cstdint>
#include <span>

#include "Engine/Vector/VectorDocument.h"

namespace qm {

struct DXFVectorReader {
    // Throws VectorDocument::Failure::unreadable(dxf, …) with "Use a DXF under 20 MB."
    // above 20,000,000 bytes, "Binary DXF is not supported. Save as ASCII DXF.", "The file
    // is not text." for NUL or control bytes, the limit sentences, and "No supported
    // visible 2D geometry (lines, polylines, circles, arcs, ellipses or splines)." when
    // nothing drawable remains, "The DXF nests block references deeper than 32 levels."
    // and "The DXF block references expand to more than 100000 entities.". Malformed
    // group pairs end the read.
    static VectorDocument read(std::span<const std::uint8_t> data);

    static constexpr std::size_t maximumBytes = 20'000'000;
    // Drawings of some ten thousand entities (lettering, plans) are ordinary; the limits keep
    // a read within about a hundred megabytes (a curve segment is about 100 bytes).
    static constexpr std::size_t maximumShapes = 25'000;
    static constexpr std::size_t maximumSegments = 1'000'000;
};

} // namespace qm
