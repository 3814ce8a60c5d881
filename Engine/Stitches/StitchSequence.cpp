/*
 * Turns the per-block figures of a design into totals for the whole, checks its structure and
 * codes it as JSON. The totals and checks walk the blocks afresh on each call and keep nothing, so
 * a change to the public vectors shows at once. A block names its colour by an index into the
 * palette; nothing here enforces that link, and validationIssues() is where a broken one is
 * reported.
 */
#include "Engine/Stitches/StitchSequence.h"

#include <unordered_set>

#include "Engine/Foundation/Text.h"

namespace qm {

std::string StitchSequence::ValidationIssue::caseText() const
{
    switch (kind) {
    case Kind::colorIndexOutOfRange:
        return "colorIndexOutOfRange(blockIndex: " + formatInteger(blockIndex) +
               ", colorIndex: " + formatInteger(colorIndex) + ")";
    case Kind::emptyBlock:
        return "emptyBlock(blockIndex: " + formatInteger(blockIndex) + ")";
    case Kind::noBlocks:
        return "noBlocks";
    }
    return {};
}

Bounds StitchSequence::bounds() const
{
    Bounds result = Bounds::empty;
    for (const auto& block : blocks)
        result = result.united(block.bounds());
    return result;
}

Bounds StitchSequence::sewnBounds() const
{
    Bounds result = Bounds::empty;
    for (const auto& block : blocks)
        result = result.united(block.sewnBounds());
    return result;
}

std::int64_t StitchSequence::totalStitchCount() const
{
    std::int64_t total = 0;
    for (const auto& block : blocks)
        total += block.stitchCount();
    return total;
}

std::int64_t StitchSequence::totalJumpCount() const
{
    std::int64_t total = 0;
    for (const auto& block : blocks)
        total += block.jumpCount();
    return total;
}

std::int64_t StitchSequence::totalTrimCount() const
{
    std::int64_t total = 0;
    for (const auto& block : blocks)
        total += block.trimCount();
    return total;
}

double StitchSequence::threadLengthMM() const
{
    double total = 0.0;
    // Dividing inside the loop fixes the order of roundings; one division of the final sum could
    // differ in the last bits.
    for (const auto& block : blocks)
        total += block.threadLength() / 10.0;
    return total;
}

std::int64_t StitchSequence::colorChangeCount() const
{
    // The empty case is split off because 0 − 1 would give −1. Three blocks give 2, even when
    // neighbours share a colour index.
    return blocks.empty() ? 0 : static_cast<std::int64_t>(blocks.size()) - 1;
}

std::int64_t StitchSequence::usedColorCount() const
{
    // Indices 2, 0, 2 count as two; out-of-range ones count too.
    std::unordered_set<std::int64_t> used;
    for (const auto& block : blocks)
        used.insert(block.colorIndex);
    return static_cast<std::int64_t>(used.size());
}

std::vector<StitchSequence::ValidationIssue> StitchSequence::validationIssues() const
{
    std::vector<ValidationIssue> issues;
    if (blocks.empty()) {
        // Without blocks this is the sole finding, whatever the palette holds.
        issues.push_back(ValidationIssue::noBlocks());
        return issues;
    }
    const auto colorCount = static_cast<std::int64_t>(colors.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        const auto blockIndex = static_cast<std::int64_t>(i);
        // Both tests run, so one block can yield two findings, colour first. An empty palette
        // makes every index out of range.
        if (block.colorIndex < 0 || block.colorIndex >= colorCount)
            issues.push_back(ValidationIssue::colorIndexOutOfRange(blockIndex, block.colorIndex));
        if (block.isEmpty())
            issues.push_back(ValidationIssue::emptyBlock(blockIndex));
    }
    return issues;
}

Json StitchSequence::toJson() const
{
    return JsonWriter().set("colors", colors).set("blocks", blocks).take();
}

StitchSequence StitchSequence::fromJson(const Json& json)
{
    JsonReader reader(json);
    StitchSequence sequence;
    sequence.colors = reader.required<std::vector<ColorStop>>("colors");
    sequence.blocks = reader.required<std::vector<StitchBlock>>("blocks");
    return sequence;
}

} // namespace qm
