// The stitch cache decoder on arbitrary bytes: damaged input ends in StitchCacheCodec::Error;
// whatever decodes must encode and decode again to the same blocks.
#include <cstddef>
#include <cstdint>

#include "Engine/Document/StitchCacheCodec.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        StitchSequence sequence = StitchCacheCodec::decode(ByteView(data, size), {});
        auto bytes = StitchCacheCodec::encode(sequence);
        if (!bytes || StitchCacheCodec::decode(*bytes, {}) != sequence)
            __builtin_trap();
    } catch (const StitchCacheCodec::Error&) {
    }
    return 0;
}
