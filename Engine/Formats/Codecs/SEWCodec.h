#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Janome SEW: a fixed 7544-byte header holding a colour table of Janome SEW palette indices,
// then 2-byte relative stitches (y upwards) with 0x80 as the escape byte of 4-byte control
// records. No content test: found by its extension.
class SEWCodec final : public CodecBase<SEWCodec> {
public:
    using FormatCodec::write;

    // Offset of the stitch data, which is also the size of every header.
    static constexpr std::size_t stitchDataOffset = 0x1D78;
    // The most colour entries that fit before the stitch data.
    static constexpr std::int64_t maxColorEntries = (stitchDataOffset - 2) / 2;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
