#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Singer / Compucon XXX: a 256-byte header, 2-byte relative stitches (y upwards) with 4-byte
// control records and 5-byte long jumps, an end record, then a table of 21 RGB entries.
// No content test: found by its extension.
class XXXCodec final : public CodecBase<XXXCodec> {
public:
    using FormatCodec::write;

    static constexpr std::size_t headerSize = 256;
    // The colour entries every written file holds.
    static constexpr std::int64_t colorEntries = 21;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
