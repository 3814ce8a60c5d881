#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CodecError.h"

namespace qm {

// A read cursor over a byte buffer. Every read checks the bytes that remain first and throws
// CodecError::truncated(needed, have) without moving the cursor when they do not suffice.
struct ByteReader {
    ByteView data;
    std::size_t offset = 0;

    ByteReader() = default;
    explicit ByteReader(ByteView data, std::size_t offset = 0) : data(data), offset(offset) {}

    // Bytes left after the cursor (0 when it lies at or past the end).
    std::size_t remaining() const { return offset < data.size() ? data.size() - offset : 0; }

    // The next `count` bytes as a slice of the buffer; advances by `count`. A negative count
    // or too few bytes throw truncated(needed: count, have: remaining).
    ByteView read(std::int64_t count);

    // Fixed-width unsigned integers, assembled in the named byte order.
    std::uint8_t readUInt8();
    std::uint16_t readUInt16LE();
    std::uint16_t readUInt16BE();
    std::uint32_t readUInt32LE();
    std::uint32_t readUInt32BE();
};

} // namespace qm
