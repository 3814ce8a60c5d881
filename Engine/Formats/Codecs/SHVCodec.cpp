/*
 * Decodes Husqvarna Viking SHV data into blocks cut by colour; writing is refused. Reading runs
 * straight through the file with a ByteReader: it skips the header text, name and preview,
 * collects a record count and palette colour per entry, then decodes the stitches. A block is cut
 * when the units used reach the current colour's count, so the units added for each kind of record
 * decide where colours change.
 */
#include "Engine/Formats/Codecs/SHVCodec.h"

#include <optional>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/Color/MachinePalettes.h"

namespace qm {

namespace {

// 32-bit two's-complement addition, wrapping around (long jumps can add up without bound).
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b)
{
    // Unsigned arithmetic wraps by definition, whereas signed overflow would be undefined:
    // 2147483647 + 1 gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t signedByte(std::uint8_t b)
{
    return static_cast<std::int8_t>(b);
}

std::int32_t readInt16BE(ByteReader& reader)
{
    return static_cast<std::int16_t>(reader.readUInt16BE());
}

} // namespace

const MachineFormat& SHVCodec::staticFormat()
{
    static const MachineFormat format("shv", "Husqvarna Viking SHV", "Husqvarna Viking", {"shv"},
                                      MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& SHVCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities = [] {
        FormatCapabilities c;
        c.read = true;
        c.write = false;
        c.storesColorTable = true;
        c.supportsTrim = false;
        c.supportsStop = false;
        c.maxStitchDeltaMM = 12.7;
        return c;
    }();
    return capabilities;
}

bool SHVCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

WriteResult SHVCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return writeUnsupported(sequence, options);
}

StitchSequence SHVCodec::read(ByteView data) const
{
    ByteReader reader(data);
    reader.read(86);                      // header text
    reader.read(reader.readUInt8());      // design name
    const std::int64_t width = reader.readUInt8();
    const std::int64_t height = reader.readUInt8();
    // An odd last row still takes a full row of bytes: height 5 and width 10 skip 3 * 10 + 4 = 34
    // bytes.
    reader.read((height + 1) / 2 * width + 4); // preview bitmap, two rows a byte
    const std::uint8_t colorCount = reader.readUInt8();
    reader.read(18);

    StitchSequence sequence;
    std::vector<std::int64_t> recordCounts;
    // Each entry is 14 bytes: a four-byte count, a palette index and nine skipped bytes.
    for (std::uint8_t k = 0; k < colorCount; ++k) {
        recordCounts.push_back(reader.readUInt32BE());
        sequence.colors.push_back(HusqvarnaSHVPalette::colorStop(reader.readUInt8()));
        reader.read(9);
    }

    // The stitch records start two bytes before the end of the colour records.
    reader.offset -= 2;

    std::int32_t x = 0, y = 0;
    bool jumpMode = false;
    std::size_t colour = 0;
    std::optional<std::int64_t> limit;
    // Without colours the limit is 0, which the first record clears below, so the whole design
    // becomes one block.
    if (colorCount > 0)
        limit = recordCounts[0];
    else
        limit = 0;
    std::int64_t units = 0;
    DecodedBlock block(0);

    auto move = [&](std::int32_t dx, std::int32_t dy) {
        x = wrappingAdd(x, dx);
        y = wrappingAdd(y, dy);
        block.append(jumpMode ? Stitch::jumpTo(Point(x, y)) : Stitch::stitchTo(Point(x, y)));
    };

    while (reader.remaining() >= 2) {
        const std::uint8_t b0 = reader.readUInt8();
        const std::uint8_t b1 = reader.readUInt8();
        // A colour's records end where its count of record units is used up. Records after
        // the last colour's count still sew in that colour: there is no colour to change to.
        if (limit && units >= *limit && colour + 1 >= recordCounts.size()) {
            limit.reset();
        } else if (limit && units >= *limit) {
            // The record just read has not been applied yet, so it belongs to the new colour.
            block.append(Stitch::colorChange);
            // The size is taken before the push: closing the first block gives 0 + 1, the colour
            // index of the next one.
            sequence.blocks.push_back(block.takeKeepingBuffer(static_cast<std::int64_t>(sequence.blocks.size()) + 1));
            ++colour;
            limit = colour < recordCounts.size() ? std::optional<std::int64_t>(recordCounts[colour]) : std::nullopt;
            units = 0;
        }
        if (b0 != 0x80) {
            move(signedByte(b0), signedByte(b1));
            units += 1;
            continue;
        }
        switch (b1) {
        case 0x01: {
            const std::int32_t dx = readInt16BE(reader);
            const std::int32_t dy = readInt16BE(reader);
            x = wrappingAdd(x, dx);
            y = wrappingAdd(y, dy);
            block.append(Stitch::jumpTo(Point(x, y)));
            // Short moves after a long jump are jumps too, until code 0x02 switches back to
            // stitching.
            jumpMode = true;
            // Two bytes of code and four of displacement make three two-byte units.
            units += 3;
            break;
        }
        case 0x02:
            jumpMode = false;
            units += 1;
            break;
        // Adds nothing to the design, but must be counted or the next colour change would come
        // late.
        case 0x03: units += 1; break;
        default:
            // Counted as an escape, then read as an ordinary move.
            units += 1;
            // Here 0x80 is the x step itself, -128; the record uses two units in all although it
            // is two bytes long.
            move(-128, signedByte(b1));
            units += 1;
            break;
        }
    }
    block.append(Stitch::end);
    sequence.blocks.push_back(block.take(0));
    return sequence;
}

} // namespace qm
