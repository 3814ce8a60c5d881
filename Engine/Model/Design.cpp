/*
 * Implements the object list of a design, its consistency checks and its JSON form. The list
 * operations find objects by a linear scan through indexOf and check their arguments before
 * changing anything, so a refused call leaves the list as it was. Decoding fills the list directly
 * and bypasses those checks; validationIssues is what reports repeated ids, bad colour indices and
 * impossible origins afterwards.
 */
#include "Engine/Model/Design.h"

#include <unordered_set>

namespace qm {

// The switch has no default, so the final return is reached only by a value outside the
// enumerators.
std::string Design::Error::caseText() const
{
    switch (case_) {
    case Case::unknownObject: return caseWithPayload("unknownObject", id_.string());
    case Case::indexOutOfRange: return caseWithPayload("indexOutOfRange", std::to_string(index_));
    case Case::duplicateObject: return caseWithPayload("duplicateObject", id_.string());
    }
    return "unknown";
}

std::string Design::ValidationIssue::caseText() const
{
    switch (issueCase) {
    case Case::colorIndexOutOfRange:
        return caseWithPayload("colorIndexOutOfRange",
                               "objectID: " + objectID.string() + ", colorIndex: " + std::to_string(colorIndex));
    case Case::invalidProvenance: return caseWithPayload("invalidProvenance", "objectID: " + objectID.string());
    case Case::duplicateObjectID:
        return caseWithPayload("duplicateObjectID",
                               "objectID: " + objectID.string() + ", index: " + std::to_string(index));
    }
    return "unknown";
}

// Returns the first match, which matters when a decoded design repeats an id: lookup, removal and
// moving then all act on the earliest object.
std::optional<std::size_t> Design::indexOf(const Uuid& objectID) const
{
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].id() == objectID)
            return i;
    return std::nullopt;
}

std::optional<DesignObject> Design::object(const Uuid& objectID) const
{
    if (auto position = indexOf(objectID))
        return objects[*position];
    return std::nullopt;
}

void Design::insert(DesignObject object, std::int64_t position)
{
    // The sign is tested first because a negative position cast to unsigned would become a huge
    // number. A position equal to the size is allowed and inserts at the end, so an empty list
    // accepts only 0.
    if (position < 0 || static_cast<std::uint64_t>(position) > objects.size())
        throw Error::indexOutOfRange(position);
    // Runs after the range check, so a call wrong in both ways reports indexOutOfRange.
    if (indexOf(object.id()))
        throw Error::duplicateObject(object.id());
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(position), std::move(object));
}

void Design::append(DesignObject object)
{
    if (indexOf(object.id()))
        throw Error::duplicateObject(object.id());
    objects.push_back(std::move(object));
}

void Design::remove(const Uuid& objectID)
{
    auto position = indexOf(objectID);
    if (!position)
        throw Error::unknownObject(objectID);
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(*position));
}

void Design::move(const Uuid& objectID, std::int64_t position)
{
    auto from = indexOf(objectID);
    if (!from)
        throw Error::unknownObject(objectID);
    // Unlike insert, the size itself is refused: the object is taken out first, so the last place
    // it can end is size - 1.
    if (position < 0 || static_cast<std::uint64_t>(position) >= objects.size())
        throw Error::indexOutOfRange(position);
    const auto to = static_cast<std::size_t>(position);
    if (*from == to)
        return;
    // The object is held in a local because erase shifts the later ones down. The target needs no
    // correction for that shift: moving A to 2 in A B C D leaves B C D after the erase and B C A D
    // after the insert, with A at index 2.
    DesignObject moving = std::move(objects[*from]);
    objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(*from));
    objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
}

std::vector<std::int64_t> Design::colorSequence() const
{
    std::vector<std::int64_t> sequence;
    sequence.reserve(objects.size());
    for (const auto& object : objects)
        sequence.push_back(object.base().colorIndex);
    return sequence;
}

// Compares neighbours, not distinct colours: the indices 0, 0, 1, 0 give 2 changes. Starting at 1
// makes an empty or single-object list give 0.
std::int64_t Design::colorChangeCount() const
{
    std::int64_t changes = 0;
    for (std::size_t k = 1; k < objects.size(); ++k)
        if (objects[k].base().colorIndex != objects[k - 1].base().colorIndex)
            ++changes;
    return changes;
}

std::vector<Design::ValidationIssue> Design::validationIssues() const
{
    std::vector<ValidationIssue> issues;
    std::unordered_set<Uuid> seen;
    seen.reserve(objects.size());
    // Signed like colorIndex, so a negative index compares as negative instead of wrapping. With
    // an empty palette every index is out of range.
    const auto paletteSize = static_cast<std::int64_t>(colors.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto& object = objects[i];
        const auto& base = object.base();
        if (base.colorIndex < 0 || base.colorIndex >= paletteSize)
            issues.push_back(ValidationIssue::colorIndexOutOfRange(base.id, base.colorIndex));
        // Imported stitches may only be marked imported or recoveredFromStitches; the other kinds
        // are not checked here.
        if (object.kind() == DesignObject::Kind::importedStitches && base.provenance != Provenance::imported &&
            base.provenance != Provenance::recoveredFromStitches)
            issues.push_back(ValidationIssue::invalidProvenance(base.id));
        // insert reports false when the id was already seen, so the first holder is not listed. An
        // id at positions 0, 2 and 5 yields findings for 2 and 5.
        if (!seen.insert(base.id).second)
            issues.push_back(ValidationIssue::duplicateObjectID(base.id, static_cast<std::int64_t>(i)));
    }
    return issues;
}

Json Design::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("colors", colors)
        .set("objects", objects)
        .setOptional("hoop", hoop)
        .set("metadata", metadata)
        .set("artwork", artwork)
        .take();
}

Design Design::fromJson(const Json& json)
{
    JsonReader r(json);
    Design design;
    design.id = r.required<Uuid>("id");
    design.name = r.required<std::string>("name");
    design.colors = r.required<std::vector<ColorStop>>("colors");
    design.objects = r.required<std::vector<DesignObject>>("objects");
    design.hoop = r.optional<Hoop>("hoop");
    design.metadata = r.required<DesignMetadata>("metadata");
    // Artwork alone falls back to an empty list when absent; hoop stays unset, and the other keys
    // are required.
    design.artwork = r.value<std::vector<ArtworkLayer>>("artwork", {});
    return design;
}

} // namespace qm
