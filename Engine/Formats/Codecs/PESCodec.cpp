#include "Engine/Formats/Codecs/PESCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/PECCodec.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Formats/FormatHash.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::size_t magicSize = 8;
constexpr std::int64_t maxCount16 = 0xFFFF;

// MARK: Reading

// A PES text: a length byte and that many bytes; UTF-8, or ISO Latin-1 when not valid UTF-8.
std::optional<std::string> readText(ByteReader& reader)
{
    const std::uint8_t length = reader.readUInt8();
    if (length == 0) {
        return std::nullopt;
    }
    ByteView bytes = reader.read(length);
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (isValidUTF8(raw))
        return std::string(raw);
    std::string latin1;
    latin1.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            latin1.push_back(char(b));
        } else {
            latin1.push_back(char(0xC0 | b >> 6));
            latin1.push_back(char(0x80 | (b & 0x3F)));
        }
    }
    return latin1;
}

void skip(ByteReader& reader, std::int64_t count)
{
    reader.read(count);
}

// Reads the version-dependent part of the header into `result`, each text as soon as it is
// read; throws CodecError when the data ends inside it.
void readHeaderTexts(ByteReader& reader, double version, PESCodec::DetailedResult& result)
{
    if (version < 4.0)
        return;
    PESMetadata& m = result.metadata;
    skip(reader, 4);
    m.name = readText(reader);
    m.category = readText(reader);
    m.author = readText(reader);
    m.keywords = readText(reader);
    m.comments = readText(reader);
    if (version < 5.0)
        return;

    if (version < 6.0) {
        skip(reader, 24);
        m.imageFile = readText(reader);
        skip(reader, 24);
    } else if (version < 8.0) {
        skip(reader, 36);
        m.imageFile = readText(reader);
        skip(reader, 24);
    } else if (version < 9.0) {
        skip(reader, 38);
        m.imageFile = readText(reader);
        skip(reader, 26);
    } else {
        skip(reader, 14);
        m.hoopName = readText(reader);
        skip(reader, version < 10.0 ? 30 : 38);
        m.imageFile = readText(reader);
        skip(reader, 34);
    }

    // Thread table, read only when its three reserved values are 0.
    const std::uint16_t reserved1 = reader.readUInt16LE();
    const std::uint16_t reserved2 = reader.readUInt16LE();
    const std::uint16_t reserved3 = reader.readUInt16LE();
    if (reserved1 != 0 || reserved2 != 0 || reserved3 != 0) {
        result.warnings.insert(PESCodec::Warning::threadTableSkipped);
        return;
    }
    const std::uint16_t count = reader.readUInt16LE();
    for (std::uint16_t i = 0; i < count; ++i) {
        PESThread thread;
        thread.catalog = readText(reader);
        ByteView rgb = reader.read(3);
        thread.rgb = RGB{rgb[0], rgb[1], rgb[2]};
        skip(reader, 5);
        thread.description = readText(reader);
        thread.brand = readText(reader);
        thread.chart = readText(reader);
        result.threads.push_back(std::move(thread));
    }
}

// MARK: Writing

void putFloat(Bytes& out, float value)
{
    appendUInt32LE(out, std::bit_cast<std::uint32_t>(value));
}

void putASCII(Bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// Absent or empty: one byte 0; otherwise a length byte and at most 255 bytes of UTF-8.
void putText(Bytes& out, const std::optional<std::string>& text)
{
    if (!text || text->empty()) {
        out.push_back(0);
        return;
    }
    const std::size_t n = std::min<std::size_t>(text->size(), 255);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), text->begin(), text->begin() + std::ptrdiff_t(n));
}

const ColorStop* colorOf(const StitchSequence& sequence, const StitchBlock& block)
{
    if (block.colorIndex >= 0 && block.colorIndex < std::int64_t(sequence.colors.size()))
        return &sequence.colors[std::size_t(block.colorIndex)];
    return nullptr;
}

