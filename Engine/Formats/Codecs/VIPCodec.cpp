/*
 * Reads and writes VIP files: a 46-byte header, a scrambled RGB section and three compressed
 * streams that hold the command, x and y byte of each record. Reading checks counts and offsets
 * first, unscrambles the colours, decompresses the streams, then walks them in step, adding signed
 * deltas to a running position and cutting a new block at each colour change. Writing takes a plan
 * of segments and commands from HUSStitchStreams, adds the colour section and lets the shared
 * writer build the file. The class limits bound both directions: 100 colours of 4 bytes exactly
 * fill the 400-byte scramble table.
 */
#include "Engine/Formats/Codecs/VIPCodec.h"

#include <algorithm>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/HUSCompression.h"
#include "Engine/Formats/Codecs/HUSStitchStreams.h"
#include "Engine/Formats/IntegerWriters.h"

namespace qm {

// The colour-section key of the VIP format as published in public format descriptions.
const std::array<std::uint8_t, 400> VIPCodec::colorScrambleTable{
    0x2E, 0x82, 0xE4, 0x6F, 0x38, 0xA9, 0xDC, 0xC6, 0x7B, 0xB6, 0x28, 0xAC, 0xFD, 0xAA, 0x8A, 0x4E, //
    0x76, 0x2E, 0xF0, 0xE4, 0x25, 0x1B, 0x8A, 0x68, 0x4E, 0x92, 0xB9, 0xB4, 0x95, 0xF0, 0x3E, 0xEF, //
    0xF7, 0x40, 0x24, 0x18, 0x39, 0x31, 0xBB, 0xE1, 0x53, 0xA8, 0x1F, 0xB1, 0x3A, 0x07, 0xFB, 0xCB, //
    0xE6, 0x00, 0x81, 0x50, 0x0E, 0x40, 0xE1, 0x2C, 0x73, 0x50, 0x0D, 0x91, 0xD6, 0x0A, 0x5D, 0xD6, //
    0x8B, 0xB8, 0x62, 0xAE, 0x47, 0x00, 0x53, 0x5A, 0xB7, 0x80, 0xAA, 0x28, 0xF7, 0x5D, 0x70, 0x5E, //
    0x2C, 0x0B, 0x98, 0xE3, 0xA0, 0x98, 0x60, 0x47, 0x89, 0x9B, 0x82, 0xFB, 0x40, 0xC9, 0xB4, 0x00, //
    0x0E, 0x68, 0x6A, 0x1E, 0x09, 0x85, 0xC0, 0x53, 0x81, 0xD1, 0x98, 0x89, 0xAF, 0xE8, 0x85, 0x4F, //
    0xE3, 0x69, 0x89, 0x03, 0xA1, 0x2E, 0x8F, 0xCF, 0xED, 0x91, 0x9F, 0x58, 0x1E, 0xD6, 0x84, 0x3C, //
    0x09, 0x27, 0xBD, 0xF4, 0xC3, 0x90, 0xC0, 0x51, 0x1B, 0x2B, 0x63, 0xBC, 0xB9, 0x3D, 0x40, 0x4D, //
    0x62, 0x6F, 0xE0, 0x8C, 0xF5, 0x5D, 0x08, 0xFD, 0x3D, 0x50, 0x36, 0xD7, 0xC9, 0xC9, 0x43, 0xE4, //
    0x2D, 0xCB, 0x95, 0xB6, 0xF4, 0x0D, 0xEA, 0xC2, 0xFD, 0x66, 0x3F, 0x5E, 0xBD, 0x69, 0x06, 0x2A, //
    0x03, 0x19, 0x47, 0x2B, 0xDF, 0x38, 0xEA, 0x4F, 0x80, 0x49, 0x95, 0xB2, 0xD6, 0xF9, 0x9A, 0x75, //
    0xF4, 0xD8, 0x9B, 0x1D, 0xB0, 0xA4, 0x69, 0xDB, 0xA9, 0x21, 0x79, 0x6F, 0xD8, 0xDE, 0x33, 0xFE, //
    0x9F, 0x04, 0xE5, 0x9A, 0x6B, 0x9B, 0x73, 0x83, 0x62, 0x7C, 0xB9, 0x66, 0x76, 0xF2, 0x5B, 0xC9, //
    0x5E, 0xFC, 0x74, 0xAA, 0x6C, 0xF1, 0xCD, 0x93, 0xCE, 0xE9, 0x80, 0x53, 0x03, 0x3B, 0x97, 0x4B, //
    0x39, 0x76, 0xC2, 0xC1, 0x56, 0xCB, 0x70, 0xFD, 0x3B, 0x3E, 0x52, 0x57, 0x81, 0x5D, 0x56, 0x8D, //
    0x51, 0x90, 0xD4, 0x76, 0xD7, 0xD5, 0x16, 0x02, 0x6D, 0xF2, 0x4D, 0xE1, 0x0E, 0x96, 0x4F, 0xA1, //
    0x3A, 0xA0, 0x60, 0x59, 0x64, 0x04, 0x1A, 0xE4, 0x67, 0xB6, 0xED, 0x3F, 0x74, 0x20, 0x55, 0x1F, //
    0xFB, 0x23, 0x92, 0x91, 0x53, 0xC8, 0x65, 0xAB, 0x9D, 0x51, 0xD6, 0x73, 0xDE, 0x01, 0xB1, 0x80, //
    0xB7, 0xC0, 0xD6, 0x80, 0x1C, 0x2E, 0x3C, 0x83, 0x63, 0xEE, 0xBC, 0x33, 0x25, 0xE2, 0x0E, 0x7A, //
    0x67, 0xDE, 0x3F, 0x71, 0x14, 0x49, 0x9C, 0x92, 0x93, 0x0D, 0x26, 0x9A, 0x0E, 0xDA, 0xED, 0x6F, //
    0xA4, 0x89, 0x0C, 0x1B, 0xF0, 0xA1, 0xDF, 0xE1, 0x9E, 0x3C, 0x04, 0x78, 0xE4, 0xAB, 0x6D, 0xFF, //
    0x9C, 0xAF, 0xCA, 0xC7, 0x88, 0x17, 0x9C, 0xE5, 0xB7, 0x33, 0x6D, 0xDC, 0xED, 0x8F, 0x6C, 0x18, //
    0x1D, 0x71, 0x06, 0xB1, 0xC5, 0xE2, 0xCF, 0x13, 0x77, 0x81, 0xC5, 0xB7, 0x0A, 0x14, 0x0A, 0x6B, //
    0x40, 0x26, 0xA0, 0x88, 0xD1, 0x62, 0x6A, 0xB3, 0x50, 0x12, 0xB9, 0x9B, 0xB5, 0x83, 0x9B, 0x37, //
};

namespace {

using Kind = Stitch::Kind;

// Magic, counts, extents, offsets and reserved bytes before the colour section.
constexpr std::size_t colorSectionOffset = 46;

// Deltas are stored as two's complement bytes, so 0xFF becomes -1 and 0x80 becomes -128.
std::int32_t signedByte(std::uint8_t b)
{
    return static_cast<std::int8_t>(b);
}

// Also true for a block without stitches, since all_of holds for an empty range. The reader asks
// after appending the end record, so there it means that the last segment did nothing else.
bool onlyEndRecords(const StitchBlock& block)
{
    return std::all_of(block.stitches().begin(), block.stitches().end(),
                       [](const Stitch& s) { return s.kind == Kind::end; });
}

} // namespace

const MachineFormat& VIPCodec::staticFormat()
{
    static const MachineFormat format("vip", "Husqvarna / Pfaff VIP", "Husqvarna / Pfaff", {"vip"},
                                      MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& VIPCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities = [] {
        FormatCapabilities c;
        c.read = true;
        c.write = true;
        c.maxStitches = maxRecords;
        c.maxColors = colorLimit;
        c.storesColorTable = true;
        c.supportsTrim = true;
        c.supportsStop = false;
        // 127 steps of 0.1 mm, the largest distance a signed byte can hold in both directions.
        c.maxStitchDeltaMM = 12.7;
        return c;
    }();
    return capabilities;
}

bool VIPCodec::sniff(ByteView data) const
{
    ByteReader reader(data);
    // The size test has to come first: it keeps the read from running on fewer than 4 bytes, so
    // short input simply gives false. Being little-endian, the magic appears in the file as 5D FC
    // 90 01.
    return reader.remaining() >= 4 && reader.readUInt32LE() == magic;
}

// Each output byte depends on the one before it, so the bytes must be processed in order from the
// start. With the first two table bytes 0x2E and 0x82, plain FF 00 becomes D1 (FF ^ 2E), then 53
// (00 ^ 82 ^ D1).
Bytes VIPCodec::scrambleColors(ByteView plain)
{
    Bytes stored(std::min(plain.size(), colorScrambleTable.size()));
    std::uint8_t previous = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<std::uint8_t>(plain[i] ^ colorScrambleTable[i] ^ previous);
        previous = stored[i];
    }
    return stored;
}

// Undoes scrambleColors by applying the same XORs: D1 53 gives back FF 00.
Bytes VIPCodec::unscrambleColors(ByteView stored)
{
    Bytes plain(std::min(stored.size(), colorScrambleTable.size()));
    std::uint8_t previous = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        plain[i] = static_cast<std::uint8_t>(stored[i] ^ colorScrambleTable[i] ^ previous);
        // The chain runs over the stored byte in both directions. Carrying the plain byte here
        // would garble everything after the first one.
        previous = stored[i];
    }
    return plain;
}

