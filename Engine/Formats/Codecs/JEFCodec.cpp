/*
 * Reads and writes Janome JEF embroidery data. The reader takes the colour table first, noting
 * which entries are stops, then walks the stitch records once, adding signed deltas to a running
 * position and closing a block at each colour change. The writer has the sequence prepared, picks
 * palette entries, stores the records behind room left for header and tables, and fills that room
 * last, because the record count and extent are known only then. Both directions share two
 * conventions: a 0 in the table turns a colour change into a stop, and three zero jumps are a
 * trim.
 */
#include "Engine/Formats/Codecs/JEFCodec.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/WriterFields.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "Engine/Formats/FormatText.h"
#include "Engine/Formats/IntegerWriters.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

// Bytes before the colour table. 116 leaves remainder 4 when divided by 8, and the 8 bytes per
// table entry that follow keep that remainder in the stitch offset, which sniff tests.
constexpr std::size_t headerSize = 116;
constexpr std::uint32_t headerFlags = 20;
constexpr std::uint32_t threadType = 13;

bool fitsCoordinate(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

std::int32_t checkedCoordinate(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw CodecError::corrupt("JEF coordinates out of range");
    return static_cast<std::int32_t>(value);
}

std::int64_t signedByte(std::uint8_t b)
{
    // Two's complement by hand: 0x7F stays 127, 0x80 becomes 128 - 256 = -128 and 0xFB becomes -5.
    return b < 0x80 ? std::int64_t(b) : std::int64_t(b) - 256;
}

// Digits of a number, left-padded with zeros to `width`.
std::string zeroPadded(std::int64_t value, std::size_t width)
{
    std::string digits = formatInteger(value);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

// The current local date and time as "yyyyMMddHHmmss".
std::string localTimestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return zeroPadded(std::int64_t(local.tm_year) + 1900, 4) + zeroPadded(local.tm_mon + 1, 2) +
           zeroPadded(local.tm_mday, 2) + zeroPadded(local.tm_hour, 2) + zeroPadded(local.tm_min, 2) +
           zeroPadded(local.tm_sec, 2);
}

// The longest move one record is given (12.7 mm); longer moves are split into pieces.
constexpr std::int64_t maxDelta = 127;

// The design's distance to the edges of a hoop of the given half size, or −1 when it does
// not fit.
void putEdgeDistances(Bytes& out, std::int64_t hoopHalfWidth, std::int64_t hoopHalfHeight, std::int64_t halfWidth,
                      std::int64_t halfHeight)
{
    const std::int64_t dx = hoopHalfWidth - halfWidth;
    const std::int64_t dy = hoopHalfHeight - halfHeight;
    // One side too long voids the whole group: half sizes 300 by 200 give 250, 350, 250, 350 for a
    // half hoop of 550 by 550, but four times -1 for 250 by 250, where dx is -50.
    const bool fits = dx >= 0 && dy >= 0;
    for (int i = 0; i < 2; ++i) {
        appendUInt32LE(out, std::uint32_t(fits ? std::int32_t(dx) : -1));
        appendUInt32LE(out, std::uint32_t(fits ? std::int32_t(dy) : -1));
    }
}

} // namespace

std::optional<JEFCodec::Hoop> JEFCodec::hoop(std::int32_t rawValue)
{
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<Hoop>(rawValue);
}

const MachineFormat& JEFCodec::staticFormat()
{
    static const MachineFormat format("jef", "Janome JEF", "Janome", {"jef"}, MachineFormat::Kind::stitch);
    return format;
}

// Trims count as unsupported here; write turns them on in its own copy when jefTrimsAsZeroJumps is
// set. The 12.7 mm must agree with maxDelta, 127 units of 0.1 mm.
const FormatCapabilities& JEFCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = true,
        .supportsTrim = false,
        .supportsStop = true,
        .maxStitchDeltaMM = 12.7,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool JEFCodec::sniff(ByteView data) const
{
    if (data.size() < headerSize)
        return false;
    ByteReader reader(data);
    const std::uint32_t offset = reader.readUInt32LE();
    const std::uint32_t flags = reader.readUInt32LE();
    return flags == headerFlags && offset >= headerSize && offset <= data.size() && offset % 8 == 4;
}

