#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Toyota 10o: 3-byte records from the first byte, without header: a flags byte and the
// magnitudes of a move (y upwards), or a control record. No colours, no content test.
class TenOCodec final : public CodecBase<TenOCodec> {
public:
    using FormatCodec::write;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
