/*
 * Hands out slices of a byte buffer and builds integers from them; each integer read goes through
 * read(), which alone checks the length and moves the cursor.
 */
#include "Engine/Formats/ByteReader.h"

namespace qm {

ByteView ByteReader::read(std::int64_t count)
{
    std::size_t left = remaining();
    // The check comes before the cursor moves, so after a failed read the caller can still read a
    // shorter piece from the same offset.
    if (count < 0 || static_cast<std::uint64_t>(count) > left)
        throw CodecError::truncated(count, static_cast<std::int64_t>(left));
    ByteView slice = data.subspan(offset, static_cast<std::size_t>(count));
    offset += static_cast<std::size_t>(count);
    return slice;
}

std::uint8_t ByteReader::readUInt8()
{
    return read(1)[0];
}

std::uint16_t ByteReader::readUInt16LE()
{
    ByteView b = read(2);
    // The bytes 34 12 (hex) give 0x1234.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint16_t ByteReader::readUInt16BE()
{
    ByteView b = read(2);
    return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t ByteReader::readUInt32LE()
{
    ByteView b = read(4);
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::uint32_t ByteReader::readUInt32BE()
{
    ByteView b = read(4);
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

} // namespace qm
