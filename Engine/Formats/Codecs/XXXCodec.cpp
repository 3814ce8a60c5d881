/*
 * Converts between stitch sequences and the XXX byte layout. Reading skips the header, replays the
 * relative records through a BlockBuilder that holds the current position, and goes on to the
 * colour table once the end record stops the loop. Writing takes the sequence from CodecPreflight,
 * stores records behind a zeroed header while pen follows the last point written, fills in the
 * header once counts, extents and end offset are known, and then appends the end record and colour
 * table. The file's y axis runs opposite to the sequence's, so both directions negate y.
 */
#include "Engine/Formats/Codecs/XXXCodec.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/ReadBackColors.h"
#include "Engine/Formats/WriterFields.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

// A record's first byte selects its form: 0x7D and 0x7E open a 5-byte long jump, 0x7F a 4-byte
// control record, and any other value is the x delta of a 2-byte stitch. A stitch can therefore
// not use 125, 126 or 127 as its x delta.
constexpr std::uint8_t longJumpA = 0x7D;
constexpr std::uint8_t longJumpB = 0x7E;
constexpr std::uint8_t control = 0x7F;
constexpr std::uint8_t codeJump = 0x01;
constexpr std::uint8_t codeTrim = 0x03;
constexpr std::uint8_t codeColorChange = 0x08;
// Longest step of one written record, matching the 12.3 mm in the capabilities. At 123 (0x7B) the
// x byte of a stitch stays below the marker 0x7D.
constexpr std::int64_t shortStep = 123;

// Byte offsets into the header. The two counts and the end offset are written as 32 bits, the
// extents and the last position as 16 bits.
constexpr std::size_t recordCountAt = 23;
constexpr std::size_t colorCountAt = 39;
constexpr std::size_t widthAt = 45;
constexpr std::size_t heightAt = 47;
constexpr std::size_t lastXAt = 49;
constexpr std::size_t lastYAt = 51;
constexpr std::size_t leftAt = 53;
constexpr std::size_t bottomAt = 55;
constexpr std::size_t constantAt = 242;
constexpr std::size_t endOffsetAt = 252;

std::int64_t signedByte(std::uint8_t b)
{
    // 0x85 is 133, and 133 - 256 gives -123.
    return b < 0x80 ? std::int64_t(b) : std::int64_t(b) - 256;
}

std::int64_t signed16(std::uint32_t v)
{
    // 0xFFFE is 65534 and becomes -2; 0x7FFF stays 32767.
    return v < 0x8000 ? std::int64_t(v) : std::int64_t(v) - 0x10000;
}

std::int64_t clamp(std::int64_t value, std::int64_t lo, std::int64_t hi)
{
    return std::max(lo, std::min(hi, value));
}

void put32(Bytes& out, std::size_t at, std::int64_t value)
{
    // Least significant byte first: 300 (0x12C) is stored as 2C 01 00 00. The caller must provide
    // four bytes at the offset, since no bound is checked here.
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
}

} // namespace

