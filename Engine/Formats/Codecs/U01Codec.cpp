/*
 * Reads and writes Barudan U01 files: a header that starts with a run of one signature byte, then
 * three-byte records of flags, y magnitude and x magnitude. Reading decodes relative moves and
 * controls into a BlockBuilder until an end command or the end of the data. Writing leaves room
 * for the header, encodes the records after it while tracking the pen, needle number and sewn
 * extent, and fills the header last because its count and extent are known only then.
 */
#include "Engine/Formats/Codecs/U01Codec.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/WriterFields.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::size_t signatureSize = 128;
constexpr std::uint8_t signatureByte = 0x30;
constexpr std::uint8_t flagNegativeX = 0x20;
constexpr std::uint8_t flagPositiveY = 0x40;
constexpr std::uint8_t flagWritten = 0x80;
constexpr std::uint8_t commandMask = 0x1F;

// The reader goes by the low five bits: 0xE7 gives 7, 0xE8 gives 8, 0xF8 gives 24, and the colour
// changes 0xE9 to 0xF6 give 9 to 22.
constexpr std::uint8_t recordTrim = 0xE7;
constexpr std::uint8_t recordStop = 0xE8;
constexpr std::uint8_t recordEnd = 0xF8;
constexpr std::uint8_t colorChangeBase = 0xE0 + 9;
constexpr std::int64_t needleCycle = 14;

constexpr std::size_t boundsAt = 128;
constexpr std::size_t recordCountAt = 140;
constexpr std::size_t lastPositionAt = 144;

// The longest move one record is given (12.7 mm); longer moves are split into pieces.
constexpr std::int64_t maxDelta = 127;

// A stitch or jump record of (dx, dy), each magnitude at most 255: sign flags without a branch.
inline void putMove(std::uint8_t* at, std::int64_t dx, std::int64_t dy, bool jump)
{
    // A zero step sets its axis flag too, which the reader turns into 0 with either sign. A stitch
    // of dx = -5, dy = 3 gives 0x80 | 0x40 | 0x20 = 0xE0, then 3 and 5; a jump gives 0xE1.
    at[0] = static_cast<std::uint8_t>(flagWritten | (dy >= 0 ? flagPositiveY : 0) | (dx <= 0 ? flagNegativeX : 0) |
                                      std::uint8_t(jump));
    at[1] = static_cast<std::uint8_t>(std::min<std::int64_t>(dy < 0 ? -dy : dy, 255));
    at[2] = static_cast<std::uint8_t>(std::min<std::int64_t>(dx < 0 ? -dx : dx, 255));
}

} // namespace

