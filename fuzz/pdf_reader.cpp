// The PDF vector reader on arbitrary bytes: a typed failure, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "Render/Pdf/PDFVectorReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        qm::PDFVectorReader::read(std::span<const std::uint8_t>(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
