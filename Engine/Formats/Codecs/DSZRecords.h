#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Formats/BlockBuilder.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The record layout of DSZ, GT, FXY and KSM: a skipped fixed-size header followed by 3-byte
// relative records [y magnitude, x magnitude, control]. The control byte carries the signs
// (0x40 negative x, 0x20 positive y) and a 5-bit function code.

constexpr std::size_t dszLongHeader = 512;
constexpr std::size_t dszShortHeader = 256;

// One 3-byte record: the step in model orientation and the control byte.
struct DSZRecord {
    std::uint8_t a = 0; // y magnitude
    std::uint8_t b = 0; // x magnitude
    std::uint8_t control = 0;

    std::int64_t dx() const { return (control & 0x40) ? -std::int64_t(b) : std::int64_t(b); }
    std::int64_t dy() const { return (control & 0x20) ? std::int64_t(a) : -std::int64_t(a); }
    std::uint8_t function() const { return control & 0x1F; }
};

// A block builder whose running position is kept wide and checked before it is stored.
struct DSZWalker {
    explicit DSZWalker(const char* format) : format(format) {}

    const char* format;
    BlockBuilder builder;
    std::int64_t x = 0;
    std::int64_t y = 0;

    void move(const DSZRecord& record, Stitch::Kind kind);
};

// Throws CodecError::truncated when the data is shorter than the header.
void requireDSZHeader(ByteView data, std::size_t header);

// The records of DSZ, GT and FXY after a header of `header` bytes.
StitchSequence decodeDSZRecords(ByteView data, std::size_t header, const char* format);

} // namespace qm