// The colour slots of the written PEC section as a reader sees them: a slot starts at every
// palette-list entry that differs from the one before it. Returns, for each block, its slot
// number, and the block that opens each slot.
struct ColorSlots {
    std::vector<std::int64_t> slotOfBlock;
    std::vector<std::size_t> firstBlockOfSlot;
};

ColorSlots colorSlots(const StitchSequence& prepared, const std::vector<std::int64_t>& paletteIndices,
                      const std::vector<std::int64_t>& stopsPerBlock)
{
    ColorSlots slots;
    std::size_t position = 0;
    for (std::size_t k = 0; k < prepared.blocks.size(); ++k) {
        const bool opens = position == 0 || paletteIndices[position] != paletteIndices[position - 1];
        if (opens)
            slots.firstBlockOfSlot.push_back(k);
        slots.slotOfBlock.push_back(std::int64_t(slots.firstBlockOfSlot.size()) - 1);
        position += 1 + std::size_t(stopsPerBlock[k]);
    }
    return slots;
}

inline void putUInt16(std::uint8_t* to, std::uint32_t value)
{
    to[0] = std::uint8_t(value & 0xFF);
    to[1] = std::uint8_t(value >> 8 & 0xFF);
}

// A segment point relative to the design's top left, each coordinate clamped to 16 bits.
inline void putSegmentPoint(std::uint8_t* to, const Point& p, std::int64_t originX, std::int64_t originY)
{
    putUInt16(to, static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(p.x) - originX, -32768, 32767)));
    putUInt16(to + 2, static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(p.y) - originY, -32768, 32767)));
}

// A segment's header (after the separator that follows every earlier segment), its point
// count left to fill in as the header's last two bytes; returns the bytes written.
inline std::size_t putSegmentHeader(std::uint8_t* to, bool separated, bool jump, std::int64_t color)
{
    std::size_t n = 0;
    if (separated) {
        putUInt16(to, 0x8003);
        n = 2;
    }
    putUInt16(to + n, jump ? 1 : 0);
    putUInt16(to + n + 2, std::uint32_t(color));
    putUInt16(to + n + 4, 0);
    return n + 6;
}