Bytes VIPCodec::decompressStream(ByteView file, std::size_t from, std::size_t to, std::int64_t expectedCount)
{
    // Must precede subspan, since to - from is unsigned and would wrap if the offsets were
    // reversed.
    if (from > to || to > file.size())
        throw CodecError::corrupt("VIP stream offsets overlap or are outside the file");
    Bytes stream;
    try {
        stream = HUSCompression::decompress(file.subspan(from, to - from), expectedCount);
    } catch (const HUSCompression::Error&) {
        // Translated so that callers of the codec see a single error type for damaged files.
        throw CodecError::corrupt("VIP compressed stream is invalid");
    }
    // The reader indexes all three streams with one record counter and no further bounds checks,
    // so each must have exactly this length.
    if (static_cast<std::int64_t>(stream.size()) != expectedCount)
        throw CodecError::corrupt("VIP stream length does not match its header");
    return stream;
}

StitchSequence VIPCodec::read(ByteView data) const
{
    if (data.size() < colorSectionOffset)
        throw CodecError::truncated(static_cast<std::int64_t>(colorSectionOffset),
                                    static_cast<std::int64_t>(data.size()));
    if (!sniff(data))
        throw CodecError::unrecognized();

    // Starts behind the 4 magic bytes. The fields read from here add up to the 46 bytes of the
    // header: 4 + 4 + 4 + 8 + 12 + 14.
    ByteReader reader(data, 4);
    const std::uint32_t records = reader.readUInt32LE();
    const std::uint32_t colorCount = reader.readUInt32LE();
    // Checked before anything is sized from these values, so a damaged header cannot cause a huge
    // allocation.
    if (records < 1 || records > maxRecords || colorCount < 1 || colorCount > colorLimit)
        throw CodecError::corrupt("VIP counts exceed supported limits");
    reader.read(8);
    const std::uint64_t commandOffset = reader.readUInt32LE();
    const std::uint64_t xOffset = reader.readUInt32LE();
    const std::uint64_t yOffset = reader.readUInt32LE();
    reader.read(14);
    // The strict order makes every compressed stream at least one byte long and keeps the colours
    // clear of them. The 64-bit arithmetic cannot wrap. With 2 colours the commands may start at
    // 54 at the earliest.
    if (!(colorSectionOffset + 4 * std::uint64_t{colorCount} <= commandOffset && commandOffset < xOffset &&
          xOffset < yOffset && yOffset < data.size()))
        throw CodecError::corrupt("VIP stream offsets overlap or are outside the file");

    const Bytes plain = unscrambleColors(reader.read(4 * std::int64_t{colorCount}));
    StitchSequence sequence;
    for (std::size_t k = 0; k < colorCount; ++k) {
        ColorStop stop;
        // The fourth byte of each entry is ignored. The colour limit keeps these indexes inside
        // the 400 bytes that unscrambling can return.
        stop.rgb = RGB(plain[4 * k], plain[4 * k + 1], plain[4 * k + 2]);
        sequence.colors.push_back(stop);
    }

    // Each stream ends where the next one begins, and the last runs to the end of the file.
    const Bytes commands = decompressStream(data, commandOffset, xOffset, records);
    const Bytes xs = decompressStream(data, xOffset, yOffset, records);
    const Bytes ys = decompressStream(data, yOffset, data.size(), records);

    // At most 2,000,000 moves of 128 units: positions stay far inside 32 bits.
    std::int32_t x = 0, y = 0;
    DecodedBlock block(0);
    block.reserve(records + 1);
    for (std::size_t i = 0; i < records; ++i) {
        const bool moved = xs[i] != 0 || ys[i] != 0;
        const std::int32_t nx = x + signedByte(xs[i]);
        // The file counts y in the opposite direction, so the delta is subtracted: a stored 5
        // lowers y by 5.
        const std::int32_t ny = y - signedByte(ys[i]);
        switch (commands[i]) {
        case HUSCommand::stitch:
            x = nx, y = ny;
            block.append(Stitch::stitchTo(Point(x, y)));
            break;
        case HUSCommand::jump:
            x = nx, y = ny;
            block.append(Stitch::jumpTo(Point(x, y)));
            break;
        case HUSCommand::colorChange:
            block.append(Stitch::colorChange);
            // The argument is worked out before the push, so it equals the index that the
            // following block will take: 1 at the first colour change.
            sequence.blocks.push_back(block.takeKeepingBuffer(static_cast<std::int64_t>(sequence.blocks.size()) + 1));
            // A move stored with the colour change belongs to the new block, and becomes a jump
            // there so that nothing is sewn on the way.
            if (moved) {
                x = nx, y = ny;
                block.append(Stitch::jumpTo(Point(x, y)));
            }
            break;
        case HUSCommand::trim:
            if (moved)
                throw CodecError::corrupt("VIP moving trim command is unsupported");
            block.append(Stitch::trim);
            break;
        case HUSCommand::end:
            // An end record may carry a last move, which is kept as a stitch before the end.
            if (moved) {
                x = nx, y = ny;
                block.append(Stitch::stitchTo(Point(x, y)));
            }
            block.append(Stitch::end);
            sequence.blocks.push_back(block.take(0));
            // A colour change directly before the end would leave a block holding just the end
            // record. It is dropped and its end goes to the block before, which then closes with
            // colour change, end.
            if (sequence.blocks.size() >= 2 && onlyEndRecords(sequence.blocks.back())) {
                sequence.blocks.pop_back();
                sequence.blocks.back().append(Stitch::end);
            }
            // Surplus colours are accepted, but every block needs one: 3 blocks with 2 colours are
            // rejected.
            if (sequence.colors.size() < sequence.blocks.size())
                throw CodecError::corrupt("VIP thread table is shorter than its stitch segments");
            return sequence;
        default: throw CodecError::corrupt("VIP contains an unsupported stitch command");
        }
    }
    // Reached when all declared records were used up without an end command. The first end command
    // returns at once, so records after it are not looked at.
    throw CodecError::corrupt("VIP is missing its end command");
}

