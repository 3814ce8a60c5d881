#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Engine/Formats/CodecPreflight.h"
#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Husqvarna Viking HUS: a little-endian header with the design's extents, a table of indices
// into the fixed HUS thread palette, and three compressed streams (commands, x deltas,
// y deltas) of one byte per record in tenths of a millimetre; y grows upwards in the file.
class HUSCodec final : public CodecBase<HUSCodec> {
public:
    using FormatCodec::write;

    // The two magic numbers readers accept; writers use the first.
    static constexpr std::array<std::uint32_t, 2> magics{0x00C8FC5D, 0x00C8AF5B};
    // The most records a file may declare (what the writers can produce).
    static constexpr std::int64_t maxRecords = 2'000'000;
    // The colour table holds fewer entries than this.
    static constexpr std::int64_t colorLimit = 10'000;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;

    // Coordinate check, command count and the common preflight with HUS's limits.
    static CodecPreflight::Prepared prepareForWrite(const StitchSequence& sequence, const WriteOptions& options);

    // The stream between two file offsets (from ≤ to), decompressed with the header's record
    // count as the bound. Throws HUSCompression::Error.
    static Bytes decompressStream(ByteView file, std::size_t from, std::size_t to, std::int64_t expectedCount);
};

} // namespace qm
