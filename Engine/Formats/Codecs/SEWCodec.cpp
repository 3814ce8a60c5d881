/*
 * Converts Janome SEW bytes to a stitch sequence and back. Reading checks the header size and
 * colour count, turns palette indices into colour stops, then decodes stitch records into a
 * BlockBuilder until the data or the known codes run out. Writing starts from the preflighted
 * sequence, gives each block a palette entry in the table, and appends moves relative to a running
 * pen position. Y changes sign in both directions, so reader and writer must be changed together.
 */
#include "Engine/Formats/Codecs/SEWCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::uint8_t escape = 0x80;
constexpr std::uint8_t codeColorChange = 0x01;
constexpr std::uint8_t codeJump = 0x04;
constexpr std::uint8_t codeStitch = 0x10;
// Steps stop at 127 although a signed byte reaches -128: an x step of -128 would be the byte 0x80,
// which the reader takes for the escape.
constexpr std::int64_t maxStep = 127;

std::int64_t signedByte(std::uint8_t b)
{
    return b < 0x80 ? std::int64_t(b) : std::int64_t(b) - 256;
}

} // namespace

const MachineFormat& SEWCodec::staticFormat()
{
    static const MachineFormat format("sew", "Janome SEW", "Janome", {"sew"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& SEWCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = true,
        .supportsTrim = false,
        .supportsStop = false,
        .maxStitchDeltaMM = 12.7,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool SEWCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

StitchSequence SEWCodec::read(ByteView data) const
{
    if (data.size() < stitchDataOffset)
        throw CodecError::truncated(std::int64_t(stitchDataOffset), std::int64_t(data.size()));
    // The count bounds the table reads below: at most 3771 entries, whose last byte is at offset
    // 7543, just inside the header size checked above.
    const std::int64_t count = readUInt16LE(data, 0);
    if (count > maxColorEntries)
        throw CodecError::corrupt("SEW color count " + formatInteger(count) + " implausible");

    std::vector<ColorStop> colors;
    colors.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        colors.push_back(JanomeSEWPalette::colorStop(readUInt16LE(data, 2 + 2 * std::size_t(i))));

    BlockBuilder builder;
    std::size_t at = stitchDataOffset;
    // The offset advances only over bytes known to be present, so it never passes the end and the
    // unsigned subtraction cannot wrap.
    while (data.size() - at >= 2) {
        const std::uint8_t a = data[at];
        const std::uint8_t b = data[at + 1];
        if (a != escape) {
            // Bytes 0x05 0xFD move x by 5 and, as 0xFD is -3 and y is negated, y by +3.
            builder.moveBy(signedByte(a), -signedByte(b), "SEW");
            builder.block.append(Stitch::stitchTo(builder.pos));
            at += 2;
            continue;
        }
        // A lone escape pair at the end finishes reading; this is how the two-byte end mark from
        // write is recognised.
        if (data.size() - at < 4)
            break;
        const std::int64_t dx = signedByte(data[at + 2]);
        const std::int64_t dy = signedByte(data[at + 3]);
        at += 4;
        // An odd code changes colour whatever its other bits, and the two displacement bytes are
        // then ignored.
        if (b & 0x01) {
            builder.colorChange();
        } else if (b == 0x02 || b == codeJump) {
            builder.moveBy(dx, -dy, "SEW");
            builder.block.append(Stitch::jumpTo(builder.pos));
        } else if (b == codeStitch) {
            builder.moveBy(dx, -dy, "SEW");
            builder.block.append(Stitch::stitchTo(builder.pos));
        } else {
            break;
        }
    }
    return std::move(builder).finish(std::move(colors));
}

WriteResult SEWCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared = CodecPreflight::prepare<SEWCodec>(sequence, options);
    const auto& colors = prepared.sequence.colors;
    const auto& blocks = prepared.sequence.blocks;

    // The colour table comes first so that a table too large fails before any encoding.
    const auto blockCount = static_cast<std::int64_t>(blocks.size());
    if (2 + 2 * blockCount > std::int64_t(stitchDataOffset))
        throw CodecError::corrupt("SEW colour table of " + formatInteger(blockCount) +
                                  " entries exceeds the 0x1D78 stitch offset");

    Bytes data(stitchDataOffset, 0);
    data[0] = static_cast<std::uint8_t>(blockCount & 0xFF);
    data[1] = static_cast<std::uint8_t>(blockCount >> 8 & 0xFF);
    std::int64_t snapped = 0;
    std::optional<std::int64_t> previousIndex;
    RGB previousColor;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::int64_t colorIndex = blocks[k].colorIndex;
        // Black is used for a block whose colour index lies outside the colour list.
        RGB rgb(0, 0, 0);
        if (colorIndex >= 0 && colorIndex < std::int64_t(colors.size()))
            rgb = colors[static_cast<std::size_t>(colorIndex)].rgb;
        std::int64_t index = JanomeSEWPalette::nearestIndex(rgb);
        // Neighbouring blocks of different colours must stay apart on the machine.
        if (previousIndex && index == *previousIndex && rgb != previousColor)
            index = JanomeSEWPalette::nearestIndex(rgb, *previousIndex);
        const auto entry = JanomeSEWPalette::entry(index);
        if (!entry || entry->rgb != rgb)
            ++snapped;
        data[2 + 2 * k] = static_cast<std::uint8_t>(index & 0xFF);
        data[3 + 2 * k] = static_cast<std::uint8_t>(index >> 8 & 0xFF);
        previousIndex = index;
        // The requested colour is kept rather than the palette's, so neighbours of the same colour
        // may share an index, while different colours landing on one entry trigger the second
        // lookup.
        previousColor = rgb;
    }
    if (snapped > 0)
        prepared.report.add(CompatibilityReport::LossKind::precisionRounded, snapped,
                            formatInteger(snapped) + (snapped == 1 ? " color" : " colors") +
                                " snapped to the nearest Janome palette entry");

    // Counts two-byte units: a stitch or the end mark is 1, a jump or colour change 2.
    std::int64_t written = 0;
    std::int64_t penX = 0;
    std::int64_t penY = 0;
    auto colorChange = [&] {
        data.insert(data.end(), {escape, codeColorChange, 0x00, 0x00});
        written += 2;
    };
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        bool endsWithColorChange = false;
        for (const Stitch& record : blocks[k].stitches()) {
            endsWithColorChange = record.kind == Kind::colorChange;
            switch (record.kind) {
            case Kind::stitch:
            case Kind::jump: {
                const std::int64_t dx = std::int64_t(record.point.x) - penX;
                const std::int64_t d = std::int64_t(record.point.y) - penY;
                // A jump that goes nowhere is dropped, but a stitch of zero length is still
                // written.
                if (record.kind == Kind::jump && dx == 0 && d == 0)
                    break;
                // Checked before narrowing to a byte, where a larger step would silently wrap: 200
                // would become 0xC8 and read back as -56.
                if (dx < -maxStep || dx > maxStep || d < -maxStep || d > maxStep)
                    throw CodecError::corrupt("delta exceeds 12.7 mm after preflight");
                const auto bx = static_cast<std::uint8_t>(dx & 0xFF);
                const auto by = static_cast<std::uint8_t>(-d & 0xFF);
                if (record.kind == Kind::stitch) {
                    data.insert(data.end(), {bx, by});
                    written += 1;
                } else {
                    data.insert(data.end(), {escape, codeJump, bx, by});
                    written += 2;
                }
                penX = record.point.x;
                penY = record.point.y;
                break;
            }
            case Kind::colorChange: colorChange(); break;
            case Kind::trim:
            case Kind::stop:
            case Kind::end: break;
            }
        }
        // An empty block also gets a change, as the flag is reset per block. A change already
        // stored as the last record must not be doubled, or the reader would step one colour too
        // far.
        if (k + 1 < blocks.size() && !endsWithColorChange)
            colorChange();
    }
    // Only two bytes, unlike the four-byte control records: with fewer than four left, the reader
    // stops before looking at the code.
    data.insert(data.end(), {escape, codeStitch});
    written += 1;

    prepared.report.stitchesWritten = written;
    return WriteResult{std::move(data), std::move(prepared.report)};
}

} // namespace qm
