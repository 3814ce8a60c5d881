#pragma once

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/FormatCapabilities.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Formats/ReadResult.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Formats/WriteResult.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// One machine file format's reader and writer. Codecs are stateless; every operation is a
// pure function of its arguments and may run on any thread. Failures are CodecError.
class FormatCodec {
public:
    virtual ~FormatCodec() = default;

    // The static records of the codec's type.
    virtual const MachineFormat& format() const = 0;
    virtual const FormatCapabilities& capabilities() const = 0;

    // True when the bytes look like this format.
    virtual bool sniff(ByteView data) const = 0;
    // The whole file in memory to a stitch sequence.
    virtual StitchSequence read(ByteView data) const = 0;
    // The same read with what the reader noticed without failing (a file cut short, a part
    // it passed over). Readers that notice nothing keep this default: no warnings.
    virtual ReadResult readWithWarnings(ByteView data) const { return {read(data), {}}; }
    // A stitch sequence to a whole file (after the write preflight), with what it lost.
    virtual WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const = 0;

    WriteResult write(const StitchSequence& sequence) const { return write(sequence, WriteOptions::defaults()); }
};

// Base of a concrete codec. The codec type provides
//     static const MachineFormat& staticFormat();
//     static const FormatCapabilities& staticCapabilities();
// built once on first use (function-local statics), and the three operations. A codec that
// overrides write should also say `using FormatCodec::write;` to keep the one-argument form.
template <class Codec>
class CodecBase : public FormatCodec {
public:
    const MachineFormat& format() const final { return Codec::staticFormat(); }
    const FormatCapabilities& capabilities() const final { return Codec::staticCapabilities(); }
};

// The sniff of the formats without a content test: false for any input.
bool sniffWithoutContentTest(ByteView data);

// The write of every read-only codec: throws CodecError::writeUnsupported() for any input.
[[noreturn]] WriteResult writeUnsupported(const StitchSequence& sequence, const WriteOptions& options);

// Throws CodecError::limitExceeded(limit, maximum, value) when `value` does not fit a count field
// that holds at most `maximum`. Writers call it before encoding a count so that no count field
// is ever written wrapped or cut.
void requireCountFits(std::int64_t value, std::int64_t maximum, CodecError::Limit limit);

} // namespace qm
