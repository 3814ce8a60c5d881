/*
 * Edits a design's palette while keeping the positional color indices of its objects on the right
 * entries. The operations that shift positions check their arguments, build the new palette and a
 * table from old to new index, and pass both to remapped, which rewrites a copy of the design.
 * Replacing an entry leaves positions alone and needs no table. Failures are thrown as
 * PaletteEditing::Error, so a caller gets either a complete new design or none.
 */
#include "Engine/Model/PaletteEditing.h"

#include <vector>

#include "Engine/Model/ImportedStitchObject.h"

namespace qm {

namespace {

// The sign is tested before the cast, so the unsigned comparison only sees non-negative values;
// with an empty palette no index passes.
bool validIndex(std::int64_t index, const Design& design)
{
    return index >= 0 && static_cast<std::uint64_t>(index) < design.colors.size();
}

// Relies on uses, so a locked imported object also counts when only its block has the index.
bool usedByLockedObject(std::int64_t index, const Design& design)
{
    for (const auto& object : design.objects)
        if (object.base().locked && PaletteEditing::uses(index, object))
            return true;
    return false;
}

// A copy of the design with the new palette and every object index i replaced by map[i].
// An object whose index lies outside the old palette fails the whole operation.
Design remapped(const Design& design, std::vector<ColorStop> palette, const std::vector<std::int64_t>& map)
{
    // The range is tested against the table, which has one slot per old entry; result.colors is
    // already the new palette by then and may be one shorter.
    auto mappedIndex = [&](std::int64_t old) {
        if (old < 0 || static_cast<std::uint64_t>(old) >= map.size())
            throw PaletteEditing::Error::invalidIndex();
        return map[static_cast<std::size_t>(old)];
    };
    Design result = design;
    result.colors = std::move(palette);
    for (auto& object : result.objects) {
        const std::int64_t newIndex = mappedIndex(object.base().colorIndex);
        object.modifyBase([&](ObjectBase& base) { base.colorIndex = newIndex; });
        // Imported stitches carry a second index in their block, which is mapped on its own
        // because it may differ from the base index.
        if (auto* imported = object.as<ImportedStitchObject>())
            imported->block.colorIndex = mappedIndex(imported->block.colorIndex);
    }
    return result;
}

std::vector<ColorStop> without(const std::vector<ColorStop>& palette, std::int64_t index)
{
    // The index must be in range, since erasing at an invalid position is undefined; both callers
    // check it first.
    std::vector<ColorStop> out = palette;
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(index));
    return out;
}

} // namespace

std::optional<std::string> PaletteEditing::Error::errorDescription() const
{
    switch (case_) {
    case Case::invalidIndex:
        return "Choose valid, distinct palette entries.";
    case Case::colorInUse:
        return "This color is still used. Merge it into another color before removing it.";
    case Case::lockedObject:
        return "Unlock objects using this color before recoloring or merging it.";
    }
    return std::nullopt;
}

std::string PaletteEditing::Error::caseText() const
{
    switch (case_) {
    case Case::invalidIndex:
        return "invalidIndex";
    case Case::colorInUse:
        return "colorInUse";
    case Case::lockedObject:
        return "lockedObject";
    }
    return {};
}

bool PaletteEditing::uses(std::int64_t index, const DesignObject& object)
{
    if (object.base().colorIndex == index)
        return true;
    if (const auto* imported = object.as<ImportedStitchObject>())
        return imported->block.colorIndex == index;
    return false;
}

Design PaletteEditing::replacing(std::int64_t index, const ColorStop& entry, const Design& design)
{
    if (!validIndex(index, design))
        throw Error::invalidIndex();
    // A new entry recolors its users without touching the objects themselves, so the lock has to
    // be checked here.
    if (usedByLockedObject(index, design))
        throw Error::lockedObject();
    Design result = design;
    result.colors[static_cast<std::size_t>(index)] = entry;
    return result;
}

Design PaletteEditing::moving(std::int64_t from, std::int64_t to, const Design& design)
{
    // Locks are not consulted, because a moved entry keeps its color and its users are only
    // renumbered.
    if (!validIndex(from, design) || !validIndex(to, design))
        throw Error::invalidIndex();
    const std::size_t count = design.colors.size();
    std::vector<std::int64_t> order;
    order.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        order.push_back(static_cast<std::int64_t>(i));
    // Erasing before inserting makes `to` the final position: with four entries, moving 0 to 2
    // turns 0,1,2,3 into 1,2,3 and then 1,2,0,3. If `to` is the last position, the insertion falls
    // at the end of the shortened list.
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), from);

    std::vector<ColorStop> palette;
    palette.reserve(count);
    // The inverse of order, which gives the old index at each new position; order 1,2,0,3 becomes
    // map 2,0,1,3.
    std::vector<std::int64_t> map(count);
    for (std::size_t j = 0; j < count; ++j) {
        const auto old = static_cast<std::size_t>(order[j]);
        palette.push_back(design.colors[old]);
        map[old] = static_cast<std::int64_t>(j);
    }
    return remapped(design, std::move(palette), map);
}

Design PaletteEditing::merging(std::int64_t source, std::int64_t target, const Design& design)
{
    if (!validIndex(source, design) || !validIndex(target, design) || source == target)
        throw Error::invalidIndex();
    // Only the source matters: a locked user of the target keeps its color, even if its index
    // shifts.
    if (usedByLockedObject(source, design))
        throw Error::lockedObject();
    std::vector<std::int64_t> map(design.colors.size());
    for (std::size_t k = 0; k < map.size(); ++k) {
        const auto i = static_cast<std::int64_t>(k);
        // Entries behind the source slide down by one, the target included. With four entries,
        // merging 1 into 3 gives the map 0,2,1,2, and merging 3 into 1 gives 0,1,2,1.
        if (i == source)
            map[k] = source < target ? target - 1 : target;
        else
            map[k] = source < i ? i - 1 : i;
    }
    return remapped(design, without(design.colors, source), map);
}

Design PaletteEditing::removingUnused(std::int64_t index, const Design& design)
{
    if (!validIndex(index, design))
        throw Error::invalidIndex();
    for (const auto& object : design.objects)
        if (uses(index, object))
            throw Error::colorInUse();
    std::vector<std::int64_t> map(design.colors.size());
    for (std::size_t k = 0; k < map.size(); ++k) {
        const auto i = static_cast<std::int64_t>(k);
        // Removing 1 of four entries gives 0,1,1,2; slot 1 is never looked up, since the loop
        // above found no user of it.
        map[k] = index < i ? i - 1 : i;
    }
    return remapped(design, without(design.colors, index), map);
}

} // namespace qm
