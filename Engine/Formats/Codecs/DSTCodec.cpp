/*
 * Converts between DST bytes and stitch sequences. Reading parses the 512-byte header into a
 * dictionary, takes the palette from it, then sums three-byte movements through lookup tables,
 * turning long runs of jumps into trims and colour changes into block boundaries. Writing runs
 * CodecPreflight, emits the records behind a gap kept for the header and fills that gap last,
 * because counts and extents are known only once the body is done. Both directions share one digit
 * layout and flip y, which points up in the file and down in the sequence.
 */
#include "Engine/Formats/Codecs/DSTCodec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/FormatText.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

constexpr std::size_t headerSize = 512;
// The furthest five balanced-ternary digits can reach: 1 + 3 + 9 + 27 + 81 = 121. The axis tables
// are sized and indexed by it.
constexpr std::int32_t maxDelta = 121;

// Where each balanced-ternary digit of an axis sits: byte, bit of the +weight, bit of the
// -weight, for the weights 1, 3, 9, 27, 81.
struct DigitBits {
    int byte;
    int plusBit;
    int minusBit;
};
// The x and y digits occupy 20 separate bits, leaving bits 0, 1, 6 and 7 of byte 2 for the record
// class. The decoding and encoding tables are both built from these arrays, so a change here
// affects reading and writing alike.
constexpr DigitBits xDigits[5] = {{0, 0, 1}, {1, 0, 1}, {0, 2, 3}, {1, 2, 3}, {2, 2, 3}};
constexpr DigitBits yDigits[5] = {{0, 7, 6}, {1, 7, 6}, {0, 5, 4}, {1, 5, 4}, {2, 5, 4}};
constexpr int weights[5] = {1, 3, 9, 27, 81};

// Movement contributed by each value of each byte: [byte][value] = (dx, dy), y upwards.
struct Contribution {
    std::int8_t dx;
    std::int8_t dy;
};
struct Tables {
    Contribution byByte[3][256];
};

// Works out the movement of each byte value at each position, so that decoding takes three lookups
// instead of testing single bits. Byte 0 with value 0x06, for example, has bit 1 (-1) and bit 2
// (+9) set, so its dx is 8.
constexpr Tables makeTables()
{
    Tables t{};
    for (int byte = 0; byte < 3; ++byte)
        for (int value = 0; value < 256; ++value) {
            int dx = 0;
            int dy = 0;
            for (int d = 0; d < 5; ++d) {
                if (xDigits[d].byte == byte) {
                    if (value & (1 << xDigits[d].plusBit))
                        dx += weights[d];
                    if (value & (1 << xDigits[d].minusBit))
                        dx -= weights[d];
                }
                if (yDigits[d].byte == byte) {
                    if (value & (1 << yDigits[d].plusBit))
                        dy += weights[d];
                    if (value & (1 << yDigits[d].minusBit))
                        dy -= weights[d];
                }
            }
            // A byte contributes at most 10, 30 or 81 per axis, depending on its position, so the
            // narrowing loses nothing.
            t.byByte[byte][value] = Contribution{static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dy)};
        }
    return t;
}

constexpr Tables tables = makeTables();

inline DSTCodec::RecordClass classify(std::uint8_t b2)
{
    // Tested from the strictest mask to the loosest, because an end byte also matches the other
    // two. The later masks ignore the digit bits: 0xE3 is still a colour change, although it also
    // moves y by 81.
    if ((b2 & 0xF3) == 0xF3)
        return DSTCodec::RecordClass::end;
    if ((b2 & 0xC3) == 0xC3)
        return DSTCodec::RecordClass::colorChange;
    if ((b2 & 0x83) == 0x83)
        return DSTCodec::RecordClass::jump;
    return DSTCodec::RecordClass::stitch;
}

// The three record bytes of one axis movement, for every movement -121 … 121: the
// balanced-ternary digits placed at their bits, computed once at compile time.
struct AxisBytes {
    std::uint8_t bytes[2 * maxDelta + 1][3];
};