const MachineFormat& U01Codec::staticFormat()
{
    static const MachineFormat format("u01", "Barudan U01", "Barudan", {"u01"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& U01Codec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 12.7,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool U01Codec::sniff(ByteView data) const
{
    // Data shorter than the header is refused before the signature bytes are scanned.
    if (data.size() < headerSize)
        return false;
    return std::all_of(data.begin(), data.begin() + signatureSize, [](std::uint8_t b) { return b == signatureByte; });
}

StitchSequence U01Codec::read(ByteView data) const
{
    if (data.size() < headerSize)
        throw CodecError::truncated(std::int64_t(headerSize), std::int64_t(data.size()));

    BlockBuilder builder;
    for (std::size_t at = headerSize; data.size() - at >= 3; at += 3) {
        const std::uint8_t flags = data[at];
        const std::int64_t dy = flags & flagPositiveY ? std::int64_t(data[at + 1]) : -std::int64_t(data[at + 1]);
        const std::int64_t dx = flags & flagNegativeX ? -std::int64_t(data[at + 2]) : std::int64_t(data[at + 2]);
        const bool moves = dx != 0 || dy != 0;
        const std::uint8_t command = flags & commandMask;
        auto move = [&](bool stitch) {
            builder.moveBy(dx, dy, "U01");
            builder.block.append(stitch ? Stitch::stitchTo(builder.pos) : Stitch::jumpTo(builder.pos));
        };
        // Tested outside the switch, where break leaves the loop; inside, it would leave only the
        // switch and reading would run on past the end record.
        if (command >= 24)
            break;
        switch (command) {
        case 0: move(true); break;
        case 1: move(false); break;
        // Commands 2 and 4 stitch, and 3 and 5 jump, but without a displacement they add nothing,
        // unlike 0 and 1.
        case 2:
        case 4:
            if (moves)
                move(true);
            break;
        case 3:
        case 5:
            if (moves)
                move(false);
            break;
        // Here 6 and 7 trim, 8 stops, and 9 to 23 change colour. A displacement is applied as a
        // jump after the control, so with a colour change it belongs to the new colour.
        default:
            if (command <= 7)
                builder.block.append(Stitch::trim);
            else if (command == 8)
                builder.block.append(Stitch::stop);
            else
                builder.colorChange();
            if (moves)
                move(false);
            break;
        }
    }
    return std::move(builder).finish();
}

WriteResult U01Codec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared =
        CodecPreflight::prepare<U01Codec>(sequence, options, CodecPreflight::LongMoves::leftToWriter);
    const auto& blocks = prepared.sequence.blocks;

    // Records are written in place after the header; room for a block's records and the
    // colour change after it is made before the block, the pieces of a split move each.
    std::size_t estimate = 2;
    for (const auto& block : blocks)
        estimate += block.stitches().size() + 1;
    Bytes data(headerSize + 3 * estimate, 0);
    std::size_t used = headerSize;
    auto reserve = [&](std::size_t records) { reserveAfter(data, used, 3 * records); };
    auto put = [&](std::uint8_t flags, std::uint8_t a, std::uint8_t b) { store(data, used, flags, a, b); };
    Point pen;
    std::int64_t needle = 1;
    auto colorChange = [&] {
        // The value added to the base runs from 1 to 13 and then 0: the first change writes 0xEA,
        // the thirteenth 0xF6, the fourteenth 0xE9 and the fifteenth 0xEA again.
        const std::int64_t k = needle % needleCycle;
        needle = k + 1;
        put(static_cast<std::uint8_t>(colorChangeBase + k), 0, 0);
    };
    // Split stitches add their pieces to the sewn extent.
    Bounds sewn = prepared.sequence.sewnBounds();

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& stitches = blocks[i].stitches();
        reserve(stitches.size() + 1);
        for (const Stitch& record : stitches) {
            if (record.kind <= Kind::jump) [[likely]] {
                const bool jump = record.kind == Kind::jump;
                CodecPreflight::moveWithin(
                    pen, record.point, maxDelta, [&](std::int64_t pieces) { reserve(std::size_t(pieces) + stitches.size() + 1); },
                    [&](Point to, bool piece) __attribute__((always_inline)) {
                        // Jumps sew nothing, so their pieces must not widen the extent.
                        if (piece && !jump)
                            sewn.include(to);
                        // The address is taken anew for each piece, because growing the buffer can
                        // move it. putMove neither checks for room nor advances the position, so
                        // the reservation must come before it and the step of 3 after.
                        putMove(data.data() + used, std::int64_t(to.x) - pen.x, std::int64_t(to.y) - pen.y, jump);
                        used += 3;
                        pen = to;
                    });
                continue;
            }
            switch (record.kind) {
            case Kind::trim: put(recordTrim, 0, 0); break;
            case Kind::stop: put(recordStop, 0, 0); break;
            case Kind::colorChange: colorChange(); break;
            default: break;
            }
        }
        if (i + 1 < blocks.size() && (stitches.empty() || stitches.back().kind != Kind::colorChange))
            colorChange();
    }
    reserve(1);
    put(recordEnd, 0, 0);
    // Leaves out the end record: ten moves and the end record take 33 bytes, so this is 11 - 1 =
    // 10, while the header field stores 11.
    const std::int64_t records = std::int64_t((used - headerSize) / 3) - 1;
    data.resize(used);
    std::fill(data.begin(), data.begin() + signatureSize, signatureByte);

    // The record count is a 32-bit field.
    requireCountFits(records + 1, std::numeric_limits<std::uint32_t>::max(), CodecError::Limit::maxStitches);

    // Without sewn points the extent fields stay zero. Negating y swaps its limits: minY = -20 and
    // maxY = 50 are stored as -50 first and 20 last.
    if (!sewn.isEmpty()) {
        putInt16LEClamped(data, boundsAt, sewn.minX);
        putInt16LEClamped(data, boundsAt + 2, -std::int64_t(sewn.maxY));
        putInt16LEClamped(data, boundsAt + 4, sewn.maxX);
        putInt16LEClamped(data, boundsAt + 6, -std::int64_t(sewn.minY));
    }
    // Low byte first: a stored count of 300 becomes 0x2C, 0x01, 0, 0.
    for (int k = 0; k < 4; ++k)
        data[recordCountAt + std::size_t(k)] = static_cast<std::uint8_t>((records + 1) >> (8 * k) & 0xFF);
    const Point last = lastNeedlePoint(blocks);
    // Y is negated here as in the extent fields, though not in the records.
    putInt16LEClamped(data, lastPositionAt, last.x);
    putInt16LEClamped(data, lastPositionAt + 2, -std::int64_t(last.y));

    prepared.report.stitchesWritten = records;
    return WriteResult{std::move(data), std::move(prepared.report)};
}

} // namespace qm
