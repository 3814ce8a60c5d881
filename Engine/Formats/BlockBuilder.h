#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Formats/IntegerReaders.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// The open block of a reader: records are appended with nothing else kept, and the block's
// statistics are computed in one pass when it is taken. Appending is the
// innermost step of every reader, so it stays a bare push onto a buffer that is reused from
// block to block.
class DecodedBlock {
public:
    std::int64_t colorIndex = 0;

    explicit DecodedBlock(std::int64_t colorIndex = 0) : colorIndex(colorIndex) {}

    void append(const Stitch& stitch) { records_.push_back(stitch); }
    void reserve(std::size_t count) { records_.reserve(count); }
    // Room for `count` more records written straight into the buffer: returns where the next
    // record goes. Only the records up to the end given to commit() are kept; decoding loops
    // that know how many records a step makes use this instead of append().
    Stitch* room(std::size_t count)
    {
        const std::size_t used = records_.size();
        records_.resize(used + count);
        return records_.data() + used;
    }
    // Keeps the records written before `end` into the last room and drops the rest of it.
    void commit(const Stitch* end) { records_.resize(static_cast<std::size_t>(end - records_.data())); }
    // True when a stitch record is among the records.
    bool holdsStitch()
    {
        // Records already looked at hold none: each record is looked at once per block.
        for (; scanned_ < records_.size(); ++scanned_)
            if (records_[scanned_].kind == Stitch::Kind::stitch)
                return true;
        return false;
    }
    const std::vector<Stitch>& stitches() const { return records_; }
    bool isEmpty() const { return records_.empty(); }

    // The records as a block (statistics and normalised points as StitchBlock::append gives
    // them); this block is left empty with the next colour index. A buffer mostly used moves
    // into the block, so this suits the last block of a stream.
    StitchBlock take(std::int64_t nextColorIndex);
    // The same, always copying the records into a block of their exact size and keeping the
    // buffer with its room for the next block: for a block ended within the stream, so the
    // next block does not grow a fresh buffer again.
    StitchBlock takeKeepingBuffer(std::int64_t nextColorIndex);

private:
    std::vector<Stitch> records_;
    std::size_t scanned_ = 0; // records before this index are no stitch records
};

// Groups the flat record list of a machine file into colour blocks. A reader keeps the
// running needle position in `pos`, appends records to `block`, calls
// colorChange() at a colour change and finish() at the end.
struct BlockBuilder {
    std::vector<StitchBlock> blocks; // finished blocks, in order
    DecodedBlock block{0};           // the open block
    Point pos;                       // running needle position

    // When the open block holds a stitch record: appends a colour change, finishes the block
    // and opens the next (colour index = number of finished blocks). Otherwise absorbed.
    void colorChange();

    // Moves `pos` by (dx, dy) model units; a position beyond 32 bits throws
    // CodecError::corrupt("<format> coordinates out of range").
    void moveBy(std::int64_t dx, std::int64_t dy, const char* format)
    {
        const std::int64_t x = std::int64_t(pos.x) + dx;
        const std::int64_t y = std::int64_t(pos.y) + dy;
        // One unsigned comparison per axis: inside Int32 exactly when the offset value fits
        // 32 bits.
        constexpr std::uint64_t span = 0xFFFFFFFFu;
        constexpr std::int64_t offset = std::int64_t(1) << 31;
        if (std::uint64_t(x + offset) > span || std::uint64_t(y + offset) > span)
            throwOutOfRange(format);
        pos = Point(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }

    // Records of every kind in the finished blocks and the open block.
    std::int64_t recordCount() const;

    // Appends the end record, drops a trailing block that holds only end records (moving its
    // end to the block before), and returns the sequence with the given palette.
    StitchSequence finish(std::vector<ColorStop> colors = {}) &&;

private:
    [[noreturn]] static void throwOutOfRange(const char* format);
};

} // namespace qm
