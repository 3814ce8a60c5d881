#include "Engine/Formats/Codecs/PCSCodec.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Formats/ReadBackColors.h"
#include "Engine/Formats/WriterFields.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::size_t minimumSize = 6;
constexpr std::size_t recordSize = 9;
constexpr std::int64_t maxCount = 0xFFFF;

constexpr std::uint8_t flagColorChange = 0x01;
constexpr std::uint8_t flagJump = 0x04;

std::int32_t signed24(std::uint32_t value)
{
    return value & 0x800000 ? static_cast<std::int32_t>(value) - 0x1000000 : static_cast<std::int32_t>(value);
}

// File units (1/6 mm, y up) to model tenths (y down), truncating toward zero.
Point fromFile(std::int32_t fileX, std::int32_t fileY)
{
    return Point(static_cast<std::int32_t>(std::int64_t(5) * fileX / 3),
                 static_cast<std::int32_t>(std::int64_t(-5) * fileY / 3));
}

// The records shared by both formats: x and y at the given offsets of each 9-byte record,
// read by `read24` (a lambda, so that the read is inlined), then the flags byte.
template <class Read24>
StitchSequence readRecords(ByteView data, std::size_t at, std::size_t xAt, std::size_t yAt, Read24 read24,
                           std::vector<ColorStop> colors)
{
    BlockBuilder builder;
    while (data.size() - at >= recordSize) {
        const std::uint8_t flags = data[at + 8];
        const std::int32_t fileX = signed24(read24(data, at + xAt));
        const std::int32_t fileY = signed24(read24(data, at + yAt));
        at += recordSize;
        if (flags == 0) {
            builder.pos = fromFile(fileX, fileY);
            builder.block.append(Stitch::stitchTo(builder.pos));
        } else if (flags & flagColorChange) {
            builder.colorChange();
        } else if (flags & flagJump) {
            builder.pos = fromFile(fileX, fileY);
            builder.block.append(Stitch::jumpTo(builder.pos));
        } else {
            break;
        }
    }
    return std::move(builder).finish(std::move(colors));
}

// The colour-entry count at offset 2, read by `read16`, and the offset where the records begin
// after `entrySize`-byte entries; a file too short for either is truncated.
template <class Read16>
std::pair<std::size_t, std::size_t> colorTable(ByteView data, Read16 read16, std::size_t entrySize)
{
    if (data.size() < minimumSize)
        throw CodecError::truncated(std::int64_t(minimumSize), std::int64_t(data.size()));
    const std::size_t count = read16(data, 2);
    const std::size_t needed = entrySize * count + 6;
    if (data.size() < needed)
        throw CodecError::truncated(std::int64_t(needed), std::int64_t(data.size()));
    return {count, needed};
}

bool fitsInt24(std::int64_t value)
{
    return value >= -0x800000 && value <= 0x7FFFFF;
}

void putInt24LE(Bytes& out, std::int64_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 16 & 0xFF));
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

const MachineFormat& PCMCodec::staticFormat()
{
    static const MachineFormat format("pcm", "Pfaff PCM", "Pfaff", {"pcm"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& PCMCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = false,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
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

bool PCMCodec::sniff(ByteView data) const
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

StitchSequence PCMCodec::read(ByteView data) const
{
    const auto [count, needed] = colorTable(data, readUInt16BE, 2);
    std::vector<ColorStop> colors;
    colors.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        colors.push_back(PfaffPCMPalette::colorStop(readUInt16BE(data, 4 + 2 * i)));
    return readRecords(
        data, needed, 0, 4, [](ByteView d, std::size_t at) { return readUInt24BE(d, at); }, std::move(colors));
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

    Bytes records;
    std::int64_t recordCount = 0;
    std::int64_t rounded = 0;
    ReadBackColors readBack;
    auto put = [&](std::int64_t fileX, std::int64_t fileY, std::uint8_t flags) {
        records.push_back(0);
        putInt24LE(records, fileX);
        records.push_back(0);
        putInt24LE(records, fileY);
        records.push_back(flags);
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

    // One colour entry per block as the reader will see them, so that reused colours read back.
    const std::vector<RGB> entries = std::move(readBack).finish();
    // Both counts are 16-bit fields: refuse rather than store a count that does not hold.
    requireCountFits(std::int64_t(entries.size()), maxCount, CodecError::Limit::maxColors);

    if (rounded > 0)
        prepared.report.add(CompatibilityReport::LossKind::precisionRounded, rounded,
                            std::string("PCS units are 1/6 mm"));

    Bytes data;
    data.reserve(6 + 4 * entries.size() + records.size());
    data.push_back(0x32);
    data.push_back(0x03);
    appendUInt16LE(data, std::int64_t(entries.size()));
    for (const RGB& rgb : entries)
        data.insert(data.end(), {rgb.r, rgb.g, rgb.b, 0});
    // The preflight kept the records within the limit; the stored count is clamped all the same.
    appendUInt16LE(data, std::min(recordCount, maxCount));
    data.insert(data.end(), records.begin(), records.end());

    prepared.report.stitchesWritten = recordCount;
    return WriteResult{std::move(data), std::move(prepared.report)};
}

WriteResult PCMCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return writeUnsupported(sequence, options);
}

} // namespace qm
