#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Happy TAP (read only): Tajima DST records from the first byte, no header. No colours stored;
// no content test.
class TAPCodec final : public CodecBase<TAPCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
