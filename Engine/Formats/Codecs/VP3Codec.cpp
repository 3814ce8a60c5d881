/*
 * Reads and writes VP3 files, which nest a design inside the file and one section per colour block
 * inside the design, each headed by a 32-bit byte count. Reading skips most header fields, takes
 * the design centre, then rebuilds each section's start, thread and stitches with positions kept
 * in 64 bits and checked before narrowing. Writing puts zeros where the byte counts go and patches
 * them once the contents are complete. Header coordinates are big-endian hundredths of the
 * internal unit with y negated, while stitch deltas are plain units with y unchanged. Jumps have
 * no record of their own, so the writer counts those that end up sewn.
 */
#include "Engine/Formats/Codecs/VP3Codec.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <unicode/unistr.h>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

// The closing zero belongs to the magic, so sizeof gives the 6 bytes that sniff compares and read
// skips.
constexpr std::uint8_t magic[] = {'%', 'v', 's', 'm', '%', 0x00};
constexpr char producer[] = "Produced by     Software Ltd";
constexpr std::int64_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t int32Max = std::numeric_limits<std::int32_t>::max();

// MARK: Reading

std::string decodeUTF8Replacing(ByteView bytes)
{
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Valid text is copied as it is. In anything else ICU puts U+FFFD in place of the malformed
    // bytes, so a damaged thread name does not make the file unreadable and the result is always
    // valid UTF-8.
    if (isValidUTF8(raw))
        return std::string(raw);
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), std::int32_t(raw.size())));
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The cast to 32 bits restores the sign, and the 64-bit result lets callers negate and add without
// overflow.
std::int64_t readInt32BE(ByteReader& reader)
{
    return static_cast<std::int32_t>(reader.readUInt32BE());
}

// The 16-bit prefix counts bytes, not characters, so this works for both kinds of string in the
// format.
void skipString(ByteReader& reader)
{
    reader.read(reader.readUInt16BE());
}

std::string readThreadString(ByteReader& reader)
{
    return decodeUTF8Replacing(reader.read(reader.readUInt16BE()));
}

// Guards the narrowing to the 32-bit coordinates of Point. Sums are made in 64 bits beforehand, so
// an excess is seen here instead of wrapping.
std::int32_t checkedCoordinate(std::int64_t value)
{
    if (value < int32Min || value > int32Max)
        throw CodecError::corrupt("VP3 coordinates out of range");
    return static_cast<std::int32_t>(value);
}

// MARK: Writing

void patchU32(Bytes& out, std::size_t at, std::uint64_t value)
{
    // Must come before the bytes are stored, as the upper half of a larger value would be lost
    // silently.
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw CodecError::corrupt("VP3 file exceeds its 32-bit byte counts");
    // Overwrites four bytes that are already in place, highest first: 258 becomes 00 00 01 02. The
    // shift binds tighter than the mask.
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(value >> (24 - 8 * i) & 0xFF);
}

// A value in tenths of a millimetre stored × 100 as a signed 32-bit field.
void putScaled(Bytes& out, std::int64_t value, std::int64_t factor)
{
    const std::int64_t scaled = value * factor; // |value| < 2^33, so this cannot overflow
    // Limits a coordinate to 21,474,836 units either way: one more, times 100, no longer fits in
    // 32 bits.
    if (scaled < int32Min || scaled > int32Max)
        throw CodecError::corrupt("coordinates exceed VP3 int32 range");
    appendUInt32BE(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)));
}

// Text string: UTF-16 code units high byte first, with a byte count in front.
void putTextString(Bytes& out, const char* ascii)
{
    // Works for ASCII only, where the high byte of each code unit is zero. "ab" is stored as 00 04
    // 00 61 00 62.
    const std::string text(ascii);
    appendUInt16BE(out, std::uint32_t(text.size() * 2));
    for (char c : text) {
        out.push_back(0);
        out.push_back(std::uint8_t(c));
    }
}