const MachineFormat& XXXCodec::staticFormat()
{
    static const MachineFormat format("xxx", "Singer / Compucon XXX", "Singer", {"xxx"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& XXXCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = colorEntries,
        .storesColorTable = true,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 12.3,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool XXXCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

StitchSequence XXXCodec::read(ByteView data) const
{
    const std::size_t n = data.size();
    // With a full header present, the read at a fixed offset below stays inside the data.
    if (n < headerSize)
        throw CodecError::truncated(std::int64_t(headerSize), std::int64_t(n));
    const std::size_t colorCount = readUInt16LE(data, colorCountAt);

    BlockBuilder builder;
    std::size_t o = headerSize;
    // Where the colour entries begin: 2 bytes after the end record, or after the data.
    std::size_t colorsAt = n + 2;
    while (o < n) {
        const std::size_t left = n - o;
        const std::uint8_t b0 = data[o];
        if (b0 == longJumpA || b0 == longJumpB) {
            if (left < 5)
                throw CodecError::truncated(5, std::int64_t(left));
            const std::int64_t dx = signed16(readUInt16LE(data, o + 1));
            const std::int64_t dy = signed16(readUInt16LE(data, o + 3));
            builder.moveBy(dx, -dy, "XXX");
            builder.block.append(Stitch::jumpTo(builder.pos));
            o += 5;
            continue;
        }
        // Both remaining forms need at least two bytes, so a lone trailing byte is refused before
        // b1 is read.
        if (left < 2)
            throw CodecError::truncated(2, std::int64_t(left));
        const std::uint8_t b1 = data[o + 1];
        if (b0 == control) {
            if (left < 4)
                throw CodecError::truncated(4, std::int64_t(left));
            const std::int64_t dx = signedByte(data[o + 2]);
            const std::int64_t dy = signedByte(data[o + 3]);
            // The whole control record is consumed before its code is examined. A code that no
            // branch handles is thus skipped without moving the position, and colorsAt counts from
            // behind the end record.
            o += 4;
            if (b1 == codeJump) {
                builder.moveBy(dx, -dy, "XXX");
                builder.block.append(Stitch::jumpTo(builder.pos));
            } else if (b1 == codeTrim) {
                builder.block.append(Stitch::trim);
                // A trim may carry a move of its own, which becomes a jump after the trim; a zero
                // move adds no jump.
                if (dx != 0 || dy != 0) {
                    builder.moveBy(dx, -dy, "XXX");
                    builder.block.append(Stitch::jumpTo(builder.pos));
                }
            } else if (b1 >= 0x08 && b1 <= 0x17) {
                // All sixteen codes from 0x08 to 0x17 are taken as a colour change; the writer
                // uses just 0x08.
                builder.colorChange();
            } else if (b1 == 0x18 || b1 == 0x7F) {
                colorsAt = o + 2;
                break;
            }
            continue;
        }
        builder.moveBy(signedByte(b0), -signedByte(b1), "XXX");
        builder.block.append(Stitch::stitchTo(builder.pos));
        o += 2;
    }

    std::vector<ColorStop> colors;
    // The test colorsAt <= n must come first, because n - colorsAt is unsigned and would wrap.
    // Without an end record colorsAt is n + 2 and no colour is read; a table cut short yields its
    // complete entries.
    for (std::size_t i = 0; i < colorCount && colorsAt <= n && n - colorsAt >= 4; ++i, colorsAt += 4) {
        ColorStop stop;
        stop.rgb = RGB(data[colorsAt + 1], data[colorsAt + 2], data[colorsAt + 3]);
        colors.push_back(stop);
    }
    return std::move(builder).finish(std::move(colors));
}

WriteResult XXXCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared =
        CodecPreflight::prepare<XXXCodec>(sequence, options, CodecPreflight::LongMoves::leftToWriter);
    const auto& colors = prepared.sequence.colors;
    const auto& blocks = prepared.sequence.blocks;

    // Records are written in place after the header; room for a block's records (at most 4
    // bytes each) and the colour change after it is made before the block, the pieces of a
    // split move each.
    constexpr std::size_t mostPerRecord = 4;
    // Ten records need at most 44 bytes: 4 for each and 4 for the colour change. Stitches take
    // only 2, so this bound holds until a move is split.
    std::size_t estimate = 0;
    for (const auto& block : blocks)
        estimate += mostPerRecord * block.stitches().size() + 4;
    Bytes data(headerSize + estimate, 0);
    std::size_t used = headerSize;
    auto reserve = [&](std::size_t bytes) { reserveAfter(data, used, bytes); };
    auto put4 = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { store(data, used, a, b, c, d); };
    std::int64_t records = 0;
    // The point the written records have reached. Each delta is measured from it, so it must move
    // on after every piece.
    Point pen;
    ReadBackColors readBack;
    auto colorChange = [&] {
        put4(control, codeColorChange, 0x00, 0x00);
        ++records;
        readBack.colorChange();
    };
    // Keeps the low eight bits, the two's complement form: -5 becomes 0xFB.
    auto byte = [](std::int64_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    // Split stitches add their pieces to the sewn extent.
    Bounds sewn = prepared.sequence.sewnBounds();

    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const StitchBlock& block = blocks[k];
        const RGB rgb = blockRGB(colors, block);
        const auto& stitches = block.stitches();
        reserve(mostPerRecord * stitches.size() + 4);
        for (const Stitch& record : stitches) {
            switch (record.kind) {
            case Kind::stitch:
            case Kind::jump: {
                const bool jump = record.kind == Kind::jump;
                // The preflight left long moves to this writer, so they are cut here. The first
                // callback makes room for the pieces plus a full block of records; the second
                // writes one record per piece.
                CodecPreflight::moveWithin(
                    pen, record.point, shortStep,
                    [&](std::int64_t pieces) { reserve(mostPerRecord * (std::size_t(pieces) + stitches.size()) + 4); },
                    [&](Point to, bool piece) __attribute__((always_inline)) {
                        // Unsplit stitches are already in the sewn extent, and jump pieces do not
                        // belong to it.
                        if (piece && !jump)
                            sewn.include(to);
                        // Taken afresh for each record, since growing data can move its storage.
                        std::uint8_t* at = data.data() + used;
                        if (jump) {
                            const std::int64_t dx = clamp(std::int64_t(to.x) - pen.x, -128, 127);
                            const std::int64_t dy = clamp(std::int64_t(pen.y) - to.y, -128, 127);
                            at[0] = control;
                            at[1] = codeJump;
                            at[2] = byte(dx);
                            at[3] = byte(dy);
                            used += 4;
                            readBack.record(false, rgb);
                        } else {
                            const std::int64_t dx = std::int64_t(to.x) - pen.x;
                            const std::int64_t dy = std::int64_t(to.y) - pen.y;
                            at[0] = byte(dx);
                            at[1] = byte(-dy);
                            used += 2;
                            readBack.record(true, rgb);
                        }
                        ++records;
                        pen = to;
                    });
                break;
            }
            case Kind::trim:
                put4(control, codeTrim, 0x00, 0x00);
                readBack.record(false, rgb);
                ++records;
                break;
            // Both kinds share one record, so a stop reads back as a colour change.
            case Kind::stop:
            case Kind::colorChange: colorChange(); break;
            case Kind::end: break;
            }
        }
        // A block boundary needs a colour change unless the block's last record already wrote one;
        // a second would be read as another change. The last block gets none, and the empty test
        // protects back().
        if (k + 1 < blocks.size() && (stitches.empty() || stitches.back().kind != Kind::colorChange))
            colorChange();
    }
    data.resize(used);
    const std::size_t endOffset = data.size();

    // One colour entry per block as the reader will see them, so that reused colours read back;
    // the header counts exactly the entries that carry a colour.
    const std::vector<RGB> entries = std::move(readBack).finish();
    const auto blockCount = static_cast<std::int64_t>(entries.size());
    // With 25 entries, 21 are stored and 4 are reported as lost, unless the report already holds a
    // loss of this kind.
    const std::int64_t stored = std::min(blockCount, colorEntries);
    if (blockCount > colorEntries && !prepared.report.loss(CompatibilityReport::LossKind::colorsExceedLimit))
        prepared.report.add(CompatibilityReport::LossKind::colorsExceedLimit, blockCount - colorEntries,
                            formatInteger(blockCount) + " color blocks, format allows " + formatInteger(colorEntries));

    // The limits are checked before the fields are filled, because put32 drops higher bits
    // silently.
    requireCountFits(records, std::numeric_limits<std::uint32_t>::max(), CodecError::Limit::maxStitches);
    if (endOffset > std::numeric_limits<std::uint32_t>::max())
        throw CodecError::corrupt("XXX stitch section exceeds the 32-bit end offset");

    put32(data, recordCountAt, records);
    put32(data, colorCountAt, stored);
    // When nothing is sewn, these four fields keep the zeros the buffer was created with.
    if (!sewn.isEmpty()) {
        putInt16LEClamped(data, widthAt, std::int64_t(sewn.maxX) - sewn.minX);
        putInt16LEClamped(data, heightAt, std::int64_t(sewn.maxY) - sewn.minY);
        putInt16LEClamped(data, leftAt, -std::int64_t(sewn.minX));
        putInt16LEClamped(data, bottomAt, sewn.maxY);
    }
    const Point last = lastNeedlePoint(blocks);
    putInt16LEClamped(data, lastXAt, last.x);
    putInt16LEClamped(data, lastYAt, -std::int64_t(last.y));
    data[constantAt] = 0x20;
    put32(data, endOffsetAt, std::int64_t(endOffset));

    // The first four bytes are the end record that stops the reader; the two zeros are the gap it
    // steps over to reach the colours.
    data.insert(data.end(), {control, control, 0x02, 0x14, 0x00, 0x00});
    // The table has its full length of 21 entries, 84 bytes, whatever the design uses. The count
    // in the header tells the reader how many of them are real.
    for (std::int64_t i = 0; i < colorEntries; ++i) {
        if (i < stored) {
            const RGB& rgb = entries[static_cast<std::size_t>(i)];
            data.insert(data.end(), {0x00, rgb.r, rgb.g, rgb.b});
        } else {
            data.insert(data.end(), {0x00, 0x00, 0x00, 0x00});
        }
    }
    data.insert(data.end(), {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x01});

    // Counts split pieces, jumps, trims and colour changes as well as stitches, but not the end
    // record.
    prepared.report.stitchesWritten = records;
    return WriteResult{std::move(data), std::move(prepared.report)};
}

} // namespace qm
