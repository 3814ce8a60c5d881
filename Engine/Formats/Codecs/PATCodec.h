#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Janome PAT (read only): a 10-byte header and 5-byte commands holding a command byte and
// signed 16-bit big-endian moves; y grows upwards in the file; no colours stored. Runs of tiny
// moves that cancel out stand for a trim.
class PATCodec final : public CodecBase<PATCodec> {
public:
    using FormatCodec::write;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    // At least 15 bytes beginning 0xFF 0xFF whose body is whole 5-byte commands.
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
