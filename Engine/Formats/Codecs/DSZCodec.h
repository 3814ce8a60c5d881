#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// ZSK DSZ (read only): a 512-byte header, then the 3-byte relative records of
// DSZRecords.h. No colours stored; no content test.
class DSZCodec final : public CodecBase<DSZCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
