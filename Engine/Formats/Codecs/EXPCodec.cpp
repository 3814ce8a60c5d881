/*
 * Converts between stitch sequences and headerless EXP records. The reader sums relative moves
 * into absolute points and starts a new block at each colour change; the writer does the reverse,
 * splitting moves too long for a signed byte. A separate pass computes one colour index per
 * segment and must follow the same boundary rules as the writer, because the file itself holds no
 * colours. A simple text test helps to judge data that has no signature.
 */
#include "Engine/Formats/Codecs/EXPCodec.h"

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/FormatText.h"

namespace qm {

namespace {

// Kept at 127 rather than 128 because a stitch whose x byte is -128 would begin with 0x80 and be
// read as a control record. In tenths of a millimetre this is the 12.7 given in the capabilities.
constexpr std::int64_t maxDelta = 127;

inline std::int64_t signedByte(std::uint8_t b)
{
    return static_cast<std::int8_t>(b);
}

// Also true for a block without any records.
bool onlyEnds(const StitchBlock& block)
{
    for (const auto& record : block.stitches())
        if (record.kind != Stitch::Kind::end)
            return false;
    return true;
}

} // namespace

const MachineFormat& EXPCodec::staticFormat()
{
    static const MachineFormat format("exp", "Melco EXP", "Melco", {"exp"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& EXPCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = true,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = true,
        .maxStitchDeltaMM = 12.7,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool EXPCodec::sniff(ByteView data) const
{
    return sniffWithoutContentTest(data);
}

StitchSequence EXPCodec::read(ByteView data) const
{
    const std::size_t n = data.size();
    std::vector<StitchBlock> blocks;
    DecodedBlock block(0);
    block.reserve(n / 2 + 1);
    // Kept wide so that a long file cannot carry the position past Int32 unnoticed.
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Called after each change of x or y, so that an overflow is reported at the record that
    // causes it, before the narrowing casts.
    auto position = [&]() {
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            throw CodecError::corrupt("EXP coordinates out of range");
        return Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    };

    std::size_t o = 0;
    while (o < n) {
        if (n - o < 2)
            throw CodecError::truncated(2, static_cast<std::int64_t>(n - o));
        const std::uint8_t b0 = data[o];
        const std::uint8_t b1 = data[o + 1];
        if (b0 != 0x80) {
            x += signedByte(b0);
            y -= signedByte(b1);
            block.append(Stitch::stitchTo(position()));
            o += 2;
            continue;
        }
        // Every control takes four bytes, even where the last two carry no move, so a shorter rest
        // is truncated data.
        if (n - o < 4)
            throw CodecError::truncated(4, static_cast<std::int64_t>(n - o));
        const std::int64_t dx = signedByte(data[o + 2]);
        const std::int64_t dy = signedByte(data[o + 3]);
        o += 4;
        switch (b1) {
        // The two move bytes of a trim are read but not applied to the position.
        case 0x80: block.append(Stitch::trim); break;
        case 0x01:
            block.append(Stitch::colorChange);
            // The colour change stays as the last record of the finished block. The count is taken
            // before the push, so the first change passes 1, the second 2.
            blocks.push_back(block.takeKeepingBuffer(static_cast<std::int64_t>(blocks.size()) + 1));
            // A move stored with the colour change belongs to the new block and becomes a jump
            // there; a zero move adds nothing.
            if (dx != 0 || dy != 0) {
                x += dx;
                y -= dy;
                block.append(Stitch::jumpTo(position()));
            }
            break;
        case 0x02:
            x += dx;
            y -= dy;
            block.append(Stitch::stitchTo(position()));
            break;
        case 0x04:
            x += dx;
            y -= dy;
            block.append(Stitch::jumpTo(position()));
            break;
        default: throw CodecError::corrupt("unknown EXP control 0x" + formats::hexByte(b1));
        }
    }
    block.append(Stitch::end);
    blocks.push_back(block.take(0));
    // A file that ends with a colour change leaves a last block holding just the end record. It is
    // dropped and the end moves to the block before it, so no empty colour segment appears. An
    // empty file keeps its single block.
    if (blocks.size() > 1 && onlyEnds(blocks.back())) {
        blocks.pop_back();
        blocks.back().append(Stitch::end);
    }
    StitchSequence sequence;
    sequence.blocks = std::move(blocks);
    return sequence;
}

WriteResult EXPCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    CodecPreflight::Prepared prepared =
        CodecPreflight::prepare<EXPCodec>(sequence, options, CodecPreflight::LongMoves::leftToWriter);

    // Four bytes cover the largest single record, and the extra four a colour change added after
    // the block. Split moves can exceed this; it is a reservation and not a limit.
    std::size_t estimate = 0;
    for (const auto& block : prepared.sequence.blocks)
        estimate += block.stitches().size() * 4 + 4;
    Bytes out;
    out.reserve(estimate);

    // The position the file has reached so far. Each delta is taken from here, so it must advance
    // with every piece written.
    std::int64_t qx = 0;
    std::int64_t qy = 0;
    std::int64_t records = 0;
    auto control = [&](std::uint8_t code, std::uint8_t a, std::uint8_t b) {
        out.insert(out.end(), {0x80, code, a, b});
        ++records;
    };

    const auto& blocks = prepared.sequence.blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& recordsOfBlock = blocks[i].stitches();
        for (const auto& record : recordsOfBlock) {
            switch (record.kind) {
            case Stitch::Kind::stitch:
            case Stitch::Kind::jump: {
                const bool stitch = record.kind == Stitch::Kind::stitch;
                // Writes one piece that already fits a byte. From (10, 10) to (15, 7) the bytes
                // are 5 and 3, as y is negated; a jump puts 0x80 0x04 in front of them.
                auto move = [&](Point to) {
                    auto bx = static_cast<std::uint8_t>(static_cast<std::int8_t>(to.x - qx));
                    auto by = static_cast<std::uint8_t>(static_cast<std::int8_t>(qy - to.y));
                    if (stitch) {
                        out.push_back(bx);
                        out.push_back(by);
                        ++records;
                    } else {
                        control(0x04, bx, by);
                    }
                    qx = to.x;
                    qy = to.y;
                };
                const std::int64_t dx = record.point.x - qx;
                const std::int64_t dy = record.point.y - qy;
                // The differences are 64-bit, so even points at opposite ends of the 32-bit range
                // compare correctly before the move is split.
                if (dx < -maxDelta || dx > maxDelta || dy < -maxDelta || dy > maxDelta) [[unlikely]]
                    CodecPreflight::splitMove(Point(static_cast<std::int32_t>(qx), static_cast<std::int32_t>(qy)),
                                              record.point, CodecPreflight::pieceCount(dx, dy, maxDelta), move);
                else
                    move(record.point);
                break;
            }
            case Stitch::Kind::trim: control(0x80, 0x07, 0x00); break;
            case Stitch::Kind::stop:
            // Stops share the colour change code, so a stop reads back as a colour change and
            // begins a new block.
            case Stitch::Kind::colorChange: control(0x01, 0x00, 0x00); break;
            // The format gets no end marker; the reader stops where the data stops.
            case Stitch::Kind::end: break;
            }
        }
        // Blocks must stay separate in the file, so a boundary is added unless the block already
        // wrote one as its last record. A block ending in a stop therefore gets two.
        // ColorSegments::blockEnd repeats this condition, and the two must change together.
        if (i + 1 < blocks.size() && (recordsOfBlock.empty() || recordsOfBlock.back().kind != Stitch::Kind::colorChange))
            control(0x01, 0x00, 0x00);
    }

    WriteResult result;
    result.data = std::move(out);
    result.report = std::move(prepared.report);
    // Counts file records, including trims, colour changes and each piece of a split move.
    result.report.stitchesWritten = records;
    return result;
}

bool EXPCodec::looksLikeStitchData(ByteView data)
{
    if (data.size() < 4)
        return false;
    const std::size_t examined = std::min<std::size_t>(data.size(), 4096);
    std::size_t text = 0;
    for (std::size_t i = 0; i < examined; ++i) {
        std::uint8_t c = data[i];
        if ((c >= 0x20 && c <= 0x7E) || c == 0x09 || c == 0x0A || c == 0x0D)
            ++text;
    }
    // With 4,096 bytes examined, 3,891 text bytes still pass (0.94995) and 3,892 do not (0.9502).
    return static_cast<double>(text) / static_cast<double>(examined) < 0.95;
}

std::vector<std::int64_t> EXPCodec::segmentColorIndices(const StitchSequence& sequence)
{
    // For a block of colour 3 with stitches and a final colour change, then one of colour 5 with
    // stitches, the boundary stores 3 and finish adds 5.
    ColorSegments segments;
    const auto& blocks = sequence.blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::int64_t c = blocks[i].colorIndex;
        for (const auto& record : blocks[i].stitches()) {
            switch (record.kind) {
            case Stitch::Kind::end: break;
            case Stitch::Kind::stop:
            // The index passed here counts only if the segment had no content; otherwise the
            // colour of its first content record is used.
            case Stitch::Kind::colorChange: segments.boundary(c); break;
            case Stitch::Kind::stitch:
            case Stitch::Kind::jump:
            case Stitch::Kind::trim: segments.content(c); break;
            }
        }
        segments.blockEnd(blocks[i], i + 1 == blocks.size());
    }
    return segments.finish(sequence);
}

void EXPCodec::ColorSegments::blockEnd(const StitchBlock& block, bool last)
{
    const auto& records = block.stitches();
    if (!last && (records.empty() || records.back().kind != Stitch::Kind::colorChange))
        boundary(block.colorIndex);
}

std::vector<std::int64_t> EXPCodec::ColorSegments::finish(const StitchSequence& sequence)
{
    // A segment with no content after the last boundary is left out, just as read() drops a block
    // with nothing but an end. If there were no boundaries either, the last block's colour or 0 is
    // stored, which keeps the list from being empty. The list is moved out, so this is the final
    // call.
    if (seen_ || result_.empty())
        result_.push_back(pending_ ? (sequence.blocks.empty() ? 0 : sequence.blocks.back().colorIndex) : current_);
    return std::move(result_);
}

} // namespace qm
