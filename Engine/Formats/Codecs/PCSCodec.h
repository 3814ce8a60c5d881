#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Pfaff PCS (also .pcd and .pcq): an RGB colour table and 9-byte records holding absolute
// positions as signed 24-bit little-endian values in 1/6 mm, y upwards. No content test.
class PCSCodec final : public CodecBase<PCSCodec> {
public:
    using FormatCodec::write;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
