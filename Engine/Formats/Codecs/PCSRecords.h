#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Stitches/StitchSequence.h"

// The file layout shared by Pfaff PCS and PCM: a colour-entry count at offset 2, the colour
// entries, then 9-byte records holding absolute positions as signed 24-bit values in 1/6 mm,
// y upwards, and a flags byte.
namespace qm::pcs {

constexpr std::size_t minimumSize = 6;
constexpr std::size_t recordSize = 9;
constexpr std::int64_t maxCount = 0xFFFF;

constexpr std::uint8_t flagColorChange = 0x01;
constexpr std::uint8_t flagJump = 0x04;

inline std::int32_t signed24(std::uint32_t value)
{
    return value & 0x800000 ? static_cast<std::int32_t>(value) - 0x1000000 : static_cast<std::int32_t>(value);
}

// File units (1/6 mm, y up) to model tenths (y down), truncating toward zero.
inline Point fromFile(std::int32_t fileX, std::int32_t fileY)
{
    return Point(static_cast<std::int32_t>(std::int64_t(5) * fileX / 3),
                 static_cast<std::int32_t>(std::int64_t(-5) * fileY / 3));
}

// The records shared by both formats: x and y at the given offsets of each 9-byte record,
// read by `read24` (a lambda, so that the read is inlined), then the flags byte.
template <class Read24>
StitchSequence readRecords(ByteView data, std::size_t at, std::size_t xAt, std::size_t yAt, Read24 read24,
                           std::vector<ColorStop> colors)
{
    BlockBuilder builder;
    while (data.size() - at >= recordSize) {
        const std::uint8_t flags = data[at + 8];
        const std::int32_t fileX = signed24(read24(data, at + xAt));
        const std::int32_t fileY = signed24(read24(data, at + yAt));
        at += recordSize;
        if (flags == 0) {
            builder.pos = fromFile(fileX, fileY);
            builder.block.append(Stitch::stitchTo(builder.pos));
        } else if (flags & flagColorChange) {
            builder.colorChange();
        } else if (flags & flagJump) {
            builder.pos = fromFile(fileX, fileY);
            builder.block.append(Stitch::jumpTo(builder.pos));
        } else {
            break;
        }
    }
    return std::move(builder).finish(std::move(colors));
}

// The colour-entry count at offset 2, read by `read16`, and the offset where the records begin
// after `entrySize`-byte entries; a file too short for either is truncated.
template <class Read16>
std::pair<std::size_t, std::size_t> colorTable(ByteView data, Read16 read16, std::size_t entrySize)
{
    if (data.size() < minimumSize)
        throw CodecError::truncated(std::int64_t(minimumSize), std::int64_t(data.size()));
    const std::size_t count = read16(data, 2);
    const std::size_t needed = entrySize * count + 6;
    if (data.size() < needed)
        throw CodecError::truncated(std::int64_t(needed), std::int64_t(data.size()));
    return {count, needed};
}

} // namespace qm::pcs
