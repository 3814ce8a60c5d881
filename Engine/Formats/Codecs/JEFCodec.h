#pragma once

#include <cstdint>
#include <optional>

#include "Engine/Formats/FormatCodec.h"

namespace qm {

// Janome JEF: a header naming a Janome hoop, a colour table of Janome palette indices (0 marks
// a stop) and signed byte deltas with four-byte escape records. Little-endian; the file's y
// axis points up.
class JEFCodec : public CodecBase<JEFCodec> {
public:
    // The Janome hoop codes of the header.
    enum class Hoop : std::int32_t {
        h110x110 = 0,
        h50x50 = 1,
        h140x200 = 2,
        h126x110 = 3,
        h200x200 = 4,
    };

    // The hoop of a raw value 0…4, else none.
    static std::optional<Hoop> hoop(std::int32_t rawValue);

    // The reader refuses colour tables longer than this, so the writer never writes one.
    static constexpr std::int64_t maxColorTableEntries = 9999;

    static const MachineFormat& staticFormat();
    static const FormatCapabilities& staticCapabilities();

    bool sniff(ByteView data) const override;
    StitchSequence read(ByteView data) const override;
    // A file cut inside its stitch data reads up to its last whole record, with the warning
    // stitchDataCutShort.
    ReadResult readWithWarnings(ByteView data) const override;
    using FormatCodec::write;
    WriteResult write(const StitchSequence& sequence, const WriteOptions& options) const override;
};

} // namespace qm
