/*
 * Reads and writes CSD embroidery files, in which the bytes after an 8-byte signature are
 * scrambled by two repeating tables indexed by file offset. The header holds a thread table and a
 * colour order that picks threads from it; three-byte records follow from offset 72. read()
 * unscrambles as it goes, adds up relative moves and builds blocks and a palette. write() lays out
 * the whole file in plain form, fills in the header once the colours are known, and scrambles
 * everything in one last pass.
 */
#include "Engine/Formats/Codecs/CSDCodec.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/WriterFields.h"

namespace qm {

namespace {

using Kind = Stitch::Kind;

constexpr std::size_t signatureSize = 8;
constexpr std::size_t threadTableOffset = 8;
// Sixteen threads of three bytes fill offsets 8 to 55. Two more bytes follow, then the 14-byte
// colour order from 58, which ends at the first record.
constexpr std::size_t threadTableEntries = 16;
constexpr std::size_t colorOrderOffset = 58;
constexpr std::size_t colorOrderEntries = 14;
constexpr std::size_t recordsOffset = 72;
// The header plus one record, 75 bytes, so read() can fetch its first record without another
// check.
constexpr std::size_t minimumSize = recordsOffset + 3;
// Stricter than the 14 colours read() accepts; write() enforces it and the capabilities report it.
constexpr std::int64_t maxWritableColors = 12;

constexpr std::uint8_t signature[signatureSize] = {0x7C, 0x4B, 0xC3, 0x74, 0xE1, 0xC8, 0x53, 0xA4};

// Moves are 0x80 or 0x90 combined with the two sign flags; the other three codes are compared as
// whole bytes.
constexpr std::uint8_t controlStitch = 0x80;
constexpr std::uint8_t controlJump = 0x90;
constexpr std::uint8_t controlColorChange = 0x85;
constexpr std::uint8_t controlStart = 0x8A;
constexpr std::uint8_t controlEnd = 0x87;
// The signs are flagged in opposite senses: x when negative, y when positive.
constexpr std::uint8_t flagNegativeX = 0x20;
constexpr std::uint8_t flagPositiveY = 0x40;

// The generator the machines use for the scramble tables: a 32-bit linear congruential
// generator whose bits 16…23 give one table byte per step.
constexpr std::uint32_t generatorSeed = 0x0C;
// The arithmetic must stay in unsigned 32 bits, because the sequence depends on wrapping.
constexpr std::uint32_t generatorMultiplier = 0x41C64E6D;
constexpr std::uint32_t generatorIncrement = 0x3039;

// The longest move one record is given (12.7 mm); longer moves are split into pieces.
constexpr std::int64_t maxDelta = 127;

// A stitch or jump record of (dx, dy), each magnitude within maxDelta: sign flags without a branch.
inline void putMove(std::uint8_t* at, std::int64_t dx, std::int64_t dy, bool jump)
{
    // A stitch by (-5, 3) becomes 0xE0, 3, 5: both flags are set, and the y magnitude comes before
    // x. Adding 0x10 turns the stitch code into the jump code.
    at[0] = static_cast<std::uint8_t>(controlStitch | (jump ? 0x10 : 0) | (dx < 0 ? flagNegativeX : 0) |
                                      (dy > 0 ? flagPositiveY : 0));
    at[1] = static_cast<std::uint8_t>(dy < 0 ? -dy : dy);
    at[2] = static_cast<std::uint8_t>(dx < 0 ? -dx : dx);
}

// Takes 64 bits so that a sum can be tested before it is narrowed to a coordinate.
bool fitsCoordinate(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

// Built on the first call and shared from then on; C++ makes the initialisation of a local static
// thread-safe.
const CSDCodec::ScrambleTables& CSDCodec::scrambleTables()
{
    static const ScrambleTables tables = [] {
        ScrambleTables t;
        std::uint32_t state = generatorSeed;
        auto next = [&state]() {
            // The first step takes the seed 0x0C to 0x154BDD55, so the first table byte is 0x4B.
            state = state * generatorMultiplier + generatorIncrement;
            return static_cast<std::uint8_t>(state >> 16 & 0xFF);
        };
        // Both tables draw on one running sequence, so the subtract table must be filled first;
        // swapping the loops would change both.
        for (auto& b : t.subtract)
            b = next();
        for (auto& b : t.exclusiveOr)
            b = next();
        return t;
    }();
    return tables;
}

// Adds modulo 256, then applies the exclusive or. The offset is the byte's position in the file,
// not within a record.
std::uint8_t CSDCodec::scramble(std::uint8_t plain, std::size_t offset)
{
    const auto& t = scrambleTables();
    return static_cast<std::uint8_t>((plain + t.subtract[offset % subtractTableSize]) & 0xFF) ^
           t.exclusiveOr[offset % xorTableSize];
}

// Undoes scramble() in reverse order: exclusive or first, then the subtraction. With a table value
// of 0x4B, 0xFF was stored as 0x4A before the exclusive or, and 0x4A - 0x4B wraps back to 0xFF.
std::uint8_t CSDCodec::unscramble(std::uint8_t stored, std::size_t offset)
{
    const auto& t = scrambleTables();
    return static_cast<std::uint8_t>(((stored ^ t.exclusiveOr[offset % xorTableSize]) -
                                      t.subtract[offset % subtractTableSize]) &
                                     0xFF);
}

const MachineFormat& CSDCodec::staticFormat()
{
    static const MachineFormat format("csd", "Singer / Poem CSD", "Singer / Poem / Huskygram", {"csd"},
                                      MachineFormat::Kind::stitch);
    return format;
}

// The limit of 12.7 mm corresponds to maxDelta, 127 units of 0.1 mm, and the colour limit is the
// constant write() checks against.
const FormatCapabilities& CSDCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = 1000000,
        .maxColors = maxWritableColors,
        .storesColorTable = true,
        .supportsTrim = false,
        .supportsStop = false,
        .maxStitchDeltaMM = 12.7,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

// Tests the same size and the same two bytes that read() requires, not the full signature.
bool CSDCodec::sniff(ByteView data) const
{
    return data.size() >= minimumSize && data[0] == 0x7C && data[2] == 0xC3;
}

StitchSequence CSDCodec::read(ByteView data) const
{
    if (data.size() < minimumSize)
        throw CodecError::truncated(std::int64_t(minimumSize), std::int64_t(data.size()));
    const bool firstMatches = data[0] == 0x7C;
    const bool thirdMatches = data[2] == 0xC3;
    // One matching byte out of two means unrecognised data; when neither matches, the file is
    // reported as an unsupported variant.
    if (firstMatches != thirdMatches)
        throw CodecError::unrecognized();
    if (!firstMatches)
        throw CodecError::corrupt("This CSD variant is not supported");

    // Unscrambles at any offset, for the header. The records use plainNext() instead, which only
    // moves forward.
    auto plain = [&](std::size_t offset) { return unscramble(data[offset], offset); };

    RGB threads[threadTableEntries];
    for (std::size_t i = 0; i < threadTableEntries; ++i) {
        const std::size_t at = threadTableOffset + 3 * i;
        threads[i] = RGB(plain(at), plain(at + 1), plain(at + 2));
    }
    std::uint8_t colorOrder[colorOrderEntries];
    for (std::size_t i = 0; i < colorOrderEntries; ++i) {
        colorOrder[i] = plain(colorOrderOffset + i);
        // All 14 entries are checked, even those the design never uses, so the palette lookup at
        // the end cannot leave the thread table.
        if (colorOrder[i] >= threadTableEntries)
            throw CodecError::corrupt("CSD colour order points outside its thread table");
    }

    BlockBuilder builder;
    // Records hold differences, so the absolute position is summed here, in 64 bits to let the
    // range check see an overflow.
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Colours begun so far. A start record raises this to 1 and each colour change adds one, so
    // start, change gives 2 and the second block gets index 1. Without a start record, the first
    // change gives index 0.
    std::int64_t colors = 0;
    std::size_t at = recordsOffset;
    // The records are read in order, so the positions in the two scramble tables run along
    // with the offset instead of being taken modulo the table sizes for every byte.
    const ScrambleTables& tables = scrambleTables();
    std::size_t xorAt = at % xorTableSize;
    std::size_t subtractAt = at % subtractTableSize;
    // Must be called exactly once per byte, in file order; a skipped or repeated call would
    // misread everything after it.
    auto plainNext = [&](std::uint8_t stored) {
        const auto value = static_cast<std::uint8_t>((stored ^ tables.exclusiveOr[xorAt]) - tables.subtract[subtractAt]);
        xorAt = xorAt + 1 == xorTableSize ? 0 : xorAt + 1;
        subtractAt = subtractAt + 1 == subtractTableSize ? 0 : subtractAt + 1;
        return value;
    };
    while (true) {
        // Three separate statements fix the order of the calls, which the table positions depend
        // on.
        const std::uint8_t c = plainNext(data[at]);
        const std::uint8_t a = plainNext(data[at + 1]);
        const std::uint8_t b = plainNext(data[at + 2]);
        if (c == controlEnd)
            break;
        // Clears the two sign flags: 0xE0 becomes 0x80, a stitch.
        const std::uint8_t movement = c & 0x9F;
        if (movement == controlStitch || movement == controlJump) {
            // The third byte is x and the second is y: 0xE0, 3, 5 moves by (-5, 3).
            x += (c & flagNegativeX) ? -std::int64_t(b) : std::int64_t(b);
            y += (c & flagPositiveY) ? std::int64_t(a) : -std::int64_t(a);
            if (!fitsCoordinate(x) || !fitsCoordinate(y))
                throw CodecError::corrupt("CSD coordinates out of range");
            builder.pos = Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            builder.block.append(movement == controlStitch ? Stitch::stitchTo(builder.pos) : Stitch::jumpTo(builder.pos));
        } else if (c == controlColorChange) {
            builder.colorChange();
            ++colors;
            // The open block holds no stitch now; it sews the colour just begun, even when
            // colour changes follow one another with no stitch between them.
            builder.block.colorIndex = colors - 1;
        } else if (c == controlStart) {
            // Raises the count only from 0, so a repeated start record does not add a colour.
            colors = std::max<std::int64_t>(colors, 1);
        } else {
            throw CodecError::corrupt("CSD contains an unsupported record");
        }
        at += 3;
        // The three bytes just read were present, so at never exceeds the size and the subtraction
        // cannot wrap. The check guarantees that the next pass can read a whole record.
        if (data.size() - at < 3)
            throw CodecError::corrupt("CSD is missing its end record");
    }

    if (builder.recordCount() == 0)
        throw CodecError::corrupt("CSD contains no stitches");
    // The palette loop indexes the 14-entry colour order by colour number, so this has to come
    // first.
    if (colors > std::int64_t(colorOrderEntries))
        throw CodecError::corrupt("CSD has more colour changes than its colour order");
    // A file with neither a start record nor a colour change still gets one palette entry.
    const std::int64_t n = std::max<std::int64_t>(colors, 1);
    std::vector<ColorStop> palette;
    palette.reserve(static_cast<std::size_t>(n));
    // Goes through the colour order: if it begins 2, 0, the first colour is thread 2 and the
    // second is thread 0.
    for (std::int64_t i = 0; i < n; ++i)
        palette.push_back(ColorStop{threads[colorOrder[i]], std::nullopt, std::nullopt});
    return std::move(builder).finish(std::move(palette));
}

// Works on the prepared sequence throughout. Long moves are split below, and the colour limit is
// checked only after empty trailing colours have been dropped.
WriteResult CSDCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared =
        CodecPreflight::prepare<CSDCodec>(sequence, options, CodecPreflight::LongMoves::leftToWriter);
    const auto& blocks = prepared.sequence.blocks;

    // Records go straight after the room left for the header, which is filled in last. Room
    // for a block's records and the colour change after it is made before the block, the
    // pieces of a split move each.
    std::size_t estimate = 2;
    // The initial 2 covers the start and end records. Split moves can exceed the estimate, which
    // is why reserve() is called again later.
    for (const auto& block : blocks)
        estimate += block.stitches().size() + 1;
    Bytes plain(recordsOffset + estimate * 3);
    // The end of the written data; plain may be longer until it is cut to this size.
    std::size_t used = recordsOffset;
    auto reserve = [&](std::size_t records) { reserveAfter(plain, used, 3 * records); };
    auto put = [&](std::uint8_t c, std::uint8_t a, std::uint8_t b) { store(plain, used, c, a, b); };

    put(controlStart, 0, 0);
    // The colour index each colour of the file takes; none while a colour has no record yet.
    std::vector<std::optional<std::int64_t>> order(1);
    // The last position written. It carries across blocks because records hold differences.
    Point pen;

    for (std::size_t blockIndex = 0; blockIndex < blocks.size(); ++blockIndex) {
        const StitchBlock& block = blocks[blockIndex];
        const auto& records = block.stitches();
        reserve(records.size() + 1);
        bool lastWrittenIsColorChange = false;
        // Whether the current colour still waits for its first record.
        bool unnamed = !order.back();
        for (const Stitch& record : records) {
            // Relies on the order of the Kind values: whatever sorts up to jump is written as a
            // move, so a kind inserted before jump would be too.
            if (record.kind <= Kind::jump) [[likely]] {
                if (unnamed) [[unlikely]] {
                    order.back() = block.colorIndex;
                    unnamed = false;
                }
                const bool jump = record.kind == Kind::jump;
                // A move of 300 units along one axis needs at least 3 records. The request for
                // more room includes the block's record count again, so the moves still to come
                // fit as well.
                CodecPreflight::moveWithin(
                    pen, record.point, maxDelta, [&](std::int64_t pieces) { reserve(std::size_t(pieces) + records.size() + 1); },
                    [&](Point to, bool) __attribute__((always_inline)) {
                        // Writes straight into the buffer, so room must have been reserved
                        // beforehand. The data pointer is fetched anew each time, because a
                        // reservation may move the buffer.
                        putMove(plain.data() + used, std::int64_t(to.x) - pen.x, std::int64_t(to.y) - pen.y, jump);
                        used += 3;
                        // The next piece is measured from the end of this one.
                        pen = to;
                    });
                lastWrittenIsColorChange = false;
            } else if (record.kind == Kind::colorChange) {
                // A colour that ends without any record still takes its block's index, which keeps
                // the slots in step with the colour changes.
                if (unnamed)
                    order.back() = block.colorIndex;
                put(controlColorChange, 0, 0);
                order.emplace_back();
                unnamed = true;
                lastWrittenIsColorChange = true;
            }
        }
        // A block boundary means a colour change, unless the block already ended with one, which
        // would otherwise be doubled. An empty block gets its change too, and nothing is added
        // after the last block.
        if (blockIndex + 1 < blocks.size() && !lastWrittenIsColorChange) {
            if (!order.back())
                order.back() = block.colorIndex;
            put(controlColorChange, 0, 0);
            order.emplace_back();
        }
    }
    // Includes the start record but not yet the end record.
    std::int64_t count = std::int64_t((used - recordsOffset) / 3);

    // A colour change with nothing after it adds an empty colour: drop it.
    while (order.size() >= 2 && !order.back() && used >= recordsOffset + 3 && plain[used - 3] == controlColorChange) {
        // Record, count and colour slot go together, so order keeps exactly one entry more than
        // there are colour changes. The loop handles several trailing changes in a row.
        used -= 3;
        --count;
        order.pop_back();
    }

    // The colour order is a fixed table: never write more colours than it can name.
    requireCountFits(std::int64_t(order.size()), maxWritableColors, CodecError::Limit::maxColors);

    reserve(1);
    put(controlEnd, 0, 0);
    // The total includes control records: 10 moves and one colour change give 1 + 10 + 1 + 1 = 13.
    prepared.report.stitchesWritten = count + 1;

    // Drops the spare room, so that the pass below scrambles only bytes that belong to the file.
    plain.resize(used);
    std::copy(std::begin(signature), std::end(signature), plain.begin());
    // Used for a colour that never received a record, as in a design without any; the index is
    // range-checked below like the others.
    const std::int64_t fallbackIndex = blocks.empty() ? 0 : blocks.back().colorIndex;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::int64_t index = order[k].value_or(fallbackIndex);
        RGB rgb(0, 0, 0);
        if (index >= 0 && index < std::int64_t(prepared.sequence.colors.size()))
            rgb = prepared.sequence.colors[static_cast<std::size_t>(index)].rgb;
        plain[threadTableOffset + 3 * k] = rgb.r;
        plain[threadTableOffset + 3 * k + 1] = rgb.g;
        plain[threadTableOffset + 3 * k + 2] = rgb.b;
    }
    plain[56] = 0x7F;
    plain[57] = 0x7F;
    // Colour k uses thread k. All 14 entries are filled and stay below 16, so they pass the check
    // in read().
    for (std::size_t k = 0; k < colorOrderEntries; ++k)
        plain[colorOrderOffset + k] = static_cast<std::uint8_t>(k);

