#include "Engine/Editing/HistoryStepSize.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace qm {

namespace {

// A step's command and inverse stand three levels deep in the entry: the top object, its
// "steps" list, the step object.
constexpr std::int64_t stepLevels = 3;

// Lightened blocks carry these colour indices in place of their own, so that the measure
// finds them in the written tree; no design uses them.
constexpr std::int64_t markerBase = -9'000'000'000'000'000'000;

std::int64_t digits(std::int64_t value)
{
    std::int64_t count = value < 0 ? 2 : 1;
    // Negated in steps that cannot overflow.
    for (value /= (value < 0 ? -10 : 10); value != 0; value /= 10)
        ++count;
    return count;
}

struct LightBlock {
    std::int64_t colorIndex = 0;
    std::int64_t recordCount = 0;
    std::int64_t recordBytes = 0;
    // Indentation level of the block's keys in the value's own text; -1 until found.
    std::int64_t keyLevel = -1;
};

// Stitch records are the bulk of imported objects: the value is written with each block empty
// and marked, and the records are counted instead.
struct Lightened {
    std::vector<LightBlock> blocks;

    DesignObject object(const DesignObject& object)
    {
        const auto* imported = object.as<ImportedStitchObject>();
        if (!imported || imported->block.isEmpty())
            return object;
        blocks.push_back(LightBlock{imported->block.colorIndex,
                                    static_cast<std::int64_t>(imported->block.stitches().size()),
                                    imported->block.compactRecordsTextSize(), -1});
        const auto marker = markerBase + static_cast<std::int64_t>(blocks.size()) - 1;
        return DesignObject(ImportedStitchObject(imported->base, StitchBlock(marker)));
    }

    DesignCommand command(const DesignCommand& command)
    {
        return std::visit(
            [&](const auto& payload) -> DesignCommand {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, DesignCommand::Insert>) {
                    return DesignCommand::Insert{object(payload.object), payload.at};
                } else if constexpr (std::is_same_v<T, DesignCommand::ReplaceObject>) {
                    return DesignCommand::ReplaceObject{payload.id, object(payload.after)};
                } else if constexpr (std::is_same_v<T, DesignCommand::Batch>) {
                    DesignCommand::Batch batch;
                    batch.commands.reserve(payload.commands.size());
                    for (const auto& member : payload.commands)
                        batch.commands.push_back(this->command(member));
                    return batch;
                } else {
                    return payload;
                }
            },
            command.value);
    }

    DesignCommand::Inverse inverse(const DesignCommand::Inverse& inverse)
    {
        using Inverse = DesignCommand::Inverse;
        return std::visit(
            [&](const auto& payload) -> Inverse {
                using T = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<T, Inverse::Reinsert>) {
                    return Inverse::Reinsert{object(payload.object), payload.at};
                } else if constexpr (std::is_same_v<T, Inverse::RestoreObject>) {
                    return Inverse::RestoreObject{payload.id, object(payload.before)};
                } else if constexpr (std::is_same_v<T, Inverse::RestoreTransformed>) {
                    return Inverse::RestoreTransformed{payload.id, payload.transform, object(payload.before)};
                } else if constexpr (std::is_same_v<T, Inverse::Batch>) {
                    Inverse::Batch batch;
                    batch.inverses.reserve(payload.inverses.size());
                    for (const auto& member : payload.inverses)
                        batch.inverses.push_back(this->inverse(member));
                    return batch;
                } else {
                    return payload;
                }
            },
            inverse.value);
    }

    // Notes the level of each marked block's keys; `level` is that of the node's members.
    void locate(const Json& node, std::int64_t level)
    {
        if (node.is_object()) {
            auto color = node.find("colorIndex");
            auto stitches = node.find("stitches");
            if (color != node.end() && color->is_number_integer() && stitches != node.end() &&
                stitches->is_array() && stitches->empty()) {
                const auto index = color->get<std::int64_t>() - markerBase;
                if (index >= 0 && index < static_cast<std::int64_t>(blocks.size()))
                    blocks[static_cast<std::size_t>(index)].keyLevel = level;
            }
        }
        if (node.is_object() || node.is_array())
            for (const auto& member : node)
                locate(member, level + 1);
    }

    std::int64_t size(const Json& json)
    {
        const std::string text = dumpJsonPretty(json);
        const auto breaks = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
        std::int64_t total = static_cast<std::int64_t>(text.size()) + breaks * 2 * stepLevels;
        locate(json, 1);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            const LightBlock& block = blocks[k];
            // The records' elements stand one level below the block's keys.
            const std::int64_t level = block.keyLevel + 1 + stepLevels;
            total += digits(block.colorIndex) - digits(markerBase + static_cast<std::int64_t>(k));
            total += block.recordBytes + prettyRecordsExtraBytes(block.recordCount, level);
        }
        return total;
    }
};

} // namespace

std::int64_t prettyRecordsExtraBytes(std::int64_t recordCount, std::int64_t level)
{
    if (recordCount <= 0)
        return 0;
    // Each record: a line break and the element's indentation before it, then six line breaks
    // inside it ({, "kind", "point": {, "x", "y", }, }) with their indentation (12·level + 14
    // spaces) and the space after each of its four colons. Then the closing bracket's line.
    return recordCount * (14 * level + 25) + 2 * level - 1;
}

std::int64_t writtenHistorySize(const DesignCommand& command)
{
    Lightened lightened;
    const DesignCommand light = lightened.command(command);
    return lightened.size(light.toJson());
}

std::int64_t writtenHistorySize(const DesignCommand::Inverse& inverse)
{
    Lightened lightened;
    const DesignCommand::Inverse light = lightened.inverse(inverse);
    return lightened.size(light.toJson());
}

} // namespace qm
