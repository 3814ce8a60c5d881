#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Pfaff PCM (read only): the PCS record layout, big-endian, with colours as indices into the
// fixed Pfaff PCM table. No content test.
class PCMCodec final : public CodecBase<PCMCodec> {
public:
    using FormatCodec::write;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