    // scramble() of every byte from the signature on, a run at a time: within a run neither
    // table position wraps, so the loop is a plain byte-wise add and exclusive or.
    const auto& tables = scrambleTables();
    // Starts at the table positions for offset 8, as scramble() would, since the signature is
    // stored unscrambled.
    std::size_t subtractAt = signatureSize % subtractTableSize;
    std::size_t xorAt = signatureSize % xorTableSize;
    for (std::size_t offset = signatureSize; offset < plain.size();) {
        // The shortest of three distances: to the end of the data and to the end of either table.
        // It is never 0, because a position that reaches its table's end is reset below.
        const std::size_t run = std::min({plain.size() - offset, subtractTableSize - subtractAt, xorTableSize - xorAt});
        std::uint8_t* to = plain.data() + offset;
        const std::uint8_t* subtract = tables.subtract.data() + subtractAt;
        const std::uint8_t* exclusiveOr = tables.exclusiveOr.data() + xorAt;
        for (std::size_t k = 0; k < run; ++k)
            to[k] = static_cast<std::uint8_t>(to[k] + subtract[k]) ^ exclusiveOr[k];
        offset += run;
        subtractAt += run;
        xorAt += run;
        // Testing for equality is enough, because a run never goes past the end of a table.
        if (subtractAt == subtractTableSize)
            subtractAt = 0;
        if (xorAt == xorTableSize)
            xorAt = 0;
    }
    return WriteResult{std::move(plain), std::move(prepared.report)};
}

} // namespace qm
