#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Pfaff KSM (read only): the DSZ record layout after a 512-byte header; the function codes
// switch between sewing and jumping. No colours stored; no content test.
class KSMCodec final : public CodecBase<KSMCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
