/*
 * Turns the 3-byte records that several formats share into stitch blocks. The decoder checks the
 * header length, then walks the records until an unknown control or the end of the data. Stitches
 * and jumps go through the walker, which adds each step to a wide position and checks the range
 * before storing it; trims, stops and colour changes go straight to the walker's builder.
 */
#include "Engine/Formats/Codecs/DSZRecords.h"

#include <limits>
#include <string>

#include "Engine/Formats/CodecError.h"

namespace qm {

void DSZWalker::move(const DSZRecord& record, Stitch::Kind kind)
{
    x += record.dx();
    y += record.dy();
    if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
        y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
        throw CodecError::corrupt(std::string(format) + " coordinates out of range");
    builder.pos = Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    builder.block.append(Stitch(kind, builder.pos));
}

void requireDSZHeader(ByteView data, std::size_t header)
{
    if (data.size() < header)
        throw CodecError::truncated(std::int64_t(header), std::int64_t(data.size()));
}

StitchSequence decodeDSZRecords(ByteView data, std::size_t header, const char* format)
{
    requireDSZHeader(data, header);
    DSZWalker walker(format);
    // The header check above keeps this unsigned subtraction from wrapping; one or two leftover
    // bytes are ignored.
    for (std::size_t at = header; data.size() - at >= 3; at += 3) {
        const DSZRecord record{data[at], data[at + 1], data[at + 2]};
        if (record.function() == 1) {
            walker.move(record, Stitch::Kind::jump);
        } else if (record.function() == 0) {
            walker.move(record, Stitch::Kind::stitch);
        } else if (record.control == 0x9B) {
            walker.builder.block.append(Stitch::trim);
        } else if (record.control == 0x82) {
            walker.builder.block.append(Stitch::stop);
        } else if (record.control >= 0x83 && record.control <= 0x9A) {
            walker.builder.colorChange();
        } else {
            break;
        }
    }
    return std::move(walker.builder).finish();
}

} // namespace qm
