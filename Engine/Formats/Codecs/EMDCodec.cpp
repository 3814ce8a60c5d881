/*
 * Decodes EMD data into stitch blocks through one loop over variable-length records. A first byte
 * other than 0x80 starts a plain stitch; 0x80 makes the second byte a control code. Both kinds of
 * move share one lambda, which keeps the running position, flips y and rejects positions beyond 32
 * bits. The end control or the end of the data finishes the sequence.
 */
#include "Engine/Formats/Codecs/EMDCodec.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/Codecs/ReadOnlyCodec.h"

namespace qm {

namespace {

constexpr std::size_t emdHeader = 48;

std::int64_t signedByte(std::uint8_t b)
{
    // Two's complement by hand: 0x7F gives 127, 0x80 gives -128 and 0xFF gives -1.
    return b < 0x80 ? std::int64_t(b) : std::int64_t(b) - 256;
}

char hexDigit(unsigned value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

} // namespace

QM_READ_ONLY_CODEC(EMDCodec, "emd", "Elna EMD", "Elna", 12.7, false)

StitchSequence EMDCodec::read(ByteView data) const
{
    if (data.size() < emdHeader)
        throw CodecError::truncated(std::int64_t(emdHeader), std::int64_t(data.size()));

    BlockBuilder builder;
    std::int64_t x = 0;
    std::int64_t y = 0;
    auto moveTo = [&](std::int64_t dx, std::int64_t dy, Stitch::Kind kind) {
        x += dx;
        y -= dy;
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
            y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
            throw CodecError::corrupt("EMD coordinates out of range");
        builder.pos = Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        builder.block.append(Stitch(kind, builder.pos));
    };

    std::size_t at = emdHeader;
    // A single leftover byte is ignored, but a jump cut off after its control code is an error.
    while (data.size() - at >= 2) {
        const std::uint8_t a = data[at];
        const std::uint8_t b = data[at + 1];
        // Since 0x80 is the escape, an x step of -128 cannot occur in a stitch; y may still be
        // -128.
        if (a != 0x80) {
            moveTo(signedByte(a), signedByte(b), Stitch::Kind::stitch);
            at += 2;
        } else if (b == 0x2A) {
            builder.colorChange();
            at += 2;
        } else if (b == 0x7D) {
            // This control is stepped over and leaves no trace in the result.
            at += 2;
        } else if (b == 0x80) {
            const std::size_t after = data.size() - at - 2;
            if (after < 2)
                throw CodecError::truncated(2, std::int64_t(after));
            moveTo(signedByte(data[at + 2]), signedByte(data[at + 3]), Stitch::Kind::jump);
            at += 4;
        } else if (b == 0x90 || b == 0xAD) {
            builder.block.append(Stitch::trim);
            at += 2;
        } else if (b == 0xFD) {
            break;
        } else {
            throw CodecError::corrupt(std::string("unknown EMD control 80 ") + hexDigit(b >> 4) + hexDigit(b));
        }
    }
    return std::move(builder).finish();
}

} // namespace qm
