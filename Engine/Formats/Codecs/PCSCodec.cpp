#include "Engine/Formats/Codecs/PCSCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Codecs/PCSRecords.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Formats/ReadBackColors.h"
#include "Engine/Formats/WriterFields.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

using namespace pcs;

bool fitsInt24(std::int64_t value)
{
    return value >= -0x800000 && value <= 0x7FFFFF;
}

// One 9-byte record at `at`: a zero byte and x, a zero byte and y (signed 24-bit), the flags.
inline void putRecord(std::uint8_t* at, std::int64_t fileX, std::int64_t fileY, std::uint8_t flags)
{
    at[0] = 0;
    at[1] = static_cast<std::uint8_t>(fileX & 0xFF);
    at[2] = static_cast<std::uint8_t>(fileX >> 8 & 0xFF);
    at[3] = static_cast<std::uint8_t>(fileX >> 16 & 0xFF);
    at[4] = 0;
    at[5] = static_cast<std::uint8_t>(fileY & 0xFF);
    at[6] = static_cast<std::uint8_t>(fileY >> 8 & 0xFF);
    at[7] = static_cast<std::uint8_t>(fileY >> 16 & 0xFF);
    at[8] = flags;
}

} // namespace

const MachineFormat& PCSCodec::staticFormat()
{
    static const MachineFormat format("pcs", "Pfaff PCS", "Pfaff", {"pcs", "pcd", "pcq"},
                                      MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& PCSCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = maxCount,
        .maxColors = maxCount,
        .storesColorTable = true,
        .supportsTrim = false,
        .supportsStop = false,
        .maxStitchDeltaMM = std::nullopt,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool PCSCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

StitchSequence PCSCodec::read(ByteView data) const
{
    const auto [count, needed] = colorTable(data, readUInt16LE, 4);
    std::vector<ColorStop> colors;
    colors.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ColorStop stop;
        stop.rgb = RGB(data[4 + 4 * i], data[5 + 4 * i], data[6 + 4 * i]);
        colors.push_back(stop);
    }
    return readRecords(
        data, needed, 1, 5, [](ByteView d, std::size_t at) { return readUInt24LE(d, at); }, std::move(colors));
}

namespace {

// The preflight counts the records of the prepared blocks; the writer leaves out end records
// and adds a colour change between blocks. The limit handed to the preflight is moved by the
// difference, so that it counts what will be written: without truncation a design over
// 65,535 written records fails with that count, with truncation it is cut to fit.
CodecPreflight::Prepared prepareWithinRecordLimit(const StitchSequence& sequence, const WriteOptions& options)
{
    std::int64_t added = 0;
    std::int64_t ends = 0;
    const auto& blocks = sequence.blocks;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const auto& stitches = blocks[k].stitches();
        for (const Stitch& record : stitches)
            if (record.kind == Kind::end)
                ++ends;
        if (k + 1 < blocks.size() && (stitches.empty() || stitches.back().kind != Kind::colorChange))
            ++added;
    }
    FormatCapabilities capabilities = PCSCodec::staticCapabilities();
    const std::int64_t shift = added - ends;
    capabilities.maxStitches = std::max<std::int64_t>(maxCount - shift, 0);
    try {
        return CodecPreflight::prepare(sequence, PCSCodec::staticFormat(), capabilities, options);
    } catch (const CodecError& error) {
        if (error.kind() == CodecError::Case::limitExceeded && error.limit() == CodecError::Limit::maxStitches)
            throw CodecError::limitExceeded(CodecError::Limit::maxStitches, maxCount, error.actual() + shift);
        throw;
    }
}

// value / 5 to the nearest integer (a fifth of a multiple of 3 never falls halfway).
std::int64_t nearestFifth(std::int64_t value)
{
    return value >= 0 ? (value + 2) / 5 : -((-value + 2) / 5);
}

} // namespace

