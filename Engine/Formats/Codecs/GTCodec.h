#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Gold Thread GT (read only): read exactly as DSZ. No colours stored; no content test.
class GTCodec final : public CodecBase<GTCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
