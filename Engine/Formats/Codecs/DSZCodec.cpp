#include "Engine/Formats/Codecs/DSZCodec.h"

#include <cstdint>
#include <limits>
#include <string>

#include "Engine/Formats/BlockBuilder.h"

namespace qm {

namespace {

constexpr std::size_t longHeader = 512;
constexpr std::size_t shortHeader = 256;

FormatCapabilities readOnlyCapabilities()
{
    return FormatCapabilities{
        .read = true,
        .write = false,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 25.5,
        .maxDesignSizeMM = std::nullopt,
    };
}

// One 3-byte record: the step in model orientation and the control byte.
struct Record {
    std::uint8_t a = 0; // y magnitude
    std::uint8_t b = 0; // x magnitude
    std::uint8_t control = 0;

    std::int64_t dx() const { return (control & 0x40) ? -std::int64_t(b) : std::int64_t(b); }
    std::int64_t dy() const { return (control & 0x20) ? std::int64_t(a) : -std::int64_t(a); }
    std::uint8_t function() const { return control & 0x1F; }
};

// A block builder whose running position is kept wide and checked before it is stored.
struct Walker {
    explicit Walker(const char* format) : format(format) {}

    const char* format;
    BlockBuilder builder;
    std::int64_t x = 0;
    std::int64_t y = 0;

    void move(const Record& record, Stitch::Kind kind)
    {
        x += record.dx();
        y += record.dy();
        if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max() ||
            y < std::numeric_limits<std::int32_t>::min() || y > std::numeric_limits<std::int32_t>::max())
            throw CodecError::corrupt(std::string(format) + " coordinates out of range");
        builder.pos = Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        builder.block.append(Stitch(kind, builder.pos));
    }
};

void requireHeader(ByteView data, std::size_t header)
{
    if (data.size() < header)
        throw CodecError::truncated(std::int64_t(header), std::int64_t(data.size()));
}

// The records of DSZ, GT and FXY after a header of `header` bytes.
StitchSequence decodeSharedRecords(ByteView data, std::size_t header, const char* format)
{
    requireHeader(data, header);
    Walker walker(format);
    for (std::size_t at = header; data.size() - at >= 3; at += 3) {
        const Record record{data[at], data[at + 1], data[at + 2]};
        if (record.function() == 1) {
            walker.move(record, Stitch::Kind::jump);
        } else if (record.function() == 0) {
            walker.move(record, Stitch::Kind::stitch);
        } else if (record.control == 0x9B) {
            walker.builder.block.append(Stitch::trim);
        } else if (record.control == 0x82) {
            walker.builder.block.append(Stitch::stop);
        } else if (record.control >= 0x83 && record.control <= 0x9A) {
            walker.builder.colorChange();
        } else {
            break;
        }
    }
    return std::move(walker.builder).finish();
}

bool isTrimCode(std::uint8_t f)
{
    return f == 7 || f == 19 || f == 29;
}
bool isColorChangeCode(std::uint8_t f)
{
    return f >= 11 && f <= 18;
}
bool isSewCode(std::uint8_t f)
{
    return f == 23 || f == 24 || f == 25 || f == 27;
}

} // namespace

#define QM_READ_ONLY_CODEC(Codec, id, name, vendor)                                                      \
    const MachineFormat& Codec::staticFormat()                                                                 \
    {                                                                                                          \
        static const MachineFormat format(id, name, vendor, {id}, MachineFormat::Kind::stitch);                \
        return format;                                                                                         \
    }                                                                                                          \
    const FormatCapabilities& Codec::staticCapabilities()                                                      \
    {                                                                                                          \
        static const FormatCapabilities capabilities = readOnlyCapabilities();                                 \
        return capabilities;                                                                                   \
    }                                                                                                          \
    bool Codec::sniff(ByteView data) const                                                                     \
    {                                                                                                          \
        return sniffWithoutContentTest(data);                                                                  \
    }                                                                                                          \
    WriteResult Codec::write(const StitchSequence& sequence, const WriteOptions& options) const                \
    {                                                                                                          \
        return writeUnsupported(sequence, options);                                                            \
    }

QM_READ_ONLY_CODEC(DSZCodec, "dsz", "ZSK DSZ", "ZSK")
QM_READ_ONLY_CODEC(GTCodec, "gt", "Gold Thread GT", "Gold Thread")
QM_READ_ONLY_CODEC(FXYCodec, "fxy", "Fortron FXY", "Fortron")
QM_READ_ONLY_CODEC(KSMCodec, "ksm", "Pfaff KSM", "Pfaff")

#undef QM_READ_ONLY_CODEC

StitchSequence DSZCodec::read(ByteView data) const
{
    return decodeSharedRecords(data, longHeader, "DSZ");
}

StitchSequence GTCodec::read(ByteView data) const
{
    return decodeSharedRecords(data, longHeader, "GT");
}

StitchSequence FXYCodec::read(ByteView data) const
{
    return decodeSharedRecords(data, shortHeader, "FXY");
}

StitchSequence KSMCodec::read(ByteView data) const
{
    requireHeader(data, longHeader);
    Walker walker("KSM");
    bool jumping = false;
    bool sewn = false;
    for (std::size_t at = longHeader; data.size() - at >= 3; at += 3) {
        const Record record{data[at], data[at + 1], data[at + 2]};
        const std::uint8_t f = record.function();
        const bool moves = record.a != 0 || record.b != 0;
        if (moves && !jumping) {
            walker.move(record, Stitch::Kind::stitch);
            // Actions after a stitch.
            if (f == 0) {
                sewn = true;
            } else if (f == 5) {
                sewn = true;
                walker.builder.block.append(Stitch::stop);
            } else if (isTrimCode(f)) {
                walker.builder.block.append(Stitch::trim);
                sewn = true;
                jumping = true;
            } else if (isColorChangeCode(f)) {
                sewn = true;
                walker.builder.colorChange();
                jumping = true;
            } else if (isSewCode(f)) {
                jumping = false;
                sewn = true;
            } else {
                // Codes 26, 28, 30 and 31 end the design after their stitch; so do the others.
                break;
            }
            continue;
        }
        if (moves)
            walker.move(record, Stitch::Kind::jump);
        // Actions without a stitch.
        if (f == 0) {
        } else if (f == 5) {
            walker.builder.block.append(Stitch::stop);
        } else if (isTrimCode(f)) {
            if (sewn)
                walker.builder.block.append(Stitch::trim);
            jumping = true;
        } else if (isColorChangeCode(f)) {
            walker.builder.colorChange();
            jumping = true;
        } else if (isSewCode(f)) {
            jumping = false;
        } else {
            break;
        }
    }
    return std::move(walker.builder).finish();
}

} // namespace qm