// Peels off digits from the lowest weight up. For 5, remainder 2 sets -1 and leaves 2, remainder 2
// sets -3 and leaves 1, and remainder 1 sets +9: 9 - 3 - 1 = 5. On the x axis that gives the bytes
// 0x06, 0x02, 0x00.
constexpr AxisBytes makeAxisBytes(const DigitBits* digits)
{
    AxisBytes table{};
    for (int movement = -maxDelta; movement <= maxDelta; ++movement) {
        auto& bytes = table.bytes[movement + maxDelta];
        int value = movement;
        for (int d = 0; d < 5; ++d) {
            // The % operator keeps the sign of the dividend, so -4 % 3 is -1; adding 3 and
            // reducing again gives 2, and negative movements can use the same branches.
            const int remainder = ((value % 3) + 3) % 3;
            if (remainder == 1) {
                bytes[digits[d].byte] = static_cast<std::uint8_t>(bytes[digits[d].byte] | (1 << digits[d].plusBit));
                value = (value - 1) / 3;
            } else if (remainder == 2) {
                bytes[digits[d].byte] = static_cast<std::uint8_t>(bytes[digits[d].byte] | (1 << digits[d].minusBit));
                value = (value + 1) / 3;
            } else {
                value /= 3;
            }
        }
    }
    return table;
}

constexpr AxisBytes xAxisBytes = makeAxisBytes(xDigits);
constexpr AxisBytes yAxisBytes = makeAxisBytes(yDigits);

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// The result points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// The palette of the "TC#n" header entries.
std::vector<ColorStop> paletteFromHeader(const std::map<std::string, std::string>& header)
{
    std::vector<ColorStop> colors;
    // parseHeader numbers the entries without gaps, so the first missing number ends the palette.
    // An entry whose colour cannot be parsed is skipped, and later colours move up a place.
    for (std::size_t n = 0;; ++n) {
        auto found = header.find("TC#" + std::to_string(n));
        if (found == header.end())
            break;
        std::vector<std::string_view> fields;
        std::string_view rest = found->second;
        // Splits the value into colour, name and thread code; further fields are ignored. At least
        // one field is pushed even when there is no comma, so fields[0] below exists.
        while (true) {
            std::size_t comma = rest.find(',');
            fields.push_back(trimmed(rest.substr(0, comma)));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        auto rgb = RGB::fromHex(fields[0]);
        if (!rgb)
            continue;
        ColorStop stop;
        stop.rgb = *rgb;
        if (fields.size() > 1 && !fields[1].empty())
            stop.name = std::string(fields[1]);
        if (fields.size() > 2 && !fields[2].empty())
            stop.thread = ThreadRef{"", std::string(fields[2])};
        colors.push_back(std::move(stop));
    }
    return colors;
}

// Header text fields: a control character would end the line early (a line feed, carriage
// return or 0x1A splits the header), so it is written as a space.
std::string withoutControls(std::string_view text, bool commas)
{
    std::string out(text);
    for (char& c : out) {
        // Where char is signed, the bytes of multi-byte UTF-8 letters are negative and would pass
        // the test for control characters without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || (commas && c == ','))
            c = ' ';
    }
    return out;
}

// The label field: the first 16 characters of the name, kept within 16 bytes (whole
// characters only) and padded with spaces to exactly 16 bytes, so that every later header
// field stays at its fixed offset whatever letters the name uses.
std::string labelField(std::string_view name)
{
    std::string clean = withoutControls(name, false);
    std::vector<std::size_t> bounds = formats::graphemeBoundaries(clean);
    std::size_t end = 0;
    // bounds[i] is the byte offset after i characters. Ten letters of two bytes each reach 16 at
    // the eighth and 18 at the ninth, so eight are kept.
    for (std::size_t i = 1; i < bounds.size() && i <= 16; ++i) {
        if (bounds[i] > 16)
            break;
        end = bounds[i];
    }
    std::string label = clean.substr(0, end);
    label.append(16 - label.size(), ' ');
    return label;
}

// Header numbers are right-aligned in fixed widths; a value that needs more digits would
// move every later field, so it is refused instead.
constexpr std::int64_t maxFieldValue5 = 99999;

// Gives six characters: the sign, then the magnitude in five places. Zero takes the plus sign.
std::string signedField(std::int64_t value)
{
    return (value >= 0 ? "+" : "-") + formats::paddedInteger(value < 0 ? -value : value, 5);
}

} // namespace