// The object block, appended to `out`: the stitches once more as stitch and jump segments,
// with the colour record list that names the colour of each run of segments. Returns the
// number of colour records. `room` bounds the bytes of the segments.
std::int64_t appendObjectBlock(Bytes& out, const StitchSequence& prepared, const std::vector<std::int64_t>& blockColors,
                               std::size_t room)
{
    const Bounds sewn = prepared.sewnBounds();
    const std::int64_t width = sewn.isEmpty() ? 0 : std::int64_t(sewn.maxX) - sewn.minX;
    const std::int64_t height = sewn.isEmpty() ? 0 : std::int64_t(sewn.maxY) - sewn.minY;

    appendUInt16LE(out, 7);
    putASCII(out, "CEmbOne");
    out.insert(out.end(), 16, 0);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f})
        putFloat(out, f);
    putFloat(out, float(1000.0 - double(width) / 2.0));
    putFloat(out, float(1000.0 + double(height) / 2.0));
    appendUInt16LE(out, 1);
    appendUInt16LE(out, 0);
    appendUInt16LE(out, 0);
    appendInt16LEClamped(out, width);
    appendInt16LEClamped(out, height);
    out.insert(out.end(), 8, 0);
    const std::size_t segmentCountAt = out.size();
    appendUInt16LE(out, 0); // segment count, filled in below
    appendUInt16LE(out, 0xFFFF);
    appendUInt16LE(out, 0);
    appendUInt16LE(out, 7);
    putASCII(out, "CSewSeg");

    // Segments are written in place through a pointer. The loop keeps its state in plain
    // locals (no lambda holds them), so that the byte stores cannot make the compiler reload
    // them from memory after every byte.
    // One record adds at most 28 bytes: a jump segment closed (16), a stitch segment begun (8)
    // and its first point (4); or a full segment closed and the next begun with two points.
    constexpr std::size_t mostPerRecord = 64;
    std::size_t used = out.size();
    out.resize(used + room + mostPerRecord);
    std::uint8_t* base = out.data();
    std::size_t size = out.size();
    const std::int64_t originX = sewn.minX;
    const std::int64_t originY = sewn.maxY;
    std::int64_t segmentCount = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> colorRecords;

    enum class SegmentType { none, stitch, jump };
    Point lastStitch;
    for (std::size_t k = 0; k < prepared.blocks.size(); ++k) {
        const std::int64_t color = blockColors[k];
        // The open segment: a stitch segment is written as it grows, a jump segment (from
        // the last stitch to the last jump of a run of jumps) when it closes.
        SegmentType type = SegmentType::none;
        std::size_t countAt = 0;
        std::uint32_t count = 0;
        Point jumpFrom, jumpTo;
        const auto& records = prepared.blocks[k].stitches();
        for (std::size_t r = 0; r <= records.size(); ++r) {
            if (size - used < mostPerRecord) [[unlikely]] {
                out.resize(std::max(size * 2, used + mostPerRecord + 4096));
                base = out.data();
                size = out.size();
            }
            if (type == SegmentType::stitch && r < records.size() && records[r].kind == Kind::stitch) {
                // The points of the open stitch segment, up to its 16-bit count, in a loop of
                // their own.
                const std::size_t most = std::min(records.size() - r, std::size_t(maxCount16) - count);
                if (size - used < 4 * most + mostPerRecord) [[unlikely]] {
                    out.resize(std::max(size * 2, used + 4 * most + mostPerRecord + 4096));
                    base = out.data();
                    size = out.size();
                }
                const Stitch* run = records.data() + r;
                std::size_t n = 0;
                for (; n < most && run[n].kind == Kind::stitch; ++n) {
                    putSegmentPoint(base + used, run[n].point, originX, originY);
                    used += 4;
                }
                if (n > 0) {
                    count += std::uint32_t(n);
                    lastStitch = run[n - 1].point;
                    r += n - 1;
                    continue;
                }
            }
            const bool blockEnd = r == records.size();
            const Stitch s = blockEnd ? Stitch(Kind::end, Point::zero) : records[r];
            const bool stitch = s.kind == Kind::stitch;
            const bool jump = s.kind == Kind::jump;
            // Close the open segment where this record ends it: a stitch after jumps, a jump
            // after stitches, a full stitch segment, the block's end.
            const bool closes = blockEnd ? type != SegmentType::none
                                         : (stitch && type != SegmentType::none) || (jump && type == SegmentType::stitch);
            if (closes) {
                if (type == SegmentType::stitch) {
                    putUInt16(base + countAt, count);
                } else {
                    used += putSegmentHeader(base + used, segmentCount > 0, true, color);
                    if (colorRecords.empty() || colorRecords.back().second != color)
                        colorRecords.emplace_back(segmentCount, color);
                    putUInt16(base + used - 2, 2);
                    putSegmentPoint(base + used, jumpFrom, originX, originY);
                    putSegmentPoint(base + used + 4, jumpTo, originX, originY);
                    used += 8;
                }
                ++segmentCount;
            }
            if (stitch) {
                // A point count is a 16-bit field: a longer run goes on in a new segment that
                // starts where the full one ends.
                const bool continuing = type == SegmentType::stitch;
                used += putSegmentHeader(base + used, segmentCount > 0, false, color);
                if (colorRecords.empty() || colorRecords.back().second != color)
                    colorRecords.emplace_back(segmentCount, color);
                countAt = used - 2;
                count = 0;
                if (continuing) {
                    putSegmentPoint(base + used, lastStitch, originX, originY);
                    used += 4;
                    count = 1;
                }
                putSegmentPoint(base + used, s.point, originX, originY);
                used += 4;
                ++count;
                lastStitch = s.point;
                type = SegmentType::stitch;
            } else if (jump) {
                if (type != SegmentType::jump) {
                    type = SegmentType::jump;
                    jumpFrom = lastStitch;
                }
                jumpTo = s.point;
            }
        }
    }
    out.resize(used);
    requireCountFits(segmentCount, maxCount16, CodecError::Limit::maxStitches);
    out[segmentCountAt] = std::uint8_t(segmentCount & 0xFF);
    out[segmentCountAt + 1] = std::uint8_t(segmentCount >> 8 & 0xFF);

    appendUInt16LE(out, std::uint32_t(colorRecords.size()));
    for (const auto& [segment, color] : colorRecords) {
        appendUInt16LE(out, std::uint32_t(segment));
        appendUInt16LE(out, std::uint32_t(color));
    }
    appendUInt16LE(out, 0);
    appendUInt16LE(out, 0);
    return std::int64_t(colorRecords.size());
}

} // namespace

