#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Husqvarna Viking / Pfaff VP3: a header with the design's extents, then one colour section
// per block with its thread and its stitches as byte or 16-bit deltas. Big-endian; header
// positions in thousandths of a millimetre with y up, deltas in tenths with y down. VP3 has
// no jump record: a jump that ends a block is written as a stitch to its point.
class VP3Codec : public CodecBase<VP3Codec> {
public:
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    using FormatCodec::write;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
