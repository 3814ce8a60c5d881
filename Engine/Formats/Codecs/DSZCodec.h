#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Read-only formats of a skipped fixed-size header followed by 3-byte relative records
// [y magnitude, x magnitude, control]: the control byte carries the signs (0x40 negative x,
// 0x20 positive y) and a 5-bit function code. No colours stored; no content test.

// ZSK DSZ: 512-byte header.
class DSZCodec final : public CodecBase<DSZCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

// Gold Thread GT: read exactly as DSZ.
class GTCodec final : public CodecBase<GTCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

// Fortron FXY: the DSZ records after a 256-byte header.
class FXYCodec final : public CodecBase<FXYCodec> {
public:
    using FormatCodec::write;
    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();
    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

// Pfaff KSM: 512-byte header; the function codes switch between sewing and jumping.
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
