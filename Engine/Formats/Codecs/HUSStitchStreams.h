#pragma once

#include <cstdint>
#include <vector>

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
};

} // namespace qm
