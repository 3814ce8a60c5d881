#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Husqvarna / Pfaff VIP: HUS's three compressed stitch streams behind a header of its own,
// with the thread colours as RGB in a scrambled colour section. The reader is strict: every
// stream must hold exactly the declared records, and the records must end with 0x90.
class VIPCodec final : public CodecBase<VIPCodec> {
public:
    using FormatCodec::write;

    static constexpr std::uint32_t magic = 0x0190FC5D;
    // The most records and colours a file may hold.
    static constexpr std::int64_t maxRecords = 2'000'000;
    static constexpr std::int64_t colorLimit = 100;

    // The bytes the colour section is scrambled with, 4 per colour: the values of the format
    // itself, so that files pass to and from machines and other programs.
    static const std::array<std::uint8_t, 400> colorScrambleTable;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;

    // Coordinate check, command count and the common preflight with VIP's limits.
    static CodecPreflight::Prepared prepareForWrite(const StitchSequence& sequence, const WriteOptions& options);

    // The stream between two file offsets, which must decompress to exactly expectedCount
    // bytes; throws CodecError::corrupt otherwise.
    static Bytes decompressStream(ByteView file, std::size_t from, std::size_t to, std::int64_t expectedCount);

    // The colour section in both directions: stored[i] = plain[i] ^ table[i] ^ stored[i - 1]
    // with stored[-1] = 0. At most 400 bytes.
    static Bytes scrambleColors(ByteView plain);
    static Bytes unscrambleColors(ByteView stored);
};

} // namespace qm
