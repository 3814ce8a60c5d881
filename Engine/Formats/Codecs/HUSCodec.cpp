/*
 * Reads and writes HUS files, whose stitches lie in three parallel compressed streams. The reader
 * validates the counts and offsets, expands the streams and combines entry i of each into one
 * record, tracking an absolute position as it goes. The writer lets HUSStitchStreams plan the
 * records and segments, maps each segment's colour to the nearest palette row, and has the file
 * assembled from the plan. Losses found on the way are added to the report inside the plan, which
 * is returned with the data.
 */
#include "Engine/Formats/Codecs/HUSCodec.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/HUSCompression.h"
#include "Engine/Formats/Codecs/HUSStitchStreams.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Formats/IntegerWriters.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::size_t headerSize = 42;

std::int32_t signedByte(std::uint8_t b)
{
    return static_cast<std::int8_t>(b);
}

// 32-bit two's-complement addition, wrapping around.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b)
{
    // The sum is formed unsigned because signed overflow is undefined in C++.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Holds for an empty block too.
bool onlyEndRecords(const StitchBlock& block)
{
    return std::all_of(block.stitches().begin(), block.stitches().end(),
                       [](const Stitch& s) { return s.kind == Kind::end; });
}

std::int64_t squaredDistance(const RGB& a, const RGB& b)
{
    const std::int64_t dr = std::int64_t{a.r} - b.r, dg = std::int64_t{a.g} - b.g, db = std::int64_t{a.b} - b.b;
    return dr * dr + dg * dg + db * db;
}

// The nearest row of the HUS palette; the lowest index wins a tie.
const IndexedPaletteEntry& nearestRow(const RGB& color)
{
    const auto& rows = HusqvarnaHUSPalette::entries();
    std::size_t best = 0;
    // Starts from row 0, so the palette must have at least one row.
    std::int64_t bestDistance = squaredDistance(rows[0].rgb, color);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::int64_t d = squaredDistance(rows[i].rgb, color);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return rows[best];
}

} // namespace

