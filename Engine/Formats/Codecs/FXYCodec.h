#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Fortron FXY (read only): the DSZ records after a 256-byte header. No colours stored; no
// content test.
class FXYCodec final : public CodecBase<FXYCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
