#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Eltac EXY (read only): Tajima DST records after a 256-byte header. No colours stored; no
// content test.
class EXYCodec final : public CodecBase<EXYCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