const MachineFormat& DSTCodec::staticFormat()
{
    static const MachineFormat format("dst", "Tajima DST", "Tajima", {"dst"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& DSTCodec::staticCapabilities()
{
    // 12.1 mm is maxDelta in units of 0.1 mm. The colour table is off here; write switches it on
    // in its own copy when the extended header is requested.
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 12.1,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool DSTCodec::sniff(ByteView data) const
{
    // The size test has to come first, since the byte reads here and the scan below depend on it.
    if (data.size() < headerSize || data[0] != 'L' || data[1] != 'A' || data[2] != ':')
        return false;
    for (std::size_t i = 0; i < headerSize; ++i)
        if (data[i] == 0x1A)
            return true;
    return false;
}

std::map<std::string, std::string> DSTCodec::parseHeader(ByteView header)
{
    std::map<std::string, std::string> dictionary;
    std::size_t colorLines = 0;
    std::size_t start = 0;
    // Stores one line, skipping its third character whatever it is. Lines with three characters or
    // fewer after trimming are dropped, so a label of spaces alone leaves no "LA" entry.
    auto handle = [&](std::size_t from, std::size_t to) {
        if (to <= from)
            return;
        std::string_view raw(reinterpret_cast<const char*>(header.data()) + from, to - from);
        std::string line = isValidUTF8(raw) ? std::string(raw) : formats::latin1ToUTF8(raw);
        std::string_view text = trimmed(line);
        std::vector<std::size_t> bounds = formats::graphemeBoundaries(text);
        if (bounds.size() - 1 <= 3)
            return;
        std::string key(text.substr(0, bounds[2]));
        std::string value(trimmed(text.substr(bounds[3])));
        // Two colour lines give "TC#0" and "TC#1", while plain "TC" holds the last one, as
        // repeated keys overwrite. The numbered copy must be made before value is moved from.
        if (text.substr(0, 3) == "TC:")
            dictionary["TC#" + std::to_string(colorLines++)] = value;
        dictionary[key] = std::move(value);
    };
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::uint8_t byte = header[i];
        // A carriage return and line feed pair produces an empty line, which handle ignores. Text
        // after 0x1A is padding and is not parsed.
        if (byte == 0x0D || byte == 0x0A || byte == 0x1A) {
            handle(start, i);
            start = i + 1;
            if (byte == 0x1A)
                return dictionary;
        }
    }
    // Reached only without a 0x1A; the last line may still be open.
    handle(start, header.size());
    return dictionary;
}

// Accepts any three bytes. A digit with both its bits set cancels out, so an end byte of 0xF3 adds
// no y movement.
DSTCodec::Record DSTCodec::decodeRecord(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    const auto& t = tables.byByte;
    return Record{t[0][b0].dx + t[1][b1].dx + t[2][b2].dx, t[0][b0].dy + t[1][b1].dy + t[2][b2].dy, classify(b2)};
}

std::optional<std::array<std::uint8_t, 3>> DSTCodec::encodeRecord(std::int32_t dx, std::int32_t dy, RecordClass kind)
{
    if (dx < -maxDelta || dx > maxDelta || dy < -maxDelta || dy > maxDelta)
        return std::nullopt;
    const auto& x = xAxisBytes.bytes[dx + maxDelta];
    const auto& y = yAxisBytes.bytes[dy + maxDelta];
    // The axes share no bits, so OR merges them. Bits 0 and 1 of the third byte are set for each
    // class, because classify needs them to recognise a jump, colour change or end.
    std::array<std::uint8_t, 3> bytes{static_cast<std::uint8_t>(x[0] | y[0]), static_cast<std::uint8_t>(x[1] | y[1]),
                                      static_cast<std::uint8_t>(x[2] | y[2] | 0x03)};
    // Without movement, the third byte ends up as 0x03, 0x83, 0xC3 or 0xF3.
    switch (kind) {
    case RecordClass::stitch: break;
    case RecordClass::jump: bytes[2] |= 0x80; break;
    case RecordClass::colorChange: bytes[2] |= 0xC0; break;
    case RecordClass::end: bytes[2] |= 0xF0; break;
    }
    return bytes;
}

StitchSequence DSTCodec::decodeRecords(ByteView data, std::size_t offset, const std::map<std::string, std::string>& header)
{
    StitchSequence sequence;
    sequence.colors = paletteFromHeader(header);

    std::vector<StitchBlock> blocks;
    DecodedBlock block(0);
    if (offset < data.size())
        block.reserve((data.size() - offset) / 3 + 1);
    // The running position is kept wide: a long body could otherwise carry it past Int32.
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Jumps wait here until the length of their run is known, which decides between plain jumps
    // and a trim. Slots 0 and 1 keep the first two positions; slot 2 is overwritten by each later
    // one.
    Point pending[3];
    std::size_t pendingCount = 0; // capped: only the first two and the last position matter
    std::size_t pendingTotal = 0;

    // One or two jumps are kept as they are; three or more become a trim and one jump to the last
    // position. Five jumps thus give two entries.
    auto flush = [&]() {
        if (pendingTotal <= 2) {
            for (std::size_t i = 0; i < pendingTotal; ++i)
                block.append(Stitch::jumpTo(pending[i]));
        } else {
            block.append(Stitch::trim);
            block.append(Stitch::jumpTo(pending[2]));
        }
        pendingCount = 0;
        pendingTotal = 0;
    };

    std::size_t at = offset;
    while (true) {
        // Data that stops on a record boundary without an end record is accepted; one or two
        // leftover bytes are an error.
        std::size_t left = at < data.size() ? data.size() - at : 0;
        if (left == 0)
            break;
        if (left < 3)
            throw CodecError::truncated(3, static_cast<std::int64_t>(left));
        const std::uint8_t b2 = data[at + 2];
        const auto& t = tables.byByte;
        // Movement is added before the class is looked at, so a colour change that carries
        // movement still shifts the positions after it.
        x += t[0][data[at]].dx + t[1][data[at + 1]].dx + t[2][b2].dx;
        y -= t[0][data[at]].dy + t[1][data[at + 1]].dy + t[2][b2].dy;
        at += 3;
        // Checked after each record, so the casts below cannot lose bits.
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            throw CodecError::corrupt("DST coordinates out of range");
        const Point position(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        RecordClass kind = classify(b2);
        if (kind == RecordClass::stitch) {
            if (pendingTotal > 0)
                flush();
            block.append(Stitch::stitchTo(position));
        } else if (kind == RecordClass::jump) {
            if (pendingCount < 2)
                pending[pendingCount++] = position;
            else
                pending[2] = position;
            ++pendingTotal;
        } else if (kind == RecordClass::colorChange) {
            // Waiting jumps belong to the block being closed; flushed later, they would land in
            // the next one.
            if (pendingTotal > 0)
                flush();
            block.append(Stitch::colorChange);
            blocks.push_back(block.takeKeepingBuffer(static_cast<std::int64_t>(blocks.size()) + 1));
        } else {
            break;
        }
    }
    if (pendingTotal > 0)
        flush();
    block.append(Stitch::end);
    blocks.push_back(block.take(0));
    // A colour change directly before the end would leave a last block with nothing but its end
    // mark. That block is dropped and the mark goes to the one before. A lone block is kept even
    // if it has no stitches.
    if (blocks.size() >= 2) {
        bool onlyEnds = true;
        for (const auto& record : blocks.back().stitches())
            if (record.kind != Stitch::Kind::end) {
                onlyEnds = false;
                break;
            }
        if (onlyEnds) {
            blocks.pop_back();
            blocks.back().append(Stitch::end);
        }
    }
    sequence.blocks = std::move(blocks);
    return sequence;
}

StitchSequence DSTCodec::read(ByteView data) const
{
    if (data.size() < headerSize)
        throw CodecError::truncated(static_cast<std::int64_t>(headerSize), static_cast<std::int64_t>(data.size()));
    return decodeRecords(data, headerSize, parseHeader(data.first(headerSize)));
}

WriteResult DSTCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return write(sequence, options, "Untitled");
}

WriteResult DSTCodec::write(const StitchSequence& sequence, const WriteOptions& options, std::string_view name) const
{
    using LossKind = CompatibilityReport::LossKind;
    // A copy, so that preflight sees a colour table only when TC lines will be written.
    FormatCapabilities capabilities = staticCapabilities();
    capabilities.storesColorTable = options.dstExtendedHeader;
    CodecPreflight::Prepared prepared = CodecPreflight::prepare(sequence, staticFormat(), capabilities, options,
                                                                CodecPreflight::LongMoves::leftToWriter);
    CompatibilityReport& report = prepared.report;

    // A first estimate of one record per entry plus separators. A trim takes nine bytes and long
    // moves are split, so put may still have to grow the buffer.
    std::size_t estimate = 1;
    for (const auto& block : prepared.sequence.blocks)
        estimate += block.stitches().size() * 3 + 1;
    // Records are written straight after the room left for the header, which is filled in
    // last: no second copy of the body.
    Bytes out(headerSize + estimate);
    std::size_t used = headerSize;

    // Position after the last record, in sequence orientation; each movement is stored relative to
    // it.
    std::int64_t px = 0;
    std::int64_t py = 0;
    std::int64_t records = 0;
    std::int64_t colorChanges = 0;
    // Starting at zero makes the origin part of the extents and keeps -minX and -minY from being
    // negative. Only stitches widen them, not jumps.
    std::int64_t maxX = 0, minX = 0, maxY = 0, minY = 0;
    std::int64_t jumpRun = 0;
    bool trimInRun = false;

    auto put = [&](const std::array<std::uint8_t, 3>& bytes) __attribute__((always_inline)) {
        // The buffer starts above 512 bytes, so a single doubling makes enough room.
        if (out.size() - used < bytes.size()) [[unlikely]]
            out.resize(out.size() * 2);
        std::uint8_t* at = out.data() + used;
        at[0] = bytes[0];
        at[1] = bytes[1];
        at[2] = bytes[2];
        used += 3;
        ++records;
    };
    // decodeRecords reads three or more jumps in a row as a trim, so such a run is reported when
    // no trim was asked for. It has to be called before jumpRun is reset.
    auto runCheck = [&]() {
        if (jumpRun >= 3 && !trimInRun)
            report.add(LossKind::jumpsImplyTrim, 1);
    };
    const std::array<std::uint8_t, 3> colorChangeRecord{0x00, 0x00, 0xC3};
    const std::array<std::uint8_t, 3> endRecord{0x00, 0x00, 0xF3};

    const auto& blocks = prepared.sequence.blocks;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        jumpRun = 0;
        trimInRun = false;
        const auto& records_ = blocks[b].stitches();
        for (const auto& record : records_) {
            switch (record.kind) {
            case Stitch::Kind::stitch:
            case Stitch::Kind::jump: {
                const bool jump = record.kind == Stitch::Kind::jump;
                // The result of encodeRecord is dereferenced unchecked, so each step must stay
                // within 121 units per axis; longer moves therefore go through splitMove. Updating
                // px and py here makes the next piece relative to this one.
                auto move = [&](Point to) __attribute__((always_inline)) {
                    put(*encodeRecord(static_cast<std::int32_t>(to.x - px), static_cast<std::int32_t>(py - to.y),
                                      jump ? RecordClass::jump : RecordClass::stitch));
                    px = to.x;
                    py = to.y;
                    if (jump) {
                        ++jumpRun;
                    } else {
                        runCheck();
                        maxX = std::max(maxX, px);
                        minX = std::min(minX, px);
                        maxY = std::max(maxY, py);
                        minY = std::min(minY, py);
                        jumpRun = 0;
                        trimInRun = false;
                    }
                };
                const std::int64_t dx = record.point.x - px;
                const std::int64_t dy = record.point.y - py;
                if (dx < -maxDelta || dx > maxDelta || dy < -maxDelta || dy > maxDelta) [[unlikely]]
                    CodecPreflight::splitMove(Point(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)),
                                              record.point, CodecPreflight::pieceCount(dx, dy, maxDelta), move);
                else
                    move(record.point);
                break;
            }
            case Stitch::Kind::trim:
                // Three jumps that return to where they started: the machine trims.
                put(*encodeRecord(2, -2, RecordClass::jump));
                put(*encodeRecord(-4, 4, RecordClass::jump));
                put(*encodeRecord(2, -2, RecordClass::jump));
                jumpRun += 3;
                trimInRun = true;
                break;
            // Stored with the same bytes as a colour change, so it reads back as one, but it is
            // not counted in CO.
            case Stitch::Kind::stop:
                runCheck();
                put(colorChangeRecord);
                jumpRun = 0;
                trimInRun = false;
                break;
            case Stitch::Kind::colorChange:
                runCheck();
                put(colorChangeRecord);
                ++colorChanges;
                jumpRun = 0;
                trimInRun = false;
                break;
            case Stitch::Kind::end: break;
            }
        }
        runCheck();
        // Keeps the block boundary in the file when the block does not already end in a colour
        // change. Three blocks without any get two separators; the last block gets none.
        if (b + 1 < blocks.size() && (records_.empty() || records_.back().kind != Stitch::Kind::colorChange)) {
            put(colorChangeRecord);
            ++colorChanges;
        }
    }
    // put counts this record as well, so ST covers jumps, colour changes and the end: a single
    // short stitch gives 2.
    put(endRecord);

    // Counts and extents must fit their fixed-width fields.
    requireCountFits(records, 9999999, CodecError::Limit::maxStitches);
    requireCountFits(colorChanges, 999, CodecError::Limit::maxColors);
    for (std::int64_t value : {maxX, -minX, -minY, maxY, px < 0 ? -px : px, py < 0 ? -py : py})
        if (value > maxFieldValue5)
            throw CodecError::corrupt("design extent exceeds the DST header fields");

    std::string header;
    header.reserve(headerSize);
    header += "LA:" + labelField(name) + "\r";
    header += "ST:" + formats::paddedInteger(records, 7) + "\r";
    header += "CO:" + formats::paddedInteger(colorChanges, 3) + "\r";
    header += "+X:" + formats::paddedInteger(maxX, 5) + "\r";
    header += "-X:" + formats::paddedInteger(-minX, 5) + "\r";
    // y is flipped: a minY of -50 is written as 50 in +Y. AY below negates the final position for
    // the same reason.
    header += "+Y:" + formats::paddedInteger(-minY, 5) + "\r";
    header += "-Y:" + formats::paddedInteger(maxY, 5) + "\r";
    header += "AX:" + signedField(px) + "\r";
    header += "AY:" + signedField(-py) + "\r";
    header += "MX:+    0\r";
    header += "MY:+    0\r";
    header += "PD:******\r";
    // The fixed fields take 124 bytes and the closing 0x1A one more, leaving 387 for all TC lines
    // together. A longer header is refused below, not cut.
    if (options.dstExtendedHeader)
        for (const auto& stop : prepared.sequence.colors) {
            header += "TC:" + stop.rgb.hex() + "," + withoutControls(stop.name.value_or(""), true) + "," +
                      withoutControls(stop.thread ? stop.thread->code : "", true) + "\r";
        }
    header += '\x1A';
    if (header.size() > headerSize)
        throw CodecError::corrupt("DST header overflow (" + formatInteger(static_cast<std::int64_t>(header.size())) +
                                  " bytes); fewer TC lines needed");
    // The padding brings the header to exactly 512 bytes, the offset at which read starts
    // decoding.
    header.append(headerSize - header.size(), ' ');

    WriteResult result;
    // Drops the unused tail before the header is copied into its gap.
    out.resize(used);
    std::memcpy(out.data(), header.data(), headerSize);
    result.data = std::move(out);
    report.stitchesWritten = records;
    result.report = std::move(report);
    return result;
}

} // namespace qm