// Thread string: UTF-8 bytes with a byte count in front.
void putThreadString(Bytes& out, const std::string& text)
{
    // A longer text would wrap its 16-bit count, and a reader would then take the rest of the text
    // for other fields.
    if (text.size() > 0xFFFF)
        throw CodecError::corrupt("VP3 thread text exceeds 65535 bytes");
    appendUInt16BE(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Eight bytes in all: an opening pair, two big-endian 16-bit deltas and a closing pair. Masking
// the converted value keeps its two's complement form, so -200 is stored as FF 38. The caller has
// to keep both deltas within 16 bits.
void putLongStitch(Bytes& out, std::int64_t dx, std::int64_t dy)
{
    out.insert(out.end(), {0x80, 0x01});
    appendUInt16BE(out, static_cast<std::uint32_t>(dx) & 0xFFFF);
    appendUInt16BE(out, static_cast<std::uint32_t>(dy) & 0xFFFF);
    out.insert(out.end(), {0x80, 0x02});
}

} // namespace

const MachineFormat& VP3Codec::staticFormat()
{
    static const MachineFormat format("vp3", "Husqvarna Viking / Pfaff VP3", "Husqvarna Viking / Pfaff", {"vp3"},
                                      MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& VP3Codec::staticCapabilities()
{
    // The delta limit of 3200 mm is 32,000 units, a little below the 32,767 that the long stitch
    // form can carry. The counts are left open here because write checks them against its own
    // field sizes.
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = true,
        .supportsTrim = true,
        .supportsStop = false,
        .maxStitchDeltaMM = 3200.0,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool VP3Codec::sniff(ByteView data) const
{
    // The size is tested first because std::equal reads as many bytes as the magic has.
    return data.size() >= sizeof magic && std::equal(std::begin(magic), std::end(magic), data.begin());
}

StitchSequence VP3Codec::read(ByteView data) const
{
    if (!sniff(data))
        throw CodecError::unrecognized();
    ByteReader reader(data, sizeof magic);
    skipString(reader);
    // The fixed skips match what write emits: here 3 marker bytes and the file's byte count. The
    // 32 bytes after the next string are four extents, the stitch total, 8 bytes of counts and
    // markers, and the design's byte count.
    reader.read(7);
    skipString(reader);
    reader.read(32);
    const std::int64_t cx = readInt32BE(reader) / 100;
    // Dividing by a negative number turns y over in the same step, and division drops the fraction
    // towards zero: 1250 becomes -12.
    const std::int64_t cy = readInt32BE(reader) / -100;
    reader.read(27);
    skipString(reader);
    reader.read(24);
    skipString(reader);
    const std::uint16_t sectionCount = reader.readUInt16BE();

    StitchSequence sequence;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        reader.read(3);
        const std::uint32_t length = reader.readUInt32BE();
        // Taken right after the length is read, because the length counts from the byte behind its
        // own field.
        const std::size_t sectionEnd = reader.offset + length;
        const std::int64_t bx = readInt32BE(reader);
        const std::int64_t by = readInt32BE(reader);
        // Section starts are stored relative to the design centre, so the centre is added back.
        const Point start(checkedCoordinate(cx + bx / 100), checkedCoordinate(cy + by / -100));

        // Thread record: the colour of its last entry (black without entries).
        const std::uint8_t colorCount = reader.readUInt8();
        reader.read(1);
        RGB rgb{0, 0, 0};
        for (std::uint8_t c = 0; c < colorCount; ++c) {
            ByteView entry = reader.read(6);
            rgb = RGB{entry[0], entry[1], entry[2]};
        }
        reader.read(2);
        const std::string code = readThreadString(reader);
        const std::string name = readThreadString(reader);
        const std::string brand = readThreadString(reader);
        ColorStop stop{rgb, std::nullopt, std::nullopt};
        if (!name.empty())
            stop.name = name;
        // The brand is kept only together with a code. Empty strings leave name and thread unset.
        if (!code.empty())
            stop.thread = ThreadRef{brand, code};
        // Skips the offset to the section's last point, a 3-byte marker and the stitch byte count.
        // The section length bounds the stitches instead.
        reader.read(15);
        reader.read(3);

        DecodedBlock block(i);
        // Every section after the first gets a jump to its start. The first needs one only if it
        // does not start at the origin.
        if (i != 0 || start != Point::zero)
            block.append(Stitch::jumpTo(start));
        std::int64_t x = start.x;
        std::int64_t y = start.y;
        const std::size_t limit = std::min(sectionEnd, data.size());
        std::size_t p = reader.offset;
        // The first test keeps the unsigned subtraction from wrapping when p is already past the
        // limit. Asking for a full pair leaves the single zero byte that closes a section unread.
        while (p < limit && limit - p >= 2) {
            const std::uint8_t b0 = data[p];
            const std::uint8_t b1 = data[p + 1];
            // 0x80 as first byte marks a command, so a short stitch cannot have dx -128. The pair
            // 05 FB moves by +5, -5, and y is not negated here.
            if (b0 != 0x80) {
                x += static_cast<std::int8_t>(b0);
                y += static_cast<std::int8_t>(b1);
                block.append(Stitch::stitchTo(Point(checkedCoordinate(x), checkedCoordinate(y))));
                p += 2;
            } else if (b1 == 0x03) {
                block.append(Stitch(Kind::trim, Point::zero));
                p += 2;
            } else if (b1 == 0x01) {
                // The opening pair and both deltas must be present. The closing pair may be absent
                // at the end of the data.
                if (limit - p < 6)
                    throw CodecError::truncated(4, std::int64_t(limit - p - 2));
                x += static_cast<std::int16_t>(std::uint16_t(data[p + 2] << 8 | data[p + 3]));
                y += static_cast<std::int16_t>(std::uint16_t(data[p + 4] << 8 | data[p + 5]));
                block.append(Stitch::stitchTo(Point(checkedCoordinate(x), checkedCoordinate(y))));
                p += 6;
                // The closing pair of the long form means nothing of its own.
                if (limit - p >= 2)
                    p += 2;
            } else {
                // Other command pairs are stepped over without touching the position.
                p += 2;
            }
        }
        // Continues from the declared end rather than from where the stitch loop stopped, so
        // leftover bytes do not shift the next section.
        reader.offset = sectionEnd;
        if (i + 1 < sectionCount)
            block.append(Stitch(Kind::colorChange, Point::zero));
        // One colour per section, even for repeats, which keeps colour i in line with block i.
        sequence.colors.push_back(std::move(stop));
        sequence.blocks.push_back(block.take(0));
    }
    // A file without sections still yields one block, so that the end record has a place to go.
    if (sequence.blocks.empty())
        sequence.blocks.emplace_back(0);
    sequence.blocks.back().append(Stitch(Kind::end, Point::zero));
    return sequence;
}

WriteResult VP3Codec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared = CodecPreflight::prepare(sequence, staticFormat(), staticCapabilities(), options);
    const StitchSequence& seq = prepared.sequence;
    // The section count is stored in 16 bits, hence the limit of 65,535 blocks.
    requireCountFits(std::int64_t(seq.blocks.size()), 0xFFFF, CodecError::Limit::maxColors);
    requireCountFits(seq.totalStitchCount(), int32Max, CodecError::Limit::maxStitches);

    const Bounds sewn = seq.sewnBounds();
    const bool empty = sewn.isEmpty();
    const std::int64_t minX = empty ? 0 : sewn.minX;
    const std::int64_t minY = empty ? 0 : sewn.minY;
    const std::int64_t maxX = empty ? 0 : sewn.maxX;
    const std::int64_t maxY = empty ? 0 : sewn.maxY;
    const std::int64_t width = maxX - minX;
    const std::int64_t height = maxY - minY;
    const std::int64_t halfWidth = width / 2;
    const std::int64_t halfHeight = height / 2;
    // Measured back from the maximum, so an odd extent rounds towards it: from 0 to 5 the half
    // width is 2 and the centre 3.
    const std::int64_t centerX = maxX - halfWidth;
    const std::int64_t centerY = maxY - halfHeight;

    Bytes out;
    out.reserve(256 + 2 * std::size_t(seq.totalStitchCount()) + 64 * seq.blocks.size());
    out.insert(out.end(), std::begin(magic), std::end(magic));
    putTextString(out, producer);
    out.insert(out.end(), {0x00, 0x02, 0x00});
    // Remembers where the count goes. Its value is known only when everything after it has been
    // written, and the same holds for the design, section and stitch counts.
    const std::size_t fileCountAt = out.size();
    appendUInt32BE(out, 0);
    appendUInt16BE(out, 0); // empty text string
    putScaled(out, maxX, 100);
    putScaled(out, minY, -100);
    putScaled(out, minX, 100);
    putScaled(out, maxY, -100);
    appendUInt32BE(out, std::uint32_t(seq.totalStitchCount()));
    // This one-byte count stops at 255. The full number follows in the 16-bit field directly
    // before the sections, which is the one read uses.
    out.insert(out.end(), {0x00, std::uint8_t(std::min<std::size_t>(seq.blocks.size(), 255)), 0x0C, 0x00, 0x01});
    out.insert(out.end(), {0x00, 0x03, 0x00});
    const std::size_t designCountAt = out.size();
    appendUInt32BE(out, 0);
    putScaled(out, centerX, 100);
    putScaled(out, centerY, -100);
    out.insert(out.end(), {0x00, 0x00, 0x00});
    putScaled(out, halfWidth, -100);
    putScaled(out, halfWidth, 100);
    putScaled(out, halfHeight, -100);
    putScaled(out, halfHeight, 100);
    putScaled(out, width, 100);
    putScaled(out, height, 100);
    appendUInt16BE(out, 0); // empty text string
    out.insert(out.end(), {'d', 'd'});
    for (std::uint32_t v : {4096u, 0u, 0u, 4096u})
        appendUInt32BE(out, v);
    out.insert(out.end(), {'x', 'x', 'P', 'P', 0x01, 0x00});
    putTextString(out, producer);
    appendUInt16BE(out, std::uint32_t(seq.blocks.size()));

    std::int64_t jumpsSewn = 0;
    for (std::size_t k = 0; k < seq.blocks.size(); ++k) {
        const StitchBlock& block = seq.blocks[k];
        const auto& records = block.stitches();
        const Stitch* firstMove = nullptr;
        const Stitch* lastMove = nullptr;
        for (const Stitch& s : records) {
            if (s.movesNeedle()) {
                if (!firstMove)
                    firstMove = &s;
                lastMove = &s;
            }
        }
        // The first section starts at the origin, so the way to its first stitch is stored as a
        // delta. Later sections start at their first move, which turns a leading jump into the
        // start position.
        const Point start = k == 0 || !firstMove ? Point::zero : firstMove->point;
        const Point end = lastMove ? lastMove->point : Point::zero;

        // A colour index outside the palette gives a default ColorStop instead of an error.
        const bool inPalette = block.colorIndex >= 0 && block.colorIndex < std::int64_t(seq.colors.size());
        const ColorStop entry = inPalette ? seq.colors[std::size_t(block.colorIndex)] : ColorStop{};

        out.insert(out.end(), {0x00, 0x05, 0x00});
        const std::size_t sectionCountAt = out.size();
        appendUInt32BE(out, 0);
        putScaled(out, std::int64_t(start.x) - centerX, 100);
        putScaled(out, centerY - std::int64_t(start.y), 100);
        out.insert(out.end(), {0x01, 0x00, entry.rgb.r, entry.rgb.g, entry.rgb.b, 0x00, 0x00, 0x00, 0x05, 0x28});
        putThreadString(out, entry.thread ? entry.thread->code : std::string());
        // A nameless colour is written with its hex value as the name, which reading then returns
        // as a real name.
        putThreadString(out, entry.name ? *entry.name : entry.rgb.hex());
        putThreadString(out, entry.thread ? entry.thread->brand : std::string());
        putScaled(out, std::int64_t(end.x) - start.x, 100);
        putScaled(out, std::int64_t(start.y) - end.y, 100);
        out.insert(out.end(), {0x00, 0x01, 0x00});
        const std::size_t stitchCountAt = out.size();
        appendUInt32BE(out, 0);
        // These three bytes are included in the stitch byte count: a block with one short stitch
        // counts 5.
        out.insert(out.end(), {0x0A, 0xF6, 0x00});

        std::int64_t px = start.x;
        std::int64_t py = start.y;
        // Inside a block VP3 has no jump record either: the stitch after a jump is measured
        // from the last stitch, so without a trim between them the machine sews across the
        // jump. Each such stitch is reported; the first penetration of a block sews nothing.
        bool sewnBefore = false;
        bool trimmedSince = false;
        std::optional<Point> pendingJump;
        for (const Stitch& s : records) {
            if (s.kind == Kind::jump) {
                // Nothing is written for a jump. Since px and py stay put, the next stitch's delta
                // covers the jump too, and of several jumps in a row just the last is remembered.
                pendingJump = s.point;
            } else if (s.kind == Kind::stitch) {
                // After a stitch at 0,0, a jump to 100,0 and a stitch at 110,0 become one sewn
                // delta of 110 and count once. A trim in between or a jump to the current position
                // does not count.
                if (sewnBefore && !trimmedSince && pendingJump && (pendingJump->x != px || pendingJump->y != py))
                    ++jumpsSewn;
                sewnBefore = true;
                trimmedSince = false;
                pendingJump.reset();
                const std::int64_t dx = std::int64_t(s.point.x) - px;
                const std::int64_t dy = std::int64_t(s.point.y) - py;
                // -128 is left out because its byte, 0x80, would read as a command in the first
                // place. A delta of -128 therefore takes the long form.
                if (dx >= -127 && dx <= 127 && dy >= -127 && dy <= 127) {
                    out.push_back(std::uint8_t(static_cast<std::uint64_t>(dx) & 0xFF));
                    out.push_back(std::uint8_t(static_cast<std::uint64_t>(dy) & 0xFF));
                } else if (dx >= -32767 && dx <= 32767 && dy >= -32767 && dy <= 32767) {
                    putLongStitch(out, dx, dy);
                } else {
                    throw CodecError::corrupt("delta exceeds VP3 int16 range");
                }
                px = s.point.x;
                py = s.point.y;
            } else if (s.kind == Kind::trim) {
                out.insert(out.end(), {0x80, 0x03});
                trimmedSince = true;
            }
        }
        // VP3 has no jump record: a block that ends with a jump gets a stitch to its point so
        // that the next block starts there. The report says so.
        if (lastMove && lastMove->kind == Kind::jump && (lastMove->point.x != px || lastMove->point.y != py)) {
            putLongStitch(out, std::clamp<std::int64_t>(std::int64_t(lastMove->point.x) - px, -32768, 32767),
                          std::clamp<std::int64_t>(std::int64_t(lastMove->point.y) - py, -32768, 32767));
            ++jumpsSewn;
        }
        // Patched before the closing zero is added, so the stitch count leaves that byte out while
        // the section count below includes it.
        patchU32(out, stitchCountAt, out.size() - stitchCountAt - 4);
        out.push_back(0x00);
        patchU32(out, sectionCountAt, out.size() - sectionCountAt - 4);
    }
    // The design ends with its last section, so both outer counts are taken at the final size and
    // differ only by where they start.
    patchU32(out, designCountAt, out.size() - designCountAt - 4);
    patchU32(out, fileCountAt, out.size() - fileCountAt - 4);

    if (jumpsSewn > 0)
        prepared.report.add(CompatibilityReport::LossKind::precisionRounded, jumpsSewn,
                            formatInteger(jumpsSewn) + (jumpsSewn == 1 ? " jump sewn as a stitch" : " jumps sewn as stitches"));
    prepared.report.stitchesWritten = seq.totalStitchCount();
    return WriteResult{std::move(out), std::move(prepared.report)};
}

} // namespace qm