StitchSequence JEFCodec::read(ByteView data) const
{
    return readWithWarnings(data).sequence;
}

ReadResult JEFCodec::readWithWarnings(ByteView data) const
{
    if (data.size() < headerSize)
        throw CodecError::truncated(std::int64_t(headerSize), std::int64_t(data.size()));

    ByteReader reader(data);
    const std::uint32_t stitchOffset = reader.readUInt32LE();
    if (stitchOffset > data.size())
        throw CodecError::corrupt("JEF stitch offset " + formatInteger(stitchOffset) + " beyond end of file (" +
                                  formatInteger(std::int64_t(data.size())) + " bytes)");
    reader.read(20);
    const std::uint32_t n = reader.readUInt32LE();
    reader.read(88);
    // Both tests come before anything is sized by n, so a damaged count cannot cause a large
    // allocation or table reads past the data.
    if (n > maxColorTableEntries || data.size() < headerSize + 4 * std::uint64_t(n))
        throw CodecError::corrupt("JEF color count " + formatInteger(n) + " implausible");

    // Colour table: 0 marks a stop and adds no colour.
    std::vector<ColorStop> colors;
    std::vector<bool> isStop(n, false);
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto raw = static_cast<std::int32_t>(reader.readUInt32LE());
        // Widened before abs, because the magnitude of the lowest 32-bit value does not fit in 32
        // bits. A negative entry stands for its positive index: -5 reads as 5.
        const std::int64_t index = std::abs(std::int64_t(raw));
        if (index == 0)
            isStop[i] = true;
        else if (auto entry = JanomeJEFPalette::entry(index))
            colors.push_back(entry->colorStop());
        else
            colors.push_back(ColorStop{RGB{0, 0, 0}, "Unknown " + formatInteger(index), std::nullopt});
    }

    std::vector<StitchBlock> closed;
    DecodedBlock open(0);
    std::int64_t x = 0;
    std::int64_t y = 0;
    int pendingZeroJumps = 0;
    std::size_t changes = 0;
    // Turns the zero jumps held back so far into one trim, or into plain jumps at the present
    // position. It has to run before the position or block changes, or those records would land in
    // the wrong place; with none pending it adds nothing.
    auto settle = [&] {
        if (pendingZeroJumps >= 3) {
            open.append(Stitch(Kind::trim, Point::zero));
        } else {
            for (int i = 0; i < pendingZeroJumps; ++i)
                open.append(Stitch::jumpTo(Point(checkedCoordinate(x), checkedCoordinate(y))));
        }
        pendingZeroJumps = 0;
    };
    // The sum is kept in 64 bits and tested before narrowing. dy is subtracted because y grows
    // upwards in the file: a dy byte of 0xFB is -5 and raises y by 5.
    auto moveBy = [&](std::uint8_t dx, std::uint8_t dy) {
        x += signedByte(dx);
        y -= signedByte(dy);
        if (!fitsCoordinate(x) || !fitsCoordinate(y))
            throw CodecError::corrupt("JEF coordinates out of range");
        return Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    };

    const std::size_t size = data.size();
    std::size_t p = stitchOffset;
    // A file cut short ends where its last whole record ends, as other formats' readers take
    // a stream without its end mark: what was sewn up to the cut is kept. Every writer ends
    // the data with its end record, so a file without one was cut, and the reader says so.
    bool ended = false;
    while (p < size) {
        if (size - p < 2)
            break;
        const std::uint8_t b0 = data[p];
        const std::uint8_t b1 = data[p + 1];
        // 0x80 as first byte is the escape mark, so a plain stitch cannot have a dx of -128.
        if (b0 != 0x80) {
            if (pendingZeroJumps > 0)
                settle();
            open.append(Stitch::stitchTo(moveBy(b0, b1)));
            p += 2;
            continue;
        }
        // The end record has only two bytes, so it is tested before the check for four; otherwise
        // a file ending with it would count as cut short.
        if (b1 == 0x10) {
            ended = true;
            break;
        }
        if (size - p < 4)
            break;
        const std::uint8_t dx = data[p + 2];
        const std::uint8_t dy = data[p + 3];
        if (b1 == 0x02) {
            if (dx == 0 && dy == 0) {
                // Counted up to 3; more in a row still make one trim.
                pendingZeroJumps = std::min(pendingZeroJumps + 1, 3);
            } else {
                settle();
                open.append(Stitch::jumpTo(moveBy(dx, dy)));
            }
        } else if (b1 == 0x01) {
            settle();
            // Entry 0 belongs to the first block, so the count goes up before the lookup. With the
            // table 5, 0, 7 the first change is a stop and the second a colour change; changes
            // beyond the table are colour changes.
            ++changes;
            if (changes < isStop.size() && isStop[changes]) {
                open.append(Stitch(Kind::stop, Point::zero));
            } else {
                open.append(Stitch(Kind::colorChange, Point::zero));
                // A stop leaves the block open, since its entry added no colour. The number passed
                // counts colour changes only, 1 at the first, and so keeps step with `colors`,
                // which leaves out stops too.
                closed.push_back(open.takeKeepingBuffer(std::int64_t(closed.size()) + 1));
            }
            if (dx != 0 || dy != 0)
                open.append(Stitch::jumpTo(moveBy(dx, dy)));
        } else {
            throw CodecError::corrupt("unknown JEF control 0x" + formats::hexByte(b1));
        }
        p += 4;
    }

    settle();
    open.append(Stitch(Kind::end, Point::zero));
    closed.push_back(open.take(0));
    // A colour change right before the end leaves a last block with nothing but its end record.
    // That block is dropped and the block before it gets the end record; a sole block stays.
    if (closed.size() > 1 && std::all_of(closed.back().stitches().begin(), closed.back().stitches().end(),
                                         [](const Stitch& s) { return s.kind == Kind::end; })) {
        closed.pop_back();
        closed.back().append(Stitch(Kind::end, Point::zero));
    }
    ReadResult result{StitchSequence{std::move(colors), std::move(closed)}, {}};
    if (!ended)
        result.warnings.push_back(ReadWarning::stitchDataCutShort);
    return result;
}

