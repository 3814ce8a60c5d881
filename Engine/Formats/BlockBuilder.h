#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Formats/IntegerReaders.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchBlock.h"
#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Groups the flat record list of a machine file into colour blocks. A reader keeps the
// running needle position in `pos`, appends records to `block` (StitchBlock::append), calls
// colorChange() at a colour change and finish() at the end.
struct BlockBuilder {
    std::vector<StitchBlock> blocks; // finished blocks, in order
    StitchBlock block{0};            // the open block
    Point pos;                       // running needle position

    // When the open block holds a stitch record: appends a colour change, finishes the block
    // and opens the next (colour index = number of finished blocks). Otherwise absorbed.
    void colorChange();

    // Moves `pos` by (dx, dy) model units; a position beyond 32 bits throws
    // CodecError::corrupt("<format> coordinates out of range").
    void moveBy(std::int64_t dx, std::int64_t dy, const char* format);

    // Records of every kind in the finished blocks and the open block.
    std::int64_t recordCount() const;

    // Appends the end record, drops a trailing block that holds only end records (moving its
    // end to the block before), and returns the sequence with the given palette.
    StitchSequence finish(std::vector<ColorStop> colors = {}) &&;
};

} // namespace qm
