#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Barudan U01: a 256-byte header that begins with 128 "0" characters, then 3-byte records
// of a command byte with sign bits and the magnitudes of a move (y upwards). No colours.
class U01Codec final : public CodecBase<U01Codec> {
public:
    using FormatCodec::write;

    static constexpr std::size_t headerSize = 256;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    // At least 256 bytes whose first 128 are all 0x30.
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
