#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Read-only formats with no colours stored and no content test.

// Happy TAP: Tajima DST records from the first byte, no header.
class TAPCodec final : public CodecBase<TAPCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

// Eltac EXY: Tajima DST records after a 256-byte header.
class EXYCodec final : public CodecBase<EXYCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

// Elna EMD: a 48-byte header, then 2-byte signed relative stitches (y upwards) with 0x80 as the
// escape byte of control records.
class EMDCodec final : public CodecBase<EMDCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
