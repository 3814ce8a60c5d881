// Generates a fill object read from arbitrary JSON: every outline, hole, parameter and
// photo coverage field ends in stitches or a typed error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Model/FillObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool includeCover = (data[0] & 1) != 0;
    try {
        const auto json = qm::parseJson(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        const auto fill = qm::FillObject::fromJson(json);
        const auto block = qm::generateFillStitches(fill, includeCover);
        if (block.colorIndex != fill.base.colorIndex)
            __builtin_trap();
    } catch (const qm::Error&) {
    }
    return 0;
}
