/*
 * Reads and writes Toyota 10o files as a flat run of three-byte records. Reading turns each record
 * into a relative move or a control in a BlockBuilder, stopping at the end record or an unknown
 * one. Writing runs the preflight, then fills a preallocated buffer through a moving write
 * position, splitting long moves itself, and cuts the buffer to size at the end. Colours are not
 * kept: only the changes between them are stored.
 */
#include "Engine/Formats/Codecs/TenOCodec.h"

#include <algorithm>
#include <cstdint>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/WriterFields.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::size_t recordSize = 3;
constexpr std::uint8_t flagNegativeX = 0x20;
constexpr std::uint8_t flagPositiveY = 0x40;
constexpr std::uint8_t kindMask = 0x1F;
constexpr std::uint8_t kindStitch = 0x00;
constexpr std::uint8_t kindJump = 0x10;

// Under kindMask the control records give 1, 2, 5, 7 and 10, never 0x00 or 0x10, so none can be
// mistaken for a move.
constexpr std::uint8_t recordTrim = 0x81;
constexpr std::uint8_t recordStop = 0x82;
constexpr std::uint8_t recordColorChange = 0x85;
constexpr std::uint8_t recordEnd = 0x87;
constexpr std::uint8_t recordStart = 0x8A;
constexpr std::int64_t maxStep = 255;

} // namespace

const MachineFormat& TenOCodec::staticFormat()
{
    static const MachineFormat format("10o", "Toyota 10o", "Toyota", {"10o"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& TenOCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 25.5,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool TenOCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

StitchSequence TenOCodec::read(ByteView data) const
{
    if (data.size() < recordSize)
        throw CodecError::truncated(std::int64_t(recordSize), std::int64_t(data.size()));

    BlockBuilder builder;
    // One or two leftover bytes are ignored. The offset grows only after a full record, so the
    // unsigned subtraction cannot wrap.
    for (std::size_t at = 0; data.size() - at >= recordSize; at += recordSize) {
        const std::uint8_t flags = data[at];
        const std::uint8_t kind = flags & kindMask;
        if (kind == kindStitch || kind == kindJump) {
            // The y magnitude comes before x: 0x60, 3, 5 is a stitch with dy = +3 and dx = -5.
            const std::int64_t dy = flags & flagPositiveY ? std::int64_t(data[at + 1]) : -std::int64_t(data[at + 1]);
            const std::int64_t dx = flags & flagNegativeX ? -std::int64_t(data[at + 2]) : std::int64_t(data[at + 2]);
            builder.moveBy(dx, dy, "10o");
            builder.block.append(kind == kindStitch ? Stitch::stitchTo(builder.pos) : Stitch::jumpTo(builder.pos));
            continue;
        }
        if (flags == recordTrim)
            builder.block.append(Stitch::trim);
        else if (flags == recordStop)
            builder.block.append(Stitch::stop);
        else if (flags == recordColorChange)
            builder.colorChange();
        else if (flags != recordStart)
            break;
    }
    // A file with just a start and an end record has appended nothing by now and is rejected.
    if (builder.recordCount() == 0)
        throw CodecError::corrupt("10o contains no stitches");
    return std::move(builder).finish();
}

WriteResult TenOCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    // Preflight leaves long moves whole; moveWithin below splits them so that each piece fits
    // maxStep.
    CodecPreflight::Prepared prepared =
        CodecPreflight::prepare<TenOCodec>(sequence, options, CodecPreflight::LongMoves::leftToWriter);
    const auto& blocks = prepared.sequence.blocks;

    // Records are written in place; room for a block's records and the colour change after it
    // is made before the block, the pieces of a split move each.
    std::size_t estimate = 2;
    for (const auto& block : blocks)
        estimate += block.stitches().size() + 1;
    // Sized for the start and end records plus, per block, its records and one colour change: two
    // blocks of 10 records give 2 + 11 + 11 = 24 records, or 72 bytes.
    Bytes data(recordSize * estimate);
    std::size_t used = 0;
    auto reserve = [&](std::size_t records) { reserveAfter(data, used, recordSize * records); };
    auto put = [&](std::uint8_t flags, std::uint8_t a, std::uint8_t b) { store(data, used, flags, a, b); };
    put(recordStart, 0, 0);
    Point pen;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& stitches = blocks[i].stitches();
        reserve(stitches.size() + 1);
        for (const Stitch& record : stitches) {
            if (record.kind <= Kind::jump) [[likely]] {
                static_assert(kindJump == 0x10 && kindStitch == 0 && std::uint8_t(Kind::jump) == 1);
                // The shift maps stitch to 0x00 and jump to 0x10 without a branch; the assertion
                // above guards the values it relies on.
                const auto kind = static_cast<std::uint8_t>(std::uint8_t(record.kind) << 4);
                CodecPreflight::moveWithin(
                    pen, record.point, maxStep, [&](std::int64_t pieces) { reserve(std::size_t(pieces) + stitches.size() + 1); },
                    [&](Point to, bool) __attribute__((always_inline)) {
                        const std::int64_t dx = std::int64_t(to.x) - pen.x;
                        const std::int64_t dy = std::int64_t(to.y) - pen.y;
                        // A jump of dx = -5, dy = 3 is 0x10 | 0x40 | 0x20 = 0x70, then 3 and 5. A
                        // zero step sets no sign bit.
                        put(static_cast<std::uint8_t>(kind | (dy > 0 ? flagPositiveY : 0) | (dx < 0 ? flagNegativeX : 0)),
                            static_cast<std::uint8_t>(dy < 0 ? -dy : dy), static_cast<std::uint8_t>(dx < 0 ? -dx : dx));
                        // Each piece is measured from the one before it, so the pen must advance
                        // per piece and not per record.
                        pen = to;
                    });
                continue;
            }
            switch (record.kind) {
            case Kind::trim: put(recordTrim, 0, 0); break;
            case Kind::stop: put(recordStop, 0, 0); break;
            case Kind::colorChange: put(recordColorChange, 0, 0); break;
            default: break;
            }
        }
        // The reader starts a new colour only at such a record, so a block without one at its end,
        // or an empty block, needs it added here.
        if (i + 1 < blocks.size() && (stitches.empty() || stitches.back().kind != Kind::colorChange))
            put(recordColorChange, 0, 0);
    }
    reserve(1);
    // End records inside blocks fall to the default case and write nothing, so this is the single
    // end mark.
    put(recordEnd, 0, 0);

    // Every record, the start and end ones among them.
    data.resize(used);
    prepared.report.stitchesWritten = std::int64_t(used / recordSize);
    return WriteResult{std::move(data), std::move(prepared.report)};
}

} // namespace qm
