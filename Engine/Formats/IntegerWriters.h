#pragma once

#include <algorithm>
#include <cstdint>

#include "Engine/Formats/Bytes.h"

namespace qm {

// Appends the low 16 or 32 bits of `value` in little- or big-endian byte order. Callers check
// ranges first where a wrapped value would be wrong.

inline void appendUInt16LE(Bytes& out, std::uint64_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void appendUInt32LE(Bytes& out, std::uint64_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift & 0xFF));
}

inline void appendUInt16BE(Bytes& out, std::uint64_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

inline void appendUInt32BE(Bytes& out, std::uint64_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift & 0xFF));
}

// Appends `value` clamped to the signed 16-bit range, little-endian.
inline void appendInt16LEClamped(Bytes& out, std::int64_t value)
{
    appendUInt16LE(out, static_cast<std::uint64_t>(std::clamp<std::int64_t>(value, -32768, 32767)));
}

} // namespace qm
