// The .qmfont reader on arbitrary bytes: anything unreadable ends in a typed error (JSON
// decoding, the font's refusals, geometry errors); whatever reads passes validation again and
// survives a write and read unchanged.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Engine/Foundation/Error.h"
#include "Engine/Lettering/EmbroideryFontFile.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const EmbroideryFont font = readFont(std::span<const std::uint8_t>(data, size));
        validateFont(font);
        if (!(readFont(encodeFont(font)) == font))
            __builtin_trap();
    } catch (const Error&) {
    }
    return 0;
}
