/*
 * Turns a decoded stitch sequence into a Design in two passes over its blocks. The first finds the
 * highest colour index, so that the palette can be extended to cover it; the second builds an
 * object from each non-empty block and indexes that palette without a further check. The padding
 * must therefore come before the object loop, and both passes must clamp negative indices to 0
 * alike. Ids are random, so importing the same sequence twice gives different ones.
 */
#include "Engine/Document/DesignImporter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Formats/Color/ColorNaming.h"

namespace qm {

const std::vector<ColorStop>& DesignImporter::defaultColors()
{
    // The language runs this initialiser once even when threads race to the first call, and the
    // list is const afterwards, so the returned reference can be shared.
    static const std::vector<ColorStop> colors = [] {
        static constexpr RGB table[12] = {
            {217, 38, 38},  {38, 77, 204},  {38, 153, 64}, {242, 191, 26}, {153, 51, 179}, {242, 128, 26},
            {26, 166, 179}, {115, 77, 38},  {230, 102, 153}, {89, 89, 89}, {140, 191, 51}, {26, 26, 26},
        };
        std::vector<ColorStop> list;
        list.reserve(12);
        for (std::size_t i = 0; i < 12; ++i)
            list.push_back(ColorStop{table[i], "Color " + formatInteger(static_cast<std::int64_t>(i + 1)), std::nullopt});
        return list;
    }();
    return colors;
}

Design DesignImporter::design(const StitchSequence& sequence, const std::string& name)
{
    // The highest colour index any block uses, negatives counting as 0.
    std::optional<std::int64_t> highest;
    // Empty blocks count here too, although they yield no object; without blocks, highest stays
    // unset and nothing is padded.
    for (const StitchBlock& block : sequence.blocks) {
        std::int64_t index = std::max<std::int64_t>(block.colorIndex, 0);
        if (!highest || index > *highest)
            highest = index;
    }

    std::vector<ColorStop> palette;
    palette.reserve(sequence.colors.size());
    for (const ColorStop& entry : sequence.colors)
        palette.push_back(ColorNaming::named(entry));

    if (highest) {
        const auto& defaults = defaultColors();
        // The fallback follows the palette position. With 2 decoded colours and a highest index of
        // 13, indices 2 to 11 get "Color 3" to "Color 12", and 12 and 13 wrap to "Color 1" and
        // "Color 2".
        while (static_cast<std::uint64_t>(palette.size()) <= static_cast<std::uint64_t>(*highest))
            palette.push_back(defaults[palette.size() % defaults.size()]);
    }

    std::vector<DesignObject> objects;
    objects.reserve(sequence.blocks.size());
    std::int64_t number = 0;
    for (const StitchBlock& source : sequence.blocks) {
        // Counted before the empty test, so numbers follow the place in the sequence: if the
        // second of three blocks is empty, the objects are Block 1 and Block 3.
        ++number;
        if (source.isEmpty())
            continue;
        const std::int64_t color = std::max<std::int64_t>(source.colorIndex, 0);

        std::vector<Stitch> records;
        records.reserve(source.stitches().size());
        for (const Stitch& record : source.stitches()) {
            if (record.kind != Stitch::Kind::colorChange && record.kind != Stitch::Kind::end)
                records.push_back(record);
        }
        StitchBlock block(color, std::move(records));

        const ColorStop& entry = palette[static_cast<std::size_t>(color)];
        std::string colorName = entry.name ? *entry.name : ColorNaming::descriptiveName(entry.rgb);
        std::string objectName = "Block " + formatInteger(number) + " \u00B7 " + colorName;

        ObjectBase base(Uuid::random(), std::move(objectName), color, Provenance::imported, true, false);
        objects.emplace_back(ImportedStitchObject(std::move(base), std::move(block)));
    }

    DesignMetadata metadata(std::nullopt, std::nullopt, Date::now(), std::nullopt, std::nullopt);
    return Design(Uuid::random(), name, std::move(palette), std::move(objects), std::nullopt, std::move(metadata));
}

} // namespace qm
