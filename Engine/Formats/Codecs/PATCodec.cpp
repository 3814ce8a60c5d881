/*
 * Decodes Janome PAT commands into stitch blocks. Each command carries a relative move; moves of
 * command 0 are held back until a stitch, a colour change or the end of the data shows whether
 * they were a trim or plain jumps. PATReader keeps the running position and that queue, and settle
 * must empty the queue before anything else is appended, or records would come out of order. A
 * design without a single stitch is refused.
 */
#include "Engine/Formats/Codecs/PATCodec.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "Engine/Formats/BlockBuilder.h"

namespace qm {

namespace {

constexpr std::size_t headerSize = 10;
constexpr std::size_t commandSize = 5;
constexpr std::size_t minimumSize = headerSize + commandSize;

struct Move {
    std::int64_t dx = 0;
    std::int64_t dy = 0;
};

std::int64_t signed16(ByteView data, std::size_t at)
{
    // 0xFFFE is 65534 and becomes 65534 - 65536 = -2.
    const std::uint32_t raw = readUInt16BE(data, at);
    return raw < 0x8000 ? std::int64_t(raw) : std::int64_t(raw) - 0x10000;
}

class PATReader {
public:
    void moveBy(const Move& move, Stitch::Kind kind)
    {
        // The position is summed in 64 bits and tested before it is narrowed, so a long run of
        // moves throws instead of wrapping.
        x_ += move.dx;
        y_ += move.dy;
        if (x_ < std::numeric_limits<std::int32_t>::min() || x_ > std::numeric_limits<std::int32_t>::max() ||
            y_ < std::numeric_limits<std::int32_t>::min() || y_ > std::numeric_limits<std::int32_t>::max())
            throw CodecError::corrupt("PAT coordinates out of range");
        builder_.pos = Point(static_cast<std::int32_t>(x_), static_cast<std::int32_t>(y_));
        builder_.block.append(Stitch(kind, builder_.pos));
    }

    void addPending(const Move& move) { pending_.push_back(move); }

    // Three or more leading tiny moves that return to where they began are a trim; every
    // other pending move becomes a jump.
    void settle()
    {
        std::size_t tiny = 0;
        std::int64_t sumX = 0;
        std::int64_t sumY = 0;
        while (tiny < pending_.size() && isTiny(pending_[tiny])) {
            sumX += pending_[tiny].dx;
            sumY += pending_[tiny].dy;
            ++tiny;
        }
        std::size_t first = 0;
        // The moves (2, 0), (-1, 1), (-1, -1) sum to zero and become one trim; dropping them
        // leaves the position right. The whole leading run of tiny moves is summed, so a fourth
        // move of (1, 0) spoils the zero and all four become jumps.
        if (tiny >= 3 && sumX == 0 && sumY == 0) {
            builder_.block.append(Stitch::trim);
            first = tiny;
        }
        for (std::size_t i = first; i < pending_.size(); ++i)
            moveBy(pending_[i], Stitch::Kind::jump);
        pending_.clear();
    }

    BlockBuilder& builder() { return builder_; }

private:
    static bool isTiny(const Move& move) { return move.dx >= -3 && move.dx <= 3 && move.dy >= -3 && move.dy <= 3; }

    BlockBuilder builder_;
    std::vector<Move> pending_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
};

} // namespace

const MachineFormat& PATCodec::staticFormat()
{
    static const MachineFormat format("pat", "Janome PAT", "Janome", {"pat"}, MachineFormat::Kind::stitch);
    return format;
}

const FormatCapabilities& PATCodec::staticCapabilities()
{
    static const FormatCapabilities capabilities{
        .read = true,
        .write = false,
        .maxStitches = std::nullopt,
        .maxColors = std::nullopt,
        .storesColorTable = false,
        .supportsTrim = true,
        .supportsStop = false,
        .maxStitchDeltaMM = std::nullopt,
        .maxDesignSizeMM = std::nullopt,
    };
    return capabilities;
}

bool PATCodec::sniff(ByteView data) const
{
    return data.size() >= minimumSize && data[0] == 0xFF && data[1] == 0xFF && (data.size() - headerSize) % commandSize == 0;
}

StitchSequence PATCodec::read(ByteView data) const
{
    if (data.size() < minimumSize)
        throw CodecError::truncated(std::int64_t(minimumSize), std::int64_t(data.size()));
    if (data[0] != 0xFF || data[1] != 0xFF)
        throw CodecError::corrupt("PAT header is missing");

    PATReader reader;
    bool stitched = false;
    for (std::size_t at = headerSize; data.size() - at >= commandSize; at += commandSize) {
        const std::uint8_t command = data[at];
        // The second value is negated because y grows upwards in the file.
        const Move move{signed16(data, at + 1), -signed16(data, at + 3)};
        if (command == 0) {
            reader.addPending(move);
        } else if (command <= 126) {
            reader.settle();
            reader.moveBy(move, Stitch::Kind::stitch);
            stitched = true;
        } else if (command == 127) {
            // Ends the design only once something has been sewn; before that the command is passed
            // over and reading goes on.
            if (stitched)
                break;
        } else if (command == 254) {
            // Held moves belong to the block before the change. Ahead of the first stitch no
            // change is made, which avoids an opening block without stitches.
            reader.settle();
            if (stitched)
                reader.builder().colorChange();
        }
    }
    // Moves still held when the loop ends have had no later command to settle them.
    reader.settle();
    if (!stitched)
        throw CodecError::corrupt("PAT contains no stitches");
    return std::move(reader.builder()).finish();
}

WriteResult PATCodec::write(const StitchSequence& sequence, const WriteOptions& options) const
{
    return writeUnsupported(sequence, options);
}

} // namespace qm
