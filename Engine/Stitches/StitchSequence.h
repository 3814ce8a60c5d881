#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/MachineGeometry.h"
#include "Engine/Stitches/ColorStop.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// A whole machine design: a palette and the colour blocks in sewing order.
struct StitchSequence {
    // A finding of validationIssues().
    struct ValidationIssue {
        enum class Kind { colorIndexOutOfRange, emptyBlock, noBlocks };

        Kind kind = Kind::noBlocks;
        std::int64_t blockIndex = 0; // colorIndexOutOfRange, emptyBlock
        std::int64_t colorIndex = 0; // colorIndexOutOfRange

        static ValidationIssue colorIndexOutOfRange(std::int64_t blockIndex, std::int64_t colorIndex)
        {
            return {Kind::colorIndexOutOfRange, blockIndex, colorIndex};
        }
        static ValidationIssue emptyBlock(std::int64_t blockIndex) { return {Kind::emptyBlock, blockIndex, 0}; }
        static ValidationIssue noBlocks() { return {Kind::noBlocks, 0, 0}; }

        // "colorIndexOutOfRange(blockIndex: 0, colorIndex: -1)", "emptyBlock(blockIndex: 1)",
        // "noBlocks".
        std::string caseText() const;

        bool operator==(const ValidationIssue&) const = default;
    };

    std::vector<ColorStop> colors;
    std::vector<StitchBlock> blocks;

    // Unions of the blocks' bounds and sewn bounds in block order; Bounds::empty without blocks.
    Bounds bounds() const;
    Bounds sewnBounds() const;
    std::int64_t totalStitchCount() const;
    std::int64_t totalJumpCount() const;
    std::int64_t totalTrimCount() const;
    // Sum of each block's thread length divided by 10.
    double threadLengthMM() const;
    // Number of blocks minus 1 (block boundaries), 0 without blocks.
    std::int64_t colorChangeCount() const;
    // Number of distinct colour indices among the blocks.
    std::int64_t usedColorCount() const;

    // Findings in fixed order; never fails.
    std::vector<ValidationIssue> validationIssues() const;

    bool operator==(const StitchSequence&) const = default;

    // {"colors", "blocks"}.
    Json toJson() const;
    static StitchSequence fromJson(const Json& json);

    // The same coding straight to and from text; see StitchBlock::jsonText.
    std::string jsonText(bool pretty = false) const;
    static StitchSequence fromJsonText(std::string_view text);
};

} // namespace qm
