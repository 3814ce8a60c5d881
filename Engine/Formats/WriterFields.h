#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Small pieces that several writers fill their headers and colour tables from.

// The colour of a block's palette entry; black when the block's index has no entry.
RGB blockRGB(const std::vector<ColorStop>& colors, const StitchBlock& block);

// The point of the last stitch or jump of the last block; the origin when it has none.
Point lastNeedlePoint(const std::vector<StitchBlock>& blocks);

// A file a writer fills in place from a start offset on. Room is made ahead (`reserve`) for
// what a block or a split move adds, so that each record is stored without a check.
class InPlaceBytes {
public:
    // `size` zero bytes to begin with, the first `start` of them left for a header.
    InPlaceBytes(std::size_t start, std::size_t size) : bytes_(std::max(start, size)), used_(start) {}

    void reserve(std::size_t count)
    {
        if (bytes_.size() - used_ < count) [[unlikely]]
            bytes_.resize(std::max(bytes_.size() * 2, used_ + count));
    }
    // Where the next byte goes; `advance` moves past what was stored there.
    std::uint8_t* next() { return bytes_.data() + used_; }
    void advance(std::size_t count) { used_ += count; }
    std::size_t used() const { return used_; }
    // Drops the last `count` bytes stored.
    void dropLast(std::size_t count) { used_ -= count; }

    void put(std::uint8_t a, std::uint8_t b, std::uint8_t c)
    {
        std::uint8_t* at = next();
        at[0] = a;
        at[1] = b;
        at[2] = c;
        used_ += 3;
    }
    void put(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    {
        std::uint8_t* at = next();
        at[0] = a;
        at[1] = b;
        at[2] = c;
        at[3] = d;
        used_ += 4;
    }

    // The bytes stored, header room among them.
    Bytes take() &&
    {
        bytes_.resize(used_);
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    std::size_t used_;
};

// Stores `value`, clamped to the signed 16-bit range, little-endian at out[at], out[at + 1].
void putInt16LEClamped(Bytes& out, std::size_t at, std::int64_t value);

} // namespace qm
