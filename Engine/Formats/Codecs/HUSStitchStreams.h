#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The command bytes of the HUS and VIP stitch streams.
namespace HUSCommand {
inline constexpr std::uint8_t stitch = 0x80;
inline constexpr std::uint8_t jump = 0x81;
inline constexpr std::uint8_t colorChange = 0x84;
inline constexpr std::uint8_t trim = 0x88;
inline constexpr std::uint8_t end = 0x90;
} // namespace HUSCommand

// The three uncompressed streams of a HUS or VIP file: one command byte, one x delta and one
// y delta per record (tenths of a millimetre, y up as in the file), and the extents in model
// coordinates of every position a record reaches, the origin included.
struct HUSStitchStreams {
    std::vector<std::uint8_t> commands;
    std::vector<std::uint8_t> xs; // two's-complement bytes of -127…127
    std::vector<std::uint8_t> ys; // previous model y minus new model y
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;

    // The streams of a prepared sequence: stitches and jumps with their deltas, trims as
    // `trimCommand`, colour changes (and a change between blocks that lack one) as 0x84, and a
    // final 0x90. Throws CodecError::corrupt when a move exceeds one record.
    HUSStitchStreams(const StitchSequence& sequence, std::uint8_t trimCommand);

    // The most commands either format holds.
    static constexpr std::int64_t maxCommands = 2'000'000;

    // The write preparation of HUS and VIP: checks that every stitch and jump lies within the
    // header's signed 16-bit range and that the commands the sequence will take stay within
    // 2,000,000 (whatever the options say), then runs the common preflight.
    static CodecPreflight::Prepared prepare(const StitchSequence& sequence, const WriteOptions& options,
                                            const MachineFormat& format, const FormatCapabilities& capabilities);

    // The extents of the positions the records reach, the origin included.
    struct Extents {
        std::int32_t minX = 0;
        std::int32_t minY = 0;
        std::int32_t maxX = 0;
        std::int32_t maxY = 0;

        void include(std::int32_t x, std::int32_t y)
        {
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    };

    // What the HUS and VIP writers encode: the preparation above with long moves left to
    // `writeCompressed`, and what one pass over the prepared sequence finds: the number of
    // commands it takes, its colour segments (EXPCodec::segmentColorIndices) and its extents.
    struct Planned {
        CodecPreflight::Prepared prepared;
        std::int64_t commands = 0;
        std::vector<std::int64_t> segments;
        Extents extents;
    };
    static Planned plan(const StitchSequence& sequence, const WriteOptions& options, const MachineFormat& format,
                        const FormatCapabilities& capabilities);

    // The three compressed streams of a sequence, back to back: the bytes of
    // HUSCompression::compress on `commands`, `xs` and `ys` of the streams the sequence has
    // once its long moves are split as the preflight splits them. `out` holds
    // 3 × HUSCompression::compressedSize(commandCount) bytes, `commandCount` being the
    // commands the sequence takes (Planned::commands). The streams are not built: each record
    // is coded as it is read.
    static void writeCompressed(const StitchSequence& sequence, std::int64_t commandCount, std::uint8_t trimCommand,
                                std::uint8_t* out);

    // A whole HUS or VIP file: the 32 bytes both headers begin with (magic, command count,
    // colour count, the extents, the three stream offsets), `section` (the rest of the
    // header), then the streams of writeCompressed, coded straight into the file.
    static Bytes writeFile(const Planned& planned, std::uint32_t magic, std::uint64_t colorCount, const Bytes& section);

    // Calls `emit(command, dx, dy)` for every command of the sequence in file order (dy as
    // in the file). A move longer than one record is split as the preflight splits it when
    // `splitLongMoves`, else refused with CodecError::corrupt.
    template <class Emit>
    static void forEachCommand(const StitchSequence& sequence, std::uint8_t trimCommand, bool splitLongMoves,
                               Emit&& emit);
};

template <class Emit>
void HUSStitchStreams::forEachCommand(const StitchSequence& sequence, std::uint8_t trimCommand, bool splitLongMoves,
                                      Emit&& emit)
{
    using Kind = Stitch::Kind;
    constexpr std::int64_t reach = 127;
    Point position;
    const std::size_t blockCount = sequence.blocks.size();
    for (std::size_t b = 0; b < blockCount; ++b) {
        const std::vector<Stitch>& records = sequence.blocks[b].stitches();
        for (const Stitch& record : records) {
            switch (record.kind) {
            case Kind::stitch:
            case Kind::jump: {
                const Point to = record.point;
                const std::int64_t dx = std::int64_t{to.x} - position.x;
                const std::int64_t dy = std::int64_t{position.y} - to.y;
                const std::uint8_t command = record.kind == Kind::stitch ? HUSCommand::stitch : HUSCommand::jump;
                if (dx >= -reach && dx <= reach && dy >= -reach && dy <= reach) [[likely]] {
                    emit(command, dx, dy);
                } else {
                    if (!splitLongMoves)
                        throw CodecError::corrupt("HUS/VIP delta exceeds preflight limit");
                    Point previous = position;
                    CodecPreflight::splitMove(position, to, CodecPreflight::pieceCount(dx, dy, reach), [&](Point piece) {
                        emit(command, std::int64_t{piece.x} - previous.x, std::int64_t{previous.y} - piece.y);
                        previous = piece;
                    });
                }
                position = to;
                break;
            }
            case Kind::trim: emit(trimCommand, 0, 0); break;
            case Kind::colorChange: emit(HUSCommand::colorChange, 0, 0); break;
            case Kind::stop:
            case Kind::end: break;
            }
        }
        if (b + 1 < blockCount && (records.empty() || records.back().kind != Kind::colorChange))
            emit(HUSCommand::colorChange, 0, 0);
    }
    emit(HUSCommand::end, 0, 0);
}

} // namespace qm
