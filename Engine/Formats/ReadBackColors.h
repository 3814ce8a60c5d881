#pragma once

#include <vector>

#include "Engine/Stitches/RGB.h"

namespace qm {

// The colour a reader gives each block it sees, for writers whose colour table holds one entry
// per block. A reader opens a new block at a colour change only after a stitch, and block k
// takes the k-th colour entry, so the entries follow the blocks as read back: a block's colour
// is that of the written block holding its first stitch (or, for a final block without
// stitches, its first record).
class ReadBackColors {
public:
    // A written record the reader keeps in its open block. Inline: writers call it for every
    // record.
    void record(bool isStitch, const RGB& rgb)
    {
        if (!hasRecord_) {
            hasRecord_ = true;
            first_ = rgb;
        }
        if (isStitch && !hasStitch_) {
            hasStitch_ = true;
            entries_.push_back(rgb);
        }
    }
    // A written colour-change record.
    void colorChange()
    {
        if (hasStitch_)
            hasRecord_ = hasStitch_ = false;
    }
    // One entry per block as read back.
    std::vector<RGB> finish() &&;

private:
    std::vector<RGB> entries_;
    RGB first_;
    bool hasRecord_ = false;
    bool hasStitch_ = false;
};

} // namespace qm
