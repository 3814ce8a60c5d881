#pragma once

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// The capabilities of a read-only stitch format that stores no colours: trims always, stops
// when `supportsStop`, steps up to `maxStitchDeltaMM`.
FormatCapabilities readOnlyCapabilities(double maxStitchDeltaMM, bool supportsStop);

} // namespace qm

// The static records, sniff and write of a read-only codec with no content test; the codec's
// file defines only read.
#define QM_READ_ONLY_CODEC(Codec, id, name, vendor, delta, stop)                                               \
    const MachineFormat& Codec::staticFormat()                                                                 \
    {                                                                                                          \
        static const MachineFormat format(id, name, vendor, {id}, MachineFormat::Kind::stitch);                \
        return format;                                                                                         \
    }                                                                                                          \
    const FormatCapabilities& Codec::staticCapabilities()                                                      \
    {                                                                                                          \
        static const FormatCapabilities capabilities = readOnlyCapabilities(delta, stop);                      \
        return capabilities;                                                                                   \
    }                                                                                                          \
    bool Codec::sniff(ByteView data) const                                                                     \
    {                                                                                                          \
        return sniffWithoutContentTest(data);                                                                  \
    }                                                                                                          \
    WriteResult Codec::write(const StitchSequence& sequence, const WriteOptions& options) const                \
    {                                                                                                          \
        return writeUnsupported(sequence, options);                                                            \
    }