WriteResult PCSCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared = prepareWithinRecordLimit(sequence, options);
    const auto& colors = prepared.sequence.colors;
    const auto& blocks = prepared.sequence.blocks;

    // Every record written takes one 9-byte slot: at most one per record of the blocks, and
    // one colour change between blocks. The reader opens a block at most at each colour change
    // written, so there are at most that many colour entries plus one. The records are written
    // straight into the file after room for that many entries, and moved down over the room
    // left unused once the entries are known.
    std::size_t capacity = blocks.size();
    std::size_t maxEntries = blocks.size() + 1;
    for (const StitchBlock& block : blocks) {
        capacity += block.stitches().size();
        for (const Stitch& record : block.stitches())
            maxEntries += record.kind == Kind::colorChange;
    }
    const std::size_t recordsAt = 6 + 4 * maxEntries;
    Bytes data(recordsAt + capacity * recordSize);
    std::uint8_t* out = data.data() + recordsAt;
    std::int64_t recordCount = 0;
    std::int64_t rounded = 0;
    ReadBackColors readBack;
    auto put = [&](std::int64_t fileX, std::int64_t fileY, std::uint8_t flags) {
        putRecord(out, fileX, fileY, flags);
        out += recordSize;
        ++recordCount;
    };
    auto colorChange = [&] {
        put(0, 0, flagColorChange);
        readBack.colorChange();
    };

    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const StitchBlock& block = blocks[k];
        const RGB rgb = blockRGB(colors, block);
        const auto& stitches = block.stitches();
        for (const Stitch& record : stitches) {
            switch (record.kind) {
            case Kind::stitch:
            case Kind::jump: {
                const std::int64_t x3 = std::int64_t(3) * record.point.x;
                const std::int64_t y3 = std::int64_t(-3) * record.point.y;
                if (x3 % 5 != 0 || y3 % 5 != 0)
                    ++rounded;
                const std::int64_t fileX = nearestFifth(x3);
                const std::int64_t fileY = nearestFifth(y3);
                if (!fitsInt24(fileX) || !fitsInt24(fileY))
                    throw CodecError::corrupt("PCS coordinates exceed the 24-bit record fields");
                put(fileX, fileY, record.kind == Kind::stitch ? 0x00 : flagJump);
                readBack.record(record.kind == Kind::stitch, rgb);
                break;
            }
            case Kind::colorChange: colorChange(); break;
            case Kind::trim:
            case Kind::stop:
            case Kind::end: break;
            }
        }
        if (k + 1 < blocks.size() && (stitches.empty() || stitches.back().kind != Kind::colorChange))
            colorChange();
    }

    const std::size_t recordBytes = static_cast<std::size_t>(out - (data.data() + recordsAt));

    // One colour entry per block as the reader will see them, so that reused colours read back.
    const std::vector<RGB> entries = std::move(readBack).finish();
    // Both counts are 16-bit fields: refuse rather than store a count that does not hold.
    requireCountFits(std::int64_t(entries.size()), maxCount, CodecError::Limit::maxColors);

    if (rounded > 0)
        prepared.report.add(CompatibilityReport::LossKind::precisionRounded, rounded,
                            std::string("PCS units are 1/6 mm"));

    const std::size_t headerSize = 6 + 4 * entries.size();
    if (headerSize < recordsAt)
        std::memmove(data.data() + headerSize, data.data() + recordsAt, recordBytes);
    data.resize(headerSize + recordBytes);
    std::uint8_t* header = data.data();
    auto putUInt16 = [&](std::uint64_t value) {
        *header++ = static_cast<std::uint8_t>(value & 0xFF);
        *header++ = static_cast<std::uint8_t>(value >> 8 & 0xFF);
    };
    *header++ = 0x32;
    *header++ = 0x03;
    putUInt16(entries.size());
    for (const RGB& rgb : entries) {
        *header++ = rgb.r;
        *header++ = rgb.g;
        *header++ = rgb.b;
        *header++ = 0;
    }
    // The preflight kept the records within the limit; the stored count is clamped all the same.
    putUInt16(static_cast<std::uint64_t>(std::min(recordCount, maxCount)));

    prepared.report.stitchesWritten = recordCount;
    return WriteResult{std::move(data), std::move(prepared.report)};
}

} // namespace qm