CodecPreflight::Prepared VIPCodec::prepareForWrite(const StitchSequence& sequence, const WriteOptions& options)
{
    return HUSStitchStreams::prepare(sequence, options, staticFormat(), staticCapabilities());
}

WriteResult VIPCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    HUSStitchStreams::Planned planned =
        HUSStitchStreams::plan(sequence, options, staticFormat(), staticCapabilities());
    // A reference into planned, so the report may be moved out only after writeFile has used the
    // plan.
    CodecPreflight::Prepared& prepared = planned.prepared;

    const std::vector<std::int64_t>& segments = planned.segments;
    const auto colorCount = static_cast<std::int64_t>(segments.size());
    if (colorCount > colorLimit)
        throw CodecError::limitExceeded(CodecError::Limit::maxColors, colorLimit, colorCount);

    const std::int64_t records = planned.commands;
    // The count fields are never written wrapped or beyond what readers accept.
    requireCountFits(records, maxRecords, CodecError::Limit::maxStitches);

    Bytes plain;
    plain.reserve(segments.size() * 4);
    const auto& colors = prepared.sequence.colors;
    // Each segment names its colour by index, so a colour used by two segments is written twice.
    // An index outside the palette falls back to black rather than failing.
    for (std::int64_t index : segments) {
        const RGB rgb = index >= 0 && index < static_cast<std::int64_t>(colors.size())
                            ? colors[static_cast<std::size_t>(index)].rgb
                            : RGB(0, 0, 0);
        plain.insert(plain.end(), {rgb.r, rgb.g, rgb.b, 1});
    }

    const std::uint64_t c = segments.size();
    // These 10 bytes and the 4-byte value after them are the 14 that the reader skips between the
    // stream offsets and the colours.
    Bytes section(10, 0);
    // The position just behind the colours and the list of ones, at 4 bytes each per segment: 62
    // for 2 segments.
    appendUInt32LE(section, 46 + 8 * c);
    // The colour limit checked above guarantees that scrambling does not cut the section short at
    // 400 bytes.
    const Bytes stored = scrambleColors(plain);
    section.insert(section.end(), stored.begin(), stored.end());
    for (std::uint64_t k = 0; k < c; ++k)
        appendUInt32LE(section, 1);
    appendUInt32LE(section, 0);
    appendUInt16LE(section, 0);
    Bytes out = HUSStitchStreams::writeFile(planned, magic, c, section);

    // VIP keeps RGB colours: nothing is lost to a palette.
    prepared.report.stitchesWritten = records;
    return WriteResult{std::move(out), std::move(prepared.report)};
}

} // namespace qm