const MachineFormat& PESCodec::staticFormat()
{
    static const MachineFormat format("pes", "Brother PES", "Brother", {"pes"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& PESCodec::staticCapabilities()
{
    return PECCodec::staticCapabilities();
}

const std::map<std::string, double>& PESCodec::knownVersions()
{
    static const std::map<std::string, double> versions{
        {"#PES0001", 1.0}, {"#PES0020", 2.0}, {"#PES0022", 2.2}, {"#PES0030", 3.0}, {"#PES0040", 4.0},
        {"#PES0050", 5.0}, {"#PES0055", 5.5}, {"#PES0056", 5.6}, {"#PES0060", 6.0}, {"#PES0070", 7.0},
        {"#PES0080", 8.0}, {"#PES0090", 9.0}, {"#PES0100", 10.0},
    };
    return versions;
}

bool PESCodec::sniff(ByteView data) const
{
    if (data.size() < magicSize)
        return false;
    // The magics are ASCII, so comparing the bytes equals comparing the decoded text.
    return knownVersions().count(std::string(data.begin(), data.begin() + magicSize)) > 0;
}

StitchSequence PESCodec::read(ByteView data) const
{
    return readDetailed(data).sequence;
}

ReadResult PESCodec::readWithWarnings(ByteView data) const
{
    DetailedResult detailed = readDetailed(data);
    ReadResult result{std::move(detailed.sequence), {}};
    if (detailed.warnings.count(Warning::threadTableSkipped))
        result.warnings.push_back(ReadWarning::threadTableSkipped);
    return result;
}

PESCodec::DetailedResult PESCodec::readDetailed(ByteView data)
{
    if (data.size() < 12)
        throw CodecError::truncated(12, std::int64_t(data.size()));
    const auto found = knownVersions().find(std::string(data.begin(), data.begin() + magicSize));
    if (found == knownVersions().end())
        throw CodecError::unrecognized();

    DetailedResult result;
    result.version = found->second;
    ByteReader reader(data, 8);
    const std::uint32_t pecOffset = reader.readUInt32LE();
    if (std::uint64_t(data.size()) < std::uint64_t(pecOffset) + PECCodec::sectionHeaderSize)
        throw CodecError::corrupt("PEC offset " + formatInteger(pecOffset) + " beyond end of file (" +
                                  formatInteger(std::int64_t(data.size())) + " bytes)");

    try {
        readHeaderTexts(reader, result.version, result);
    } catch (const CodecError&) {
        // A header cut short costs the threads, not the design.
        result.warnings.insert(Warning::threadTableSkipped);
        result.threads.clear();
    }

    std::optional<std::vector<ColorStop>> overrideColors;
    if (!result.threads.empty()) {
        overrideColors.emplace();
        overrideColors->reserve(result.threads.size());
        for (const PESThread& t : result.threads) {
            ColorStop stop{t.rgb, t.description, std::nullopt};
            if (t.catalog)
                stop.thread = ThreadRef{t.brand.value_or(""), *t.catalog};
            overrideColors->push_back(std::move(stop));
        }
    }

    PECCodec::ReadResult section = PECCodec::readSection(data, pecOffset, overrideColors);
    if (!result.metadata.name && !section.label.empty())
        result.metadata.name = section.label;
    result.sequence = std::move(section.sequence);
    result.pecPaletteIndices = std::move(section.paletteIndices);
    return result;
}

WriteResult PESCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return write(sequence, options, "Untitled", PESMetadata());
}

WriteResult PESCodec::write(const StitchSequence& sequence, const WriteOptions& options, const std::string& name,
                            const PESMetadata& metadata) const
{
    const std::int64_t version = options.pesVersion;
    if (version != 1 && version != 6)
        throw CodecError::unsupportedVersion("PES v" + formatInteger(version) + " (write supports 1 and 6)");

    FormatCapabilities capabilities = staticCapabilities();
    if (version == 1)
        capabilities.storesColorTable = false;
    CodecPreflight::Prepared prepared = CodecPreflight::prepare(sequence, staticFormat(), capabilities, options);
    const StitchSequence& seq = prepared.sequence;

    // The PEC section comes last in the file but decides the colour slots that the thread
    // table and the segments refer to, so it is encoded first.
    std::vector<std::int64_t> stopsPerBlock;
    const std::vector<std::int64_t> paletteIndices = PECCodec::paletteIndices(seq, prepared.report, &stopsPerBlock);
    const ColorSlots slots = colorSlots(seq, paletteIndices, stopsPerBlock);
    // The section is written straight after the header. Only when its stitch data could
    // outgrow its 24-bit offset is it encoded ahead, so that this failure comes first.
    const std::size_t sectionBound = PECCodec::sectionSizeBound(seq, paletteIndices.size());
    Bytes sectionAhead;
    const bool encodeAhead = sectionBound > 0xFFFFFF;
    if (encodeAhead)
        PECCodec::appendSection(sectionAhead, seq, name, paletteIndices);
    const bool hasStitches = seq.totalStitchCount() > 0;

    // Colour of each block in the segments: the Brother index for version 1, for version 6
    // the thread-table entry of the block's colour slot.
    std::vector<std::int64_t> blockColors;
    blockColors.reserve(seq.blocks.size());
    for (std::size_t k = 0; k < seq.blocks.size(); ++k) {
        if (version == 1) {
            const ColorStop* stop = colorOf(seq, seq.blocks[k]);
            blockColors.push_back(BrotherPECPalette::nearestIndex(stop ? stop->rgb : RGB{0, 0, 0}));
        } else {
            blockColors.push_back(slots.slotOfBlock[k]);
        }
    }

    Bytes out;
    // Header and thread table, object block (4 bytes a stitch, at most 26 a jump run or
    // block), the section and the colour addendum.
    std::size_t objectBound = 0;
    for (const StitchBlock& block : seq.blocks)
        objectBound += 4 * std::size_t(block.stitchCount()) + 26 * std::size_t(block.jumpCount() + 1) +
                       12 * std::size_t(block.stitchCount() / maxCount16 + 1);
    out.reserve(2048 + 200 * slots.firstBlockOfSlot.size() + objectBound + sectionBound + 256);
    if (version == 1) {
        putASCII(out, "#PES0001");
        appendUInt32LE(out, 0); // PEC section offset, filled in below
        appendUInt16LE(out, 1);
        appendUInt16LE(out, 1);
        appendUInt16LE(out, hasStitches ? 1 : 0);
        appendUInt16LE(out, hasStitches ? 0xFFFF : 0);
        appendUInt16LE(out, 0);
        if (hasStitches)
            appendObjectBlock(out, seq, blockColors, objectBound);
    } else {
        putASCII(out, "#PES0060");
        appendUInt32LE(out, 0); // PEC section offset, filled in below
        appendUInt16LE(out, 1);
        putASCII(out, "02");
        putText(out, metadata.name ? metadata.name : std::optional<std::string>(name));
        putText(out, metadata.category);
        putText(out, metadata.author);
        putText(out, metadata.keywords);
        putText(out, metadata.comments);
        for (std::uint32_t v : {0, 0, 100, 100, 0, 200, 200, 100, 100, 100, 7, 19, 1, 1, 0, 100, 1, 0})
            appendUInt16LE(out, v);
        out.push_back(0); // no image file
        for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
            putFloat(out, f);
        appendUInt16LE(out, 0);
        appendUInt16LE(out, 0);
        appendUInt16LE(out, 0);

        // Thread table: one entry per colour slot in sewing order, because readers give the
        // k-th slot the k-th thread whatever the design's palette order.
        appendUInt16LE(out, std::uint32_t(slots.firstBlockOfSlot.size()));
        for (std::size_t blockIndex : slots.firstBlockOfSlot) {
            const ColorStop* stop = colorOf(seq, seq.blocks[blockIndex]);
            const RGB rgb = stop ? stop->rgb : RGB{0, 0, 0};
            const bool hasThread = stop && stop->thread;
            putText(out, hasThread ? std::optional<std::string>(stop->thread->code) : std::nullopt);
            out.insert(out.end(), {rgb.r, rgb.g, rgb.b, 0});
            appendUInt32LE(out, 10);
            putText(out, stop ? stop->name : std::nullopt);
            putText(out, hasThread ? std::optional<std::string>(stop->thread->brand) : std::nullopt);
            out.push_back(0); // no chart
        }

        appendUInt16LE(out, hasStitches ? 1 : 0);
        appendUInt16LE(out, hasStitches ? 0xFFFF : 0);
        appendUInt16LE(out, 0);
        if (hasStitches) {
            const std::int64_t colorRecordCount = appendObjectBlock(out, seq, blockColors, objectBound);
            appendUInt32LE(out, 0);
            appendUInt32LE(out, 0);
            for (std::int64_t i = 0; i < colorRecordCount; ++i) {
                appendUInt32LE(out, std::uint32_t(i));
                appendUInt32LE(out, 0);
            }
        }
    }

    if (out.size() > std::numeric_limits<std::uint32_t>::max())
        throw CodecError::corrupt("PES header exceeds its 32-bit PEC offset");
    const auto pecOffset = std::uint32_t(out.size());
    for (int i = 0; i < 4; ++i)
        out[8 + std::size_t(i)] = std::uint8_t(pecOffset >> (8 * i) & 0xFF);
    if (encodeAhead)
        out.insert(out.end(), sectionAhead.begin(), sectionAhead.end());
    else
        PECCodec::appendSection(out, seq, name, paletteIndices);

    if (version == 6) {
        // Colour addendum: the PEC list padded to 128 bytes, then per thread 144 zero bytes,
        // then per thread its colour.
        for (std::int64_t index : paletteIndices)
            out.push_back(std::uint8_t(index));
        if (paletteIndices.size() <= 127)
            out.insert(out.end(), 128 - paletteIndices.size(), 0x20);
        out.insert(out.end(), 144 * slots.firstBlockOfSlot.size(), 0);
        for (std::size_t blockIndex : slots.firstBlockOfSlot) {
            const ColorStop* stop = colorOf(seq, seq.blocks[blockIndex]);
            const RGB rgb = stop ? stop->rgb : RGB{0, 0, 0};
            out.insert(out.end(), {rgb.r, rgb.g, rgb.b});
        }
        appendUInt16LE(out, 0);
    }

    prepared.report.stitchesWritten = seq.totalStitchCount();
    return WriteResult{std::move(out), std::move(prepared.report)};
}

} // namespace qm

std::size_t std::hash<qm::PESMetadata>::operator()(const qm::PESMetadata& m) const noexcept
{
    qm::formats::Hasher h;
    h.add(m.name).add(m.category).add(m.author).add(m.keywords).add(m.comments).add(m.hoopName).add(m.imageFile);
    return h.value;
}

std::size_t std::hash<qm::PESThread>::operator()(const qm::PESThread& t) const noexcept
{
    qm::formats::Hasher h;
    h.add(t.catalog).addHashed(t.rgb).add(t.description).add(t.brand).add(t.chart);
    return h.value;
}
