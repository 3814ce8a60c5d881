/*
 * Edits the object list of a design, or the records inside one imported object's block. Edits
 * addressed by id turn the id into a list position with findImported, test colour, order or record
 * range, and only then write. Positions and references hold just until objects are inserted,
 * erased or moved, so that step comes last. Regrouping works on all kinds of objects, by colour
 * index, and leaves their contents alone.
 */
#include "Engine/Document/ImportedStitchEditing.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

namespace qm {

std::string DesignEditError::caseText() const
{
    switch (case_) {
    case Case::notImported: return caseWithPayload("notImported", id_.string());
    case Case::notConsecutive: return "notConsecutive";
    case Case::differentColors: return "differentColors";
    case Case::badIndex: return "badIndex";
    }
    return "unknown";
}

namespace {

// The place of the imported stitch object with the id; refuses unknown ids and other kinds.
std::size_t findImported(const Design& design, const Uuid& id)
{
    auto position = design.indexOf(id);
    if (!position)
        throw Design::Error::unknownObject(id);
    if (design.objects[*position].kind() != DesignObjectKind::importedStitches)
        throw DesignEditError::notImported(id);
    return *position;
}

// Dereferences the cast without a test, so the position must come from findImported, which has
// already refused other kinds.
ImportedStitchObject& importedAt(Design& design, std::size_t position)
{
    return *design.objects[position].as<ImportedStitchObject>();
}

// Signed, so that callers can compare it with signed record indexes; against an unsigned size, -1
// would turn into a huge number.
std::int64_t recordCount(const ImportedStitchObject& object)
{
    return static_cast<std::int64_t>(object.block.stitches().size());
}

Provenance mergedProvenance(const std::vector<Provenance>& sources)
{
    if (std::all_of(sources.begin(), sources.end(), [](Provenance p) { return p == Provenance::imported; }))
        return Provenance::imported;
    if (std::any_of(sources.begin(), sources.end(), [](Provenance p) {
            return p == Provenance::imported || p == Provenance::recoveredFromStitches;
        }))
        return Provenance::recoveredFromStitches;
    return Provenance::authored;
}

} // namespace

Uuid mergeImported(Design& design, const std::vector<Uuid>& ids)
{
    // A single id is returned without being looked up, so an unknown one raises no error here.
    if (ids.size() < 2)
        return ids.empty() ? Uuid::random() : ids.front();

    std::vector<std::size_t> places;
    places.reserve(ids.size());
    for (const Uuid& id : ids)
        places.push_back(findImported(design, id));
    // Sorting makes the caller's order irrelevant: places 4, 2, 3 become 2, 3, 4 and pass the
    // neighbour test. An id given twice yields equal places, such as 2, 2, and is refused as not
    // consecutive.
    std::sort(places.begin(), places.end());

    for (std::size_t i = 1; i < places.size(); ++i)
        if (places[i] != places[i - 1] + 1)
            throw DesignEditError::notConsecutive();

    const std::int64_t color = design.objects[places.front()].base().colorIndex;
    for (std::size_t place : places)
        if (design.objects[place].base().colorIndex != color)
            throw DesignEditError::differentColors();

    // Works on a copy, so the design is still unchanged if joining the blocks throws. The copy
    // also hands the lowest object's id, name and other base fields to the result.
    ImportedStitchObject merged = importedAt(design, places.front());
    std::vector<Provenance> provenances{merged.base.provenance};
    for (std::size_t i = 1; i < places.size(); ++i) {
        const ImportedStitchObject& next = importedAt(design, places[i]);
        merged.block = merged.block.merged(next.block);
        provenances.push_back(next.base.provenance);
    }
    merged.base.provenance = mergedProvenance(provenances);

    // Read before the next line moves the object away.
    const Uuid result = merged.base.id;
    design.objects[places.front()] = DesignObject(std::move(merged));
    // The places are consecutive, so the others form one run right after the first.
    design.objects.erase(design.objects.begin() + static_cast<std::ptrdiff_t>(places.front() + 1),
                         design.objects.begin() + static_cast<std::ptrdiff_t>(places.back() + 1));
    return result;
}

Uuid splitImported(Design& design, const Uuid& id, std::int64_t atStitch)
{
    const std::size_t position = findImported(design, id);
    ImportedStitchObject& object = importedAt(design, position);
    // The block itself judges the index; an empty result means that it could not be split there.
    auto parts = object.block.split(atStitch);
    if (!parts)
        throw DesignEditError::badIndex();

    ObjectBase base(Uuid::random(), object.base.name + " (2)", object.base.colorIndex, object.base.provenance,
                    object.base.visible, false);
    // Copied now because base is moved into the second object below.
    const Uuid newID = base.id;
    ImportedStitchObject second(std::move(base), std::move(parts->second));

    // The first half is stored before the insertion, which can invalidate the reference held in
    // object.
    object.block = std::move(parts->first);
    design.objects.insert(design.objects.begin() + static_cast<std::ptrdiff_t>(position + 1),
                          DesignObject(std::move(second)));
    return newID;
}

void regroupByColor(Design& design)
{
    std::vector<std::int64_t> colors;
    std::unordered_set<std::int64_t> seen;
    for (const DesignObject& object : design.objects)
        if (seen.insert(object.base().colorIndex).second)
            colors.push_back(object.base().colorIndex);

    // Ids are gathered before anything moves, since moving would disturb the loops over the
    // objects. With A, B, C in colours 2, 1, 2 the colours are 2, 1 and the order is A, C, B.
    std::vector<Uuid> order;
    order.reserve(design.objects.size());
    for (std::int64_t color : colors)
        for (const DesignObject& object : design.objects)
            if (object.base().colorIndex == color)
                order.push_back(object.id());

    // Places are filled from the front, so an object still to be placed stands at or behind its
    // target.
    for (std::size_t place = 0; place < order.size(); ++place)
        design.move(order[place], static_cast<std::int64_t>(place));
}

bool isGroupedByColor(const Design& design)
{
    // Holds the colours whose run has ended; meeting one again means it is split. Colours 1, 1, 2,
    // 1 fail at the fourth object, and an empty design counts as grouped.
    std::unordered_set<std::int64_t> finished;
    std::optional<std::int64_t> current;
    for (const DesignObject& object : design.objects) {
        const std::int64_t color = object.base().colorIndex;
        if (current == color)
            continue;
        if (finished.count(color))
            return false;
        if (current)
            finished.insert(*current);
        current = color;
    }
    return true;
}

void insertControl(Design& design, Stitch::Kind kind, const Uuid& id, std::int64_t before)
{
    // Tested before the lookup, so a wrong kind gives badIndex even when the id is unknown.
    if (kind != Stitch::Kind::trim && kind != Stitch::Kind::stop)
        throw DesignEditError::badIndex();
    const std::size_t position = findImported(design, id);
    ImportedStitchObject& object = importedAt(design, position);
    // An index equal to the record count is allowed here and appends; the edits below need an
    // existing record and refuse it.
    if (before < 0 || before > recordCount(object))
        throw DesignEditError::badIndex();
    object.block.insert(Stitch(kind, Point::zero), before);
}

void setStitchKind(Design& design, Stitch::Kind kind, const Uuid& id, std::int64_t at)
{
    const std::size_t position = findImported(design, id);
    ImportedStitchObject& object = importedAt(design, position);
    if (at < 0 || at >= recordCount(object))
        throw DesignEditError::badIndex();
    object.block.setKind(kind, at);
}

void removeStitch(Design& design, const Uuid& id, std::int64_t at)
{
    const std::size_t position = findImported(design, id);
    ImportedStitchObject& object = importedAt(design, position);
    if (at < 0 || at >= recordCount(object))
        throw DesignEditError::badIndex();
    object.block.remove(at);
}

} // namespace qm

std::size_t std::hash<qm::DesignEditError>::operator()(const qm::DesignEditError& error) const noexcept
{
    std::size_t h = std::hash<int>()(static_cast<int>(error.errorCase()));
    // The id takes part only for notImported. The other cases carry a default id from their
    // factories, so equal errors still hash equally.
    if (error.errorCase() == qm::DesignEditError::Case::notImported)
        h ^= std::hash<qm::Uuid>()(error.objectID()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}
