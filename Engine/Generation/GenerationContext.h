#pragma once

#include "Engine/Model/TiePolicy.h"

namespace qm {

// Options of one generation run. Not stored in any file.
struct GenerationContext {
    // A trim ends every colour block that is followed by another block.
    bool trimBeforeColorChange = true;
    // Two consecutive objects of one colour are joined by a jump only when the gap is longer.
    double jumpThresholdMM = 1.0;
    // Passed to lettering and footprint generation when one object is generated on its own.
    bool hideLetteringTravel = false;
    // The design's tie policy, for the trims lettering and footprints make inside themselves.
    TiePolicy tiePolicy = TiePolicy::manual;
    // A satin's return from the end of one pass to the start of the next is a jump up to this
    // length (mm, the quality check's limit); a longer one is sewn back under the column.
    double satinReturnJumpMM = 10.0;

    static const GenerationContext& defaultContext();

    bool operator==(const GenerationContext&) const = default;
};

inline const GenerationContext& GenerationContext::defaultContext()
{
    static const GenerationContext context{};
    return context;
}

// Identity of the stitch engine.
struct EngineInfo {
    EngineInfo() = delete;
    static constexpr const char* name = "QuillmarshEngine";
    static constexpr const char* version = "0.1.0";
};

} // namespace qm