WriteResult JEFCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    FormatCapabilities capabilities = staticCapabilities();
    capabilities.supportsTrim = options.jefTrimsAsZeroJumps;
    CodecPreflight::Prepared prepared = CodecPreflight::prepare(sequence, staticFormat(), capabilities, options,
                                                                CodecPreflight::LongMoves::leftToWriter);
    const StitchSequence& seq = prepared.sequence;

    // Colour table: the nearest Janome entry per block; a block whose colour differs from the
    // block before it never shares that block's entry. A 0 follows for every stop.
    std::vector<std::int32_t> table;
    std::int64_t snapped = 0;
    std::optional<std::int64_t> previousIndex;
    RGB previousColor;
    std::int64_t tableSize = 0;
    // The table is counted before it is built, so one that is too long fails early. A block with
    // two stops takes three entries: its index, 0, 0.
    for (const StitchBlock& block : seq.blocks)
        tableSize += 1 + block.stopCount();
    requireCountFits(tableSize, maxColorTableEntries, CodecError::Limit::maxColors);
    table.reserve(std::size_t(tableSize));
    for (const StitchBlock& block : seq.blocks) {
        const bool inPalette = block.colorIndex >= 0 && block.colorIndex < std::int64_t(seq.colors.size());
        const RGB color = inPalette ? seq.colors[std::size_t(block.colorIndex)].rgb : RGB{0, 0, 0};
        std::int64_t index = JanomeJEFPalette::nearestIndex(color);
        if (previousIndex && index == *previousIndex && color != previousColor)
            index = JanomeJEFPalette::nearestIndex(color, *previousIndex);
        if (JanomeJEFPalette::entry(index)->rgb != color)
            ++snapped;
        table.push_back(std::int32_t(index));
        table.insert(table.end(), std::size_t(block.stopCount()), 0);
        previousIndex = index;
        previousColor = color;
    }
    if (snapped > 0)
        prepared.report.add(CompatibilityReport::LossKind::precisionRounded, snapped,
                            formatInteger(snapped) + " color" + (snapped == 1 ? "" : "s") +
                                " snapped to the nearest Janome palette entry");

    // Stitch data, written in place after the header and the two tables, which are filled in
    // last. Room for a block's records (at most 4 bytes each, 12 a trim) and the colour change
    // after it is made before the block, the pieces of a split move each.
    const std::size_t stitchesAt = headerSize + 8 * table.size();
    std::size_t estimate = 2;
    for (const StitchBlock& block : seq.blocks)
        estimate += 4 * block.stitches().size() + 8 * std::size_t(block.trimCount()) + 4;
    Bytes out(stitchesAt + estimate);
    std::size_t used = stitchesAt;
    // Must be called before records are stored: the stitch path below writes through a raw pointer
    // without a bounds test of its own.
    auto reserve = [&](std::size_t bytes) { reserveAfter(out, used, bytes); };
    auto put4 = [&](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { store(out, used, a, b, c, d); };
    auto colorChange = [&] { put4(0x80, 0x01, 0x00, 0x00); };
    Point pen;
    // Split stitches count and add their pieces to the sewn extent.
    std::int64_t stitchCount = seq.totalStitchCount();
    Bounds sewn = seq.sewnBounds();
    for (std::size_t k = 0; k < seq.blocks.size(); ++k) {
        const auto& records = seq.blocks[k].stitches();
        reserve(4 * records.size() + 12 * std::size_t(seq.blocks[k].trimCount()) + 4);
        for (const Stitch& s : records) {
            // Relies on the order of the Kind values: those up to jump are the moves.
            if (s.kind <= Kind::jump) [[likely]] {
                // A jump to where the pen already stands is left out, since its bytes 0x80 0x02
                // 0x00 0x00 are what a trim is made of, and three in a row would read back as one.
                const bool jump = s.kind == Kind::jump;
                // A jump is 0x80 0x02 before its two bytes: both are stored either way and
                // a stitch's two bytes go over them.
                if (jump && s.point == pen)
                    continue;
                CodecPreflight::moveWithin(
                    pen, s.point, maxDelta,
                    [&](std::int64_t pieces) {
                        // Asks for the pieces plus the whole block again, so that the records
                        // after a split move still find their room.
                        reserve(4 * std::size_t(pieces) + 4 * records.size() + 12 * std::size_t(seq.blocks[k].trimCount()) + 4);
                        // The total already holds this stitch once, so three pieces add two.
                        if (!jump)
                            stitchCount += pieces - 1;
                    },
                    [&](Point to, bool piece) __attribute__((always_inline)) {
                        if (piece && !jump)
                            sewn.include(to);
                        const std::int64_t dx = std::int64_t(to.x) - pen.x;
                        const std::int64_t dy = std::int64_t(to.y) - pen.y;
                        // Taken afresh for each piece, since making room may move the buffer.
                        std::uint8_t* at = out.data() + used;
                        at[0] = 0x80;
                        at[1] = 0x02;
                        at += 2 * std::size_t(jump);
                        at[0] = std::uint8_t(static_cast<std::uint64_t>(dx) & 0xFF);
                        // Mirrors the subtraction in the reader: a dy of 5 is stored as -5, which
                        // is 0xFB.
                        at[1] = std::uint8_t(static_cast<std::uint64_t>(-dy) & 0xFF);
                        used += 2 + 2 * std::size_t(jump);
                        pen = to;
                    });
                continue;
            }
            switch (s.kind) {
            case Kind::trim:
                // Three is the run that settle in the reader turns back into one trim; the pen
                // does not move.
                for (int i = 0; i < 3; ++i)
                    put4(0x80, 0x02, 0x00, 0x00);
                break;
            case Kind::stop:
            case Kind::colorChange:
                // Both kinds give the same bytes; only the 0 in the colour table tells the reader
                // which one is a stop.
                colorChange();
                break;
            default:
                break;
            }
        }
        const bool last = k + 1 == seq.blocks.size();
        // A block that already ends in a colour change gets no second one, which would use up a
        // table entry and shift the colours after it.
        if (!last && (records.empty() || records.back().kind != Kind::colorChange))
            colorChange();
    }
    reserve(2);
    store(out, used, 0x80, 0x10);
    out.resize(used);
    // Counted in units of two bytes, not in stitches: two stitches, a jump and the end record take
    // 4 + 4 + 2 bytes, so 5 units.
    const std::uint64_t units = (used - stitchesAt) / 2;
    requireCountFits(std::int64_t(units), std::numeric_limits<std::uint32_t>::max(), CodecError::Limit::maxStitches);

    // Size and hoop.
    const std::int64_t width = sewn.isEmpty() ? 0 : std::int64_t(sewn.maxX) - sewn.minX;
    const std::int64_t height = sewn.isEmpty() ? 0 : std::int64_t(sewn.maxY) - sewn.minY;
    const auto halfWidth = std::int64_t(std::round(double(width) / 2.0));
    const auto halfHeight = std::int64_t(std::round(double(height) / 2.0));
    // Two extreme coordinates can lie 4294967295 apart; half of that rounds to 2147483648, one
    // more than the field holds.
    if (halfWidth > std::numeric_limits<std::int32_t>::max() || halfHeight > std::numeric_limits<std::int32_t>::max())
        throw CodecError::corrupt("JEF design extent exceeds the header's range");
    Hoop hoopCode = Hoop::h110x110;
    // Tried in this order with strict limits in 0.1 mm: 600 by 1500 fails the first test on both
    // sides and the second on height, and gets h140x200. Exactly 500 is already too wide for
    // h50x50.
    if (width < 500 && height < 500)
        hoopCode = Hoop::h50x50;
    else if (width < 1260 && height < 1100)
        hoopCode = Hoop::h126x110;
    else if (width < 1400 && height < 2000)
        hoopCode = Hoop::h140x200;
    else if (width < 2000 && height < 2000)
        hoopCode = Hoop::h200x200;

    // Date field: 14 bytes of the text, padded with "0".
    std::string date = options.jefDate ? *options.jefDate : localTimestamp();
    date.resize(std::min<std::size_t>(date.size(), 14));
    date.resize(14, '0');

    const auto n = std::uint32_t(table.size());
    // The fields up to the hoop code take 36 bytes, the half sizes 16 and the four groups of
    // distances 64, together the 116 of headerSize. A change to one field would shift the tables
    // that follow.
    Bytes head;
    head.reserve(stitchesAt);
    appendUInt32LE(head, std::uint32_t(headerSize) + 8 * n);
    appendUInt32LE(head, headerFlags);
    head.insert(head.end(), date.begin(), date.end());
    head.insert(head.end(), {0x00, 0x00});
    appendUInt32LE(head, n);
    appendUInt32LE(head, std::uint32_t(units));
    appendUInt32LE(head, std::uint32_t(hoopCode));
    for (int i = 0; i < 2; ++i) {
        appendUInt32LE(head, std::uint32_t(std::int32_t(halfWidth)));
        appendUInt32LE(head, std::uint32_t(std::int32_t(halfHeight)));
    }
    putEdgeDistances(head, 550, 550, halfWidth, halfHeight);
    putEdgeDistances(head, 250, 250, halfWidth, halfHeight);
    putEdgeDistances(head, 700, 1000, halfWidth, halfHeight);
    putEdgeDistances(head, 700, 1000, halfWidth, halfHeight);
    for (std::int32_t index : table)
        appendUInt32LE(head, index);
    // Stops get a type too, so both tables have n entries and the offset 116 + 8 * n holds.
    for (std::uint32_t i = 0; i < n; ++i)
        appendUInt32LE(head, threadType);
    // `head` is exactly stitchesAt bytes long, so it fills the gap at the front without touching
    // the records.
    std::copy(head.begin(), head.end(), out.begin());

    prepared.report.stitchesWritten = stitchCount;
    return WriteResult{std::move(out), std::move(prepared.report)};
}

} // namespace qm