const MachineFormat& HUSCodec::staticFormat()
{
    static const MachineFormat format("hus", "Husqvarna Viking HUS", "Husqvarna Viking", {"hus"},
                                      MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& HUSCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities = [] {
        FormatCapabilities c;
        c.read = true;
        c.write = true;
        c.maxStitches = maxRecords;
        // The limit is exclusive, so the largest table has 9,999 entries.
        c.maxColors = colorLimit - 1;
        c.storesColorTable = true;
        c.supportsTrim = true;
        c.supportsStop = false;
        c.maxStitchDeltaMM = 12.7;
        return c;
    }();
    return capabilities;
}

bool HUSCodec::sniff(ByteView data) const
{
    ByteReader reader(data);
    if (reader.remaining() < 4)
        return false;
    const std::uint32_t magic = reader.readUInt32LE();
    return std::find(magics.begin(), magics.end(), magic) != magics.end();
}

// The order of the offsets is checked first, since the unsigned length to - from would otherwise
// wrap. The result may hold one byte more than expectedCount, because the decompressor stops only
// after passing it.
Bytes HUSCodec::decompressStream(ByteView file, std::size_t from, std::size_t to, std::int64_t expectedCount)
{
    if (from > to || to > file.size())
        throw HUSCompression::Error::truncated();
    return HUSCompression::decompress(file.subspan(from, to - from), expectedCount);
}

StitchSequence HUSCodec::read(ByteView data) const
{
    if (data.size() < headerSize)
        throw CodecError::truncated(static_cast<std::int64_t>(headerSize), static_cast<std::int64_t>(data.size()));
    if (!sniff(data))
        throw CodecError::unrecognized();

    // The reads from here to the colour table add up to the fixed header: 4 bytes of magic, 8 of
    // counts, 8 skipped, 12 of offsets, then 8 and 2 skipped make 42. The order of the calls is
    // the layout.
    ByteReader reader(data, 4);
    const std::uint32_t records = reader.readUInt32LE();
    const std::uint32_t colorCount = reader.readUInt32LE();
    reader.read(8);
    const std::uint32_t commandOffset = reader.readUInt32LE();
    const std::uint32_t xOffset = reader.readUInt32LE();
    const std::uint32_t yOffset = reader.readUInt32LE();
    reader.read(8);
    reader.read(2);
    // No writer produces more records than the limit; a larger count is a lie that would
    // have the streams expand far beyond the file.
    if (colorCount >= colorLimit || records > maxRecords)
        throw CodecError::corrupt("HUS counts implausible");

    StitchSequence sequence;
    sequence.colors.reserve(colorCount);
    for (std::uint32_t i = 0; i < colorCount; ++i)
        sequence.colors.push_back(HusqvarnaHUSPalette::colorStop(reader.readUInt16LE()));

    // Each stream ends where the next begins and the last runs to the end of the file, so the
    // offsets must not decrease. Equal offsets are accepted and give an empty stream.
    if (!(commandOffset <= xOffset && xOffset <= yOffset && yOffset <= data.size()))
        throw CodecError::corrupt("HUS stream offsets out of order or beyond file");

    Bytes commands, xs, ys;
    try {
        commands = decompressStream(data, commandOffset, xOffset, records);
        xs = decompressStream(data, xOffset, yOffset, records);
        ys = decompressStream(data, yOffset, data.size(), records);
    } catch (const HUSCompression::Error& error) {
        throw CodecError::corrupt("HUS stitch stream undecodable: " + error.caseText());
    }

    // The declared count is a bound and not a promise. Streams may come out shorter or of
    // different lengths, and the shortest one decides how many complete records exist.
    const std::size_t count = std::min({commands.size(), xs.size(), ys.size()});
    std::int32_t x = 0, y = 0;
    DecodedBlock block(0);
    block.reserve(count + 1);
    auto moveBy = [&](std::size_t i) {
        x = wrappingAdd(x, signedByte(xs[i]));
        // File y grows upwards, so the delta is negated; a byte of 5 lowers y by 5.
        y = wrappingAdd(y, -signedByte(ys[i]));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const bool moved = xs[i] != 0 || ys[i] != 0;
        const std::uint8_t command = commands[i];
        if (command == HUSCommand::stitch) {
            moveBy(i);
            block.append(Stitch::stitchTo(Point(x, y)));
        } else if (command == HUSCommand::jump) {
            moveBy(i);
            block.append(Stitch::jumpTo(Point(x, y)));
        } else if (command == HUSCommand::colorChange) {
            block.append(Stitch::colorChange);
            sequence.blocks.push_back(block.takeKeepingBuffer(static_cast<std::int64_t>(sequence.blocks.size()) + 1));
            // The old block is already closed, so the move of a colour change opens the new one as
            // a jump.
            if (moved) {
                moveBy(i);
                block.append(Stitch::jumpTo(Point(x, y)));
            }
        } else if (command == HUSCommand::trim) {
            // Here the move comes first: the jump is stored before the trim, in the same block.
            if (moved) {
                moveBy(i);
                block.append(Stitch::jumpTo(Point(x, y)));
            }
            block.append(Stitch::trim);
        } else {
            break; // the end command, or one this reader does not know
        }
    }
    block.append(Stitch::end);
    sequence.blocks.push_back(block.take(0));
    // A colour change as the last command leaves a block with nothing but the end record. It is
    // removed and the end goes to the block before; a lone block stays even if it is empty.
    if (sequence.blocks.size() >= 2 && onlyEndRecords(sequence.blocks.back())) {
        sequence.blocks.pop_back();
        sequence.blocks.back().append(Stitch::end);
    }
    return sequence;
}

CodecPreflight::Prepared HUSCodec::prepareForWrite(const StitchSequence& sequence, const WriteOptions& options)
{
    return HUSStitchStreams::prepare(sequence, options, staticFormat(), staticCapabilities());
}

WriteResult HUSCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    HUSStitchStreams::Planned planned =
        HUSStitchStreams::plan(sequence, options, staticFormat(), staticCapabilities());
    // A reference into the plan, so notes added to the report below are the ones returned.
    CodecPreflight::Prepared& prepared = planned.prepared;

    // One palette index per colour segment.
    const std::vector<std::int64_t>& segments = planned.segments;
    const auto segmentCount = static_cast<std::int64_t>(segments.size());
    // Checked before the table is built, so an excessive number of segments fails without any
    // palette search.
    if (segmentCount >= colorLimit)
        throw CodecError::limitExceeded(CodecError::Limit::maxColors, colorLimit - 1, segmentCount);
    std::vector<std::int64_t> table;
    table.reserve(segments.size());
    std::int64_t mapped = 0;
    const auto& colors = prepared.sequence.colors;
    for (std::int64_t index : segments) {
        // A segment may point outside the colour list, for example when the list is empty; it is
        // then treated as black.
        const RGB rgb = index >= 0 && index < static_cast<std::int64_t>(colors.size())
                            ? colors[static_cast<std::size_t>(index)].rgb
                            : RGB(0, 0, 0);
        const IndexedPaletteEntry& row = nearestRow(rgb);
        table.push_back(row.index);
        // Counts segments and not distinct colours: the same inexact colour used in three segments
        // adds 3.
        if (row.rgb != rgb)
            ++mapped;
    }
    if (mapped > 0)
        prepared.report.add(CompatibilityReport::LossKind::precisionRounded, mapped,
                            std::string("Thread colors mapped to the fixed HUS palette"));

    const std::int64_t records = planned.commands;
    // The count fields are never written wrapped or beyond what readers accept.
    requireCountFits(records, maxRecords, CodecError::Limit::maxStitches);
    requireCountFits(segmentCount, colorLimit - 1, CodecError::Limit::maxColors);

    // The ten zero bytes match the 8 and 2 bytes that read() skips between the stream offsets and
    // the colour table; the 16-bit palette indices follow directly.
    Bytes section(10, 0);
    for (std::int64_t index : table)
        appendUInt16LE(section, static_cast<std::uint32_t>(index));
    Bytes out = HUSStitchStreams::writeFile(planned, magics[0], table.size(), section);

    prepared.report.stitchesWritten = records;
    // The report is moved out of the plan here, so the file must have been written from the plan
    // by now.
    return WriteResult{std::move(out), std::move(prepared.report)};
}

} // namespace qm
