#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Husqvarna Viking SHV (read only): a header with the design's name and a preview bitmap, a
// table of SHV palette indices with a record count per colour, and two-byte stitch records
// (y down, big-endian long jumps). Colour changes are not stored: a colour's block ends when
// its record count is used up. No content test: recognised by its extension.
class SHVCodec final : public CodecBase<SHVCodec> {
public:
    using FormatCodec::write;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    // Always throws CodecError::writeUnsupported.
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
