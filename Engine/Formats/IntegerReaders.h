#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Formats/Bytes.h"

namespace qm {

// Unsigned integers at an offset counted from the buffer's first byte. Callers check the
// length first; a read that would leave the buffer gives 0 and never touches memory outside.
inline std::uint32_t readUInt16BE(ByteView data, std::size_t at)
{
    if (at >= data.size() || data.size() - at < 2)
        return 0;
    return static_cast<std::uint32_t>(data[at]) << 8 | data[at + 1];
}

inline std::uint32_t readUInt16LE(ByteView data, std::size_t at)
{
    if (at >= data.size() || data.size() - at < 2)
        return 0;
    return static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at];
}

inline std::uint32_t readUInt24BE(ByteView data, std::size_t at)
{
    if (at >= data.size() || data.size() - at < 3)
        return 0;
    return static_cast<std::uint32_t>(data[at]) << 16 | static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at + 2];
}

inline std::uint32_t readUInt24LE(ByteView data, std::size_t at)
{
    if (at >= data.size() || data.size() - at < 3)
        return 0;
    return static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 1]) << 8 | data[at];
}

inline std::uint32_t readUInt32LE(ByteView data, std::size_t at)
{
    if (at >= data.size() || data.size() - at < 4)
        return 0;
    return static_cast<std::uint32_t>(data[at]) | static_cast<std::uint32_t>(data[at + 1]) << 8 |
           static_cast<std::uint32_t>(data[at + 2]) << 16 | static_cast<std::uint32_t>(data[at + 3]) << 24;
}

} // namespace qm
