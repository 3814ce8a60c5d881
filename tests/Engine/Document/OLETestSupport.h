/*
 * Shared helpers for the OLE tests: one loads a binary fixture, the others read or write
 * little-endian integers at a given byte offset.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "Engine/Formats/Bytes.h"

namespace qm::test {

// A committed fixture from tests/data/document/.
inline Bytes documentFixture(const std::string& name)
{
    // Binary mode stops the platform from translating line endings, which would shift offsets in
    // the fixture.
    std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/document/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + name);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t getU32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

inline void putU16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// Overwrites bytes in place and never grows the buffer, so it must already have its full size;
// at() throws std::out_of_range otherwise.
inline void putU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void putU64(Bytes& b, std::size_t at, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace qm::test
