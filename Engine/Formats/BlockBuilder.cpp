#include "Engine/Formats/BlockBuilder.h"

namespace qm {

void BlockBuilder::colorChange()
{
    if (block.stitchCount() == 0)
        return;
    block.append(Stitch::colorChange);
    blocks.push_back(std::move(block));
    block = StitchBlock(static_cast<std::int64_t>(blocks.size()));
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
    blocks.push_back(std::move(block));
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
