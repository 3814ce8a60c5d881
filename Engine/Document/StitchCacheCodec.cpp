/*
 * Writes the blocks of a stitch sequence as little-endian bytes and rebuilds them from such bytes.
 * Encoding checks the limits in a first pass and writes in a second, so nothing is emitted for a
 * sequence it refuses. Decoding reads front to back through a ByteReader, checks the signature and
 * version before any block, and takes the palette from its caller. Both directions depend on the
 * same field order and sizes, so a change to one needs the same change in the other and a new
 * version number.
 */
#include "Engine/Document/StitchCacheCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

constexpr std::array<std::uint8_t, 4> magic{'Q', 'M', 'S', 'T'};
// A colour index and a record count, 4 bytes each.
constexpr std::size_t blockHeaderSize = 8;
// One kind byte followed by two 4-byte coordinates. The bytes are written singly, so there is no
// padding.
constexpr std::size_t recordSize = 9;

void put16(Bytes& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Lowest byte first, whatever the byte order of the machine: 0x01020304 goes out as 04 03 02 01.
void put32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put64(Bytes& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Needs at least 4 bytes in the view. Each byte is widened to 32 unsigned bits before shifting, so
// a top byte of 0x80 or more does not run into the sign bit of an int.
std::uint32_t le32(ByteView b)
{
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

} // namespace

StitchCacheCodec::Error StitchCacheCodec::Error::unsupportedVersion(std::uint16_t version)
{
    return Error(Case::unsupportedVersion, version);
}

StitchCacheCodec::Error StitchCacheCodec::Error::badKind(std::uint8_t kind)
{
    return Error(Case::badKind, kind);
}

StitchCacheCodec::Error StitchCacheCodec::Error::badMagic()
{
    return Error(Case::badMagic);
}

StitchCacheCodec::Error StitchCacheCodec::Error::truncated()
{
    return Error(Case::truncated);
}

std::string StitchCacheCodec::Error::caseText() const
{
    switch (case_) {
    case Case::unsupportedVersion: return caseWithPayload("unsupportedVersion", formatInteger(value_));
    case Case::badKind: return caseWithPayload("badKind", formatInteger(value_));
    case Case::badMagic: return "badMagic";
    case Case::truncated: return "truncated";
    }
    // Reached only if case_ holds none of the enumerators; the switch has no default.
    return {};
}

std::optional<Bytes> StitchCacheCodec::encode(const StitchSequence& sequence)
{
    constexpr std::uint64_t maxCount = std::numeric_limits<std::uint32_t>::max();
    const auto& blocks = sequence.blocks;
    if (blocks.size() > maxCount)
        return std::nullopt;
    // Summed in 64 bits so that the total can pass the 32-bit limit and be caught below, instead
    // of wrapping round to a small number.
    std::uint64_t records = 0;
    for (const auto& block : blocks) {
        if (block.stitches().size() > maxCount)
            return std::nullopt;
        if (block.colorIndex < std::numeric_limits<std::int32_t>::min() ||
            block.colorIndex > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        records += block.stitches().size();
    }
    // Blocks that each fit can still exceed the limit together, and the header holds the total in
    // 32 bits.
    if (records > maxCount)
        return std::nullopt;

    Bytes out;
    // This is the exact final size: one block with two records takes 24 + 8 + 18 = 50 bytes.
    out.reserve(headerSize + blockHeaderSize * blocks.size() + recordSize * records);
    out.insert(out.end(), magic.begin(), magic.end());
    put16(out, version);
    put16(out, 0);
    put32(out, static_cast<std::uint32_t>(blocks.size()));
    put32(out, static_cast<std::uint32_t>(records));
    put64(out, 0);
    for (const auto& block : blocks) {
        // The range check above makes the narrowing lossless. A negative index keeps its two's
        // complement bits, so -1 is stored as FF FF FF FF.
        put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(block.colorIndex)));
        put32(out, static_cast<std::uint32_t>(block.stitches().size()));
        for (const Stitch& s : block.stitches()) {
            out.push_back(static_cast<std::uint8_t>(s.kind));
            put32(out, static_cast<std::uint32_t>(s.point.x));
            put32(out, static_cast<std::uint32_t>(s.point.y));
        }
    }
    return out;
}

StitchSequence StitchCacheCodec::decode(ByteView data, const std::vector<ColorStop>& colors)
{
    // With the whole header known to be there, the reads up to the first block cannot run short.
    if (data.size() < headerSize)
        throw Error::truncated();
    try {
        ByteReader reader(data);
        ByteView head = reader.read(4);
        if (!std::equal(magic.begin(), magic.end(), head.begin()))
            throw Error::badMagic();
        std::uint16_t fileVersion = reader.readUInt16LE();
        // Only an exact match is accepted, so older and newer numbers are both refused, and the
        // error carries the number found.
        if (fileVersion != version)
            throw Error::unsupportedVersion(fileVersion);
        reader.read(2);
        std::uint32_t blockCount = reader.readUInt32LE();
        // Skips the record total and the 8 zero bytes. The loops below run on the block count and
        // on each block's own record count.
        reader.read(4 + 8);

        StitchSequence sequence;
        sequence.colors = colors;
        // Never reserve more blocks than the remaining bytes could hold.
        sequence.blocks.reserve(std::min<std::size_t>(blockCount, reader.remaining() / blockHeaderSize));
        for (std::uint32_t b = 0; b < blockCount; ++b) {
            auto colorIndex = static_cast<std::int32_t>(reader.readUInt32LE());
            std::uint32_t count = reader.readUInt32LE();
            StitchBlock block(colorIndex);
            // The count comes from the file, so the reservation is capped by what is left: a count
            // of 4 billion with 90 bytes remaining reserves 10 records. The loop still runs to the
            // stated count and fails when a read comes up short.
            block.reserve(std::min<std::size_t>(count, reader.remaining() / recordSize));
            for (std::uint32_t i = 0; i < count; ++i) {
                ByteView record = reader.read(recordSize);
                std::uint8_t kind = record[0];
                // Checked before the cast below, so no Stitch is built from a code above
                // Kind::end. A new kind placed after it would need this bound moved.
                if (kind > static_cast<std::uint8_t>(Stitch::Kind::end))
                    throw Error::badKind(kind);
                // Byte 0 is the kind, bytes 1 to 4 are x and bytes 5 to 8 are y; the casts to
                // signed restore negative coordinates.
                Point point(static_cast<std::int32_t>(le32(record.subspan(1))),
                            static_cast<std::int32_t>(le32(record.subspan(5))));
                block.append(Stitch(static_cast<Stitch::Kind>(kind), point));
            }
            sequence.blocks.push_back(std::move(block));
        }
        return sequence;
    } catch (const CodecError& e) {
        if (e.kind() == CodecError::Case::truncated)
            throw Error::truncated();
        throw;
    }
}

} // namespace qm
