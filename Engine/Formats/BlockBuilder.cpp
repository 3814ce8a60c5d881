/*
 * Collects decoded machine records in one reusable buffer and cuts them into colour blocks. A
 * reader appends to the open block; colorChange() closes it only once it holds a stitch, and
 * finish() closes the last one and hands over the sequence. Both ways of closing a block reset the
 * buffer and set the next colour index.
 */
#include "Engine/Formats/BlockBuilder.h"

#include <limits>
#include <utility>
#include <string>

#include "Engine/Formats/CodecError.h"

namespace qm {

StitchBlock DecodedBlock::take(std::int64_t nextColorIndex)
{
    const std::int64_t color = colorIndex;
    colorIndex = nextColorIndex;
    // The scan index belongs to the records being handed over; kept, it would make holdsStitch()
    // skip the first records of the next block.
    scanned_ = 0;
    // A buffer mostly used moves into the block; a small block takes an exact copy and the
    // buffer's room stays for the next block.
    if (records_.size() >= records_.capacity() / 2)
        return StitchBlock(color, std::exchange(records_, {}));
    StitchBlock block(color, std::vector<Stitch>(records_.begin(), records_.end()));
    records_.clear();
    return block;
}

StitchBlock DecodedBlock::takeKeepingBuffer(std::int64_t nextColorIndex)
{
    const std::int64_t color = colorIndex;
    colorIndex = nextColorIndex;
    scanned_ = 0;
    StitchBlock block(color, std::vector<Stitch>(records_.begin(), records_.end()));
    records_.clear();
    return block;
}

void BlockBuilder::colorChange()
{
    if (!block.holdsStitch())
        return;
    block.append(Stitch::colorChange);
    // The size is read before the push, so the +1 counts the block being closed: with two blocks
    // finished, the new open block gets index 3.
    blocks.push_back(block.takeKeepingBuffer(static_cast<std::int64_t>(blocks.size()) + 1));
}

void BlockBuilder::throwOutOfRange(const char* format)
{
    throw CodecError::corrupt(std::string(format) + " coordinates out of range");
}

std::int64_t BlockBuilder::recordCount() const
{
    std::int64_t count = static_cast<std::int64_t>(block.stitches().size());
    for (const auto& finished : blocks)
        count += static_cast<std::int64_t>(finished.stitches().size());
    return count;
}

StitchSequence BlockBuilder::finish(std::vector<ColorStop> colors) &&
{
    // An end record takes the block's last needle position (the origin before any).
    block.append(Stitch::end);
    blocks.push_back(block.take(0));
    // A lone block stays even when it holds nothing but its end record, since there is no earlier
    // block to take the end.
    if (blocks.size() >= 2) {
        const auto& last = blocks.back().stitches();
        bool onlyEnds = true;
        for (const auto& record : last)
            if (record.kind != Stitch::Kind::end) {
                onlyEnds = false;
                break;
            }
        if (onlyEnds) {
            blocks.pop_back();
            blocks.back().append(Stitch::end);
        }
    }
    StitchSequence sequence;
    sequence.colors = std::move(colors);
    sequence.blocks = std::move(blocks);
    return sequence;
}

} // namespace qm
