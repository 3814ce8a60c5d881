#pragma once

#include "Engine/Formats/CompatibilityReport.h"
#include "Engine/Formats/FormatCapabilities.h"
#include "Engine/Formats/FormatCodec.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Adapts a stitch sequence to what a format can hold before a writer encodes it, and records
// every change: long moves split, trims dropped or made jumps, stops dropped, records cut at
// the stitch limit (when allowed). Colour and size limits are only reported.
struct CodecPreflight {
    struct Prepared {
        StitchSequence sequence;
        CompatibilityReport report;
    };

    // Throws CodecError::limitExceeded(maxStitches, limit, actual) when the records exceed the
    // stitch limit and truncation is off; nothing else.
    static Prepared prepare(const StitchSequence& sequence, const MachineFormat& format,
                            const FormatCapabilities& capabilities, const WriteOptions& options);

    // The same with a codec type's static format and capabilities.
    template <class Codec>
    static Prepared prepare(const StitchSequence& sequence, const WriteOptions& options)
    {
        return prepare(sequence, Codec::staticFormat(), Codec::staticCapabilities(), options);
    }

    // The report of prepare; never throws. A failed run gives a report holding only
    // stitchesTruncated with count 0 and detail "stitch limit exceeded".
    static CompatibilityReport report(const StitchSequence& sequence, const MachineFormat& format,
                                      const FormatCapabilities& capabilities, const WriteOptions& options);
};

} // namespace qm
