#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Elna EMD (read only): a 48-byte header, then 2-byte signed relative stitches (y upwards) with
// 0x80 as the escape byte of control records. No colours stored; no content test.
class EMDCodec final : public CodecBase<EMDCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
