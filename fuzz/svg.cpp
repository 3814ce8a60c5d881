// The SVG reader on arbitrary bytes: anything unreadable ends in VectorDocument::Failure;
// whatever reads has at least one shape within the shape and segment limits, every point
// finite, and a stroke width only on stroked shapes.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Engine/Vector/VectorDocument.h"

using namespace qm;

namespace {

bool finite(const FPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        VectorDocument document = VectorDocument::readSVG(std::span<const std::uint8_t>(data, size));
        if (document.shapes.empty() || document.shapes.size() > 4096 || document.format != VectorDocument::Format::svg)
            __builtin_trap();
        std::size_t segments = 0;
        for (const auto& shape : document.shapes) {
            if (shape.strokeWidthMM && !(std::isfinite(*shape.strokeWidthMM) && *shape.strokeWidthMM >= 0.05))
                __builtin_trap();
            for (const auto& path : shape.paths)
                for (const auto& s : path.segments()) {
                    ++segments;
                    if (!finite(s.start()) || !finite(s.control1()) || !finite(s.control2()) || !finite(s.end()))
                        __builtin_trap();
                }
        }
        if (segments > 200'000)
            __builtin_trap();
    } catch (const VectorDocument::Failure&) {
    }
    return 0;
}
