// Runs the DXF reader on the input. A refusal is a VectorDocument::Failure naming DXF; any
// other exception, a crash, a hang or a document that breaks the reader's limits is a
// finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "Engine/Vector/DXFVectorReader.h"

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const qm::VectorDocument document = qm::DXFVectorReader::read(std::span<const std::uint8_t>(data, size));
        check(!document.shapes.empty());
        check(document.shapes.size() <= qm::DXFVectorReader::maximumShapes);
        std::size_t segments = 0;
        for (const auto& shape : document.shapes) {
            // Lines carry a width; hatches are filled areas of closed boundaries.
            check(!shape.strokeWidthMM || *shape.strokeWidthMM > 0);
            for (const auto& path : shape.paths) {
                check(shape.strokeWidthMM || path.closed());
                segments += path.segments().size();
            }
        }
        check(segments <= qm::DXFVectorReader::maximumSegments);
        check(document.extentMM().has_value());
    } catch (const qm::VectorDocument::Failure& failure) {
        check(failure.format() == qm::VectorDocument::Format::dxf);
    }
    return 0;
}
