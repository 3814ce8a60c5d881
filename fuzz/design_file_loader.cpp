// The design file loader on arbitrary bytes under several names (machine formats by name and
// by content, and native packages read in memory).
#include <cstddef>
#include <cstdint>
#include <exception>

#include "Engine/Formats/CodecRegistry.h"
#include "Render/Loader/DesignFileLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qm::CodecRegistry registry = qm::CodecRegistry::standard();
    static const char* names[] = {"design", "design.dst", "design.pes", "design.exp", "design.qmdesign",
                                  "design.jef", "design.vp3", "design.hus"};
    if (size == 0)
        return 0;
    const char* name = names[data[0] % (sizeof names / sizeof names[0])];
    try {
        qm::DesignFileLoader::load(qm::ByteView(data + 1, size - 1), name, std::nullopt, registry);
    } catch (const std::exception&) {
    }
    return 0;
}
