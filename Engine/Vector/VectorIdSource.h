#pragma once

#include <cstdint>

#include "Engine/Foundation/Uuid.h"

namespace qm {

// Random version-4 identifiers from one system seed per read: a large drawing needs up to
// a million segment ids, and the system generator costs several system calls per id.
class VectorIdSource {
public:
    VectorIdSource()
    {
        Uuid seed = Uuid::random();
        for (int i = 0; i < 8; ++i)
            state_ = state_ << 8 | seed.bytes[i];
        for (int i = 8; i < 16; ++i)
            stream_ = stream_ << 8 | seed.bytes[i];
    }

    Uuid next()
    {
        Uuid id;
        std::uint64_t high = mix(), low = mix() ^ stream_;
        for (int i = 0; i < 8; ++i) {
            id.bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
            id.bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
        }
        id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
        id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
        return id;
    }

private:
    // splitmix64
    std::uint64_t mix()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_ = 0;
    std::uint64_t stream_ = 0;
};

} // namespace qm
