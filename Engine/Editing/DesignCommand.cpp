/*
 * Carries out design commands and their inverses by dispatching on the variant case, and gives
 * both a hash. Applying a command captures the old state as an Inverse just before the design
 * changes, and applying that Inverse puts the state back. Batches recurse through the same
 * dispatchers with a depth count that is capped at maxNestingDepth. Inverses hold indexes and ids
 * as they were at that moment, so they must be applied newest first to the design the command
 * left.
 */
#include "Engine/Editing/DesignCommand.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/DesignCommandError.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Foundation/Overloaded.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

namespace {

// Turns a missing id into an exception. Callers look up the position before they change anything,
// so an unknown id leaves the design untouched.
std::size_t findObject(const Design& design, const Uuid& id)
{
    auto position = design.indexOf(id);
    if (!position)
        throw Design::Error::unknownObject(id);
    return *position;
}

// Declared ahead because the calls are circular: applyCommand calls applyBatch, which calls
// applyCommand for its members and applyInverse to roll back.
DesignCommand::Inverse applyCommand(const DesignCommand& command, Design& design, int depth);
void applyInverse(const DesignCommand::Inverse& inverse, Design& design, int depth, bool restoring = false);

// The object with its block's records left out (the colour index stays).
DesignObject withoutRecords(const DesignObject& object)
{
    // Objects of other kinds come back as plain copies. For an imported block only the records are
    // dropped, since undoTransform rebuilds them from the block then in the design.
    DesignObject out = object;
    out.modifyPayload([](DesignObject::Payload& payload) {
        if (auto* imported = std::get_if<ImportedStitchObject>(&payload))
            imported->block = StitchBlock(imported->block.colorIndex);
    });
    return out;
}

// Transforms the object at the position and returns what undoes it: for an imported block
// whose records the inverse transform maps back exactly, the inverse transform and the object
// without its records; otherwise the whole object as it was.
DesignCommand::Inverse applyTransform(const DesignCommand::TransformObject& command, Design& design)
{
    using I = DesignCommand::Inverse;
    const auto position = findObject(design, command.id);
    // This is a reference into the design, not a copy, so everything the inverse needs must be
    // taken from it before the slot is overwritten at the end.
    const DesignObject& before = design.objects[position];
    DesignObject after = transformed(before, command.transform);
    std::optional<I> inverse;
    if (const auto* imported = before.as<ImportedStitchObject>()) {
        // A transform without an inverse leaves `inverse` empty and falls through to the full
        // copy.
        if (auto back = invertedTransform(command.transform)) {
            bool exact = false;
            try {
                // Exactness is tested by doing the undo once, with the same call that
                // undoTransform makes later. If coordinates were rounded to whole numbers, halving
                // 3 could give 2 and doubling that gives 4, so such a block would not count as
                // exact.
                const StitchBlock restored = transformedBlock(after.as<ImportedStitchObject>()->block, *back);
                exact = restored.stitches() == imported->block.stitches();
            } catch (const ObjectTransformError&) {
                // A failure while mapping back only rules out the compact inverse. The command
                // itself still succeeds, with a full copy of the object for undo.
                exact = false;
            }
            if (exact)
                inverse.emplace(I::RestoreTransformed{command.id, *back, withoutRecords(before)});
        }
    }
    if (!inverse)
        inverse.emplace(I::RestoreObject{command.id, before});
    // The only change to the design, made after the steps that can refuse the transform, so a
    // throw from transformed() changes nothing.
    design.objects[position] = std::move(after);
    return std::move(*inverse);
}

void undoTransform(const DesignCommand::Inverse::RestoreTransformed& inverse, Design& design)
{
    const auto position = findObject(design, inverse.id);
    // The stored object replaces the one found by id, so a different id in it would silently
    // change the object's identity.
    if (inverse.before.id() != inverse.id)
        throw DesignCommandError::objectIDMismatch(inverse.id, inverse.before.id());
    const auto* current = design.objects[position].as<ImportedStitchObject>();
    // Both sides must be imported blocks: the current one supplies the records, the stored one
    // receives them. This also makes the std::get below certain to find its case.
    if (!current || !inverse.before.as<ImportedStitchObject>())
        throw DesignCommandError::notImportedBlock(inverse.id);
    StitchBlock records = transformedBlock(current->block, inverse.transform);
    DesignObject restored = inverse.before;
    restored.modifyPayload([&](DesignObject::Payload& payload) {
        auto& block = std::get<ImportedStitchObject>(payload).block;
        // The mapped block has the current object's colour index, so the stored one is put in
        // before the block is moved over it. Colour thus comes from `before` like everything
        // except the records.
        records.colorIndex = block.colorIndex;
        block = std::move(records);
    });
    design.objects[position] = std::move(restored);
}

DesignCommand::Inverse applyBatch(const DesignCommand::Batch& batch, Design& design, int depth)
{
    // An outermost batch arrives with depth 1, so 32 levels are accepted and the 33rd throws
    // before any of its members apply. The enclosing batches then roll back what they had already
    // done.
    if (depth > DesignCommand::maxNestingDepth)
        throw DesignCommandError::nestingTooDeep();
    // The members apply in place. Each applies whole or throws having changed nothing; when one
    // throws, those before it are undone by their inverses, newest first, so the batch too
    // applies whole or not at all without a copy of the design. The room for every inverse is
    // made first, so that none is lost once its member has applied.
    DesignCommand::Inverse::Batch inverse;
    inverse.inverses.reserve(batch.commands.size());
    try {
        for (const auto& member : batch.commands)
            inverse.inverses.push_back(applyCommand(member, design, depth));
    } catch (...) {
        // The depth is the one used going forward, so a nested batch accepted then is also
        // accepted here. Passing true skips the artwork check, because layers that were already in
        // the design must go back whether or not they would pass it; a throw here would cut the
        // rollback short.
        for (auto member = inverse.inverses.rbegin(); member != inverse.inverses.rend(); ++member)
            applyInverse(*member, design, depth, true);
        throw;
    }
    return inverse;
}

DesignCommand::Inverse applyCommand(const DesignCommand& command, Design& design, int depth)
{
    using C = DesignCommand;
    using I = DesignCommand::Inverse;
    // In each case the inverse is filled from the design before the assignment or erase that
    // destroys the old value. For name, palette, hoop, artwork and metadata the inverse reuses the
    // command's own payload type, holding the previous value.
    return std::visit(
        Overloaded{
            [&](const C::Insert& c) -> I {
                // Design::insert checks the index first, then refuses an id already present.
                design.insert(c.object, c.at);
                return I::RemoveInserted{c.object.id()};
            },
            [&](const C::Remove& c) -> I {
                auto position = findObject(design, c.id);
                // Object and index are both lost by the erase. Removing the object at index 2
                // gives a Reinsert at 2, which puts it back in the same place in the sewing order.
                I inverse = I::Reinsert{design.objects[position], static_cast<std::int64_t>(position)};
                design.objects.erase(design.objects.begin() + static_cast<std::ptrdiff_t>(position));
                return inverse;
            },
            [&](const C::Move& c) -> I {
                // The old index has to be read before the move, since afterwards the list no
                // longer shows where the object came from.
                auto from = findObject(design, c.id);
                design.move(c.id, c.to);
                return I::MoveBack{c.id, static_cast<std::int64_t>(from)};
            },
            [&](const C::ReplaceObject& c) -> I {
                auto position = findObject(design, c.id);
                // With another id the object could not be found again by c.id, and the
                // RestoreObject returned here could not undo the change.
                if (c.after.id() != c.id)
                    throw DesignCommandError::objectIDMismatch(c.id, c.after.id());
                I inverse = I::RestoreObject{c.id, design.objects[position]};
                design.objects[position] = c.after;
                return inverse;
            },
            [&](const C::Rename& c) -> I {
                I inverse = C::Rename{design.name};
                design.name = c.to;
                return inverse;
            },
            [&](const C::SetPalette& c) -> I {
                I inverse = C::SetPalette{design.colors};
                design.colors = c.colors;
                return inverse;
            },
            [&](const C::SetHoop& c) -> I {
                I inverse = C::SetHoop{design.hoop};
                design.hoop = c.hoop;
                return inverse;
            },
            [&](const C::SetArtwork& c) -> I {
                // Checked before the old layers are captured and replaced, so a refused list
                // leaves the artwork as it was.
                validateHistoryArtworkLayers(c.layers);
                I inverse = C::SetArtwork{design.artwork};
                design.artwork = c.layers;
                return inverse;
            },
            [&](const C::SetMetadata& c) -> I {
                I inverse = C::SetMetadata{design.metadata};
                design.metadata = c.metadata;
                return inverse;
            },
            [&](const C::Batch& c) -> I { return applyBatch(c, design, depth + 1); },
            [&](const C::TransformObject& c) -> I { return applyTransform(c, design); },
        },
        command.value);
}

// `restoring`: undoing members of a batch that failed, back to the design they were applied
// to, whose artwork layers need no check again.
void applyInverse(const DesignCommand::Inverse& inverse, Design& design, int depth, bool restoring)
{
    using C = DesignCommand;
    using I = DesignCommand::Inverse;
    std::visit(Overloaded{
                   [&](const I::RemoveInserted& i) {
                       // Found by id, since only the id is kept; no index needs to be stored for
                       // removing an object.
                       auto position = findObject(design, i.id);
                       design.objects.erase(design.objects.begin() + static_cast<std::ptrdiff_t>(position));
                   },
                   [&](const I::Reinsert& i) { design.insert(i.object, i.at); },
                   [&](const I::MoveBack& i) { design.move(i.id, i.to); },
                   [&](const I::RestoreObject& i) {
                       auto position = findObject(design, i.id);
                       if (i.before.id() != i.id)
                           throw DesignCommandError::objectIDMismatch(i.id, i.before.id());
                       design.objects[position] = i.before;
                   },
                   [&](const C::Rename& i) { design.name = i.to; },
                   [&](const C::SetPalette& i) { design.colors = i.colors; },
                   [&](const C::SetHoop& i) { design.hoop = i.hoop; },
                   [&](const C::SetArtwork& i) {
                       // A stored history may have been altered after it was written.
                       if (!restoring)
                           validateHistoryArtworkLayers(i.layers);
                       design.artwork = i.layers;
                   },
                   [&](const C::SetMetadata& i) { design.metadata = i.metadata; },
                   [&](const I::RestoreTransformed& i) { undoTransform(i, design); },
                   [&](const I::Batch& i) {
                       // Batches count from depth 0 at the outermost call, as when applying
                       // commands, so a batch reached at depth 32 is refused as the 33rd level.
                       if (depth + 1 > DesignCommand::maxNestingDepth)
                           throw DesignCommandError::nestingTooDeep();
                       // One member applies whole or not at all by itself; several are applied
                       // to a copy, so that a failing one leaves the design as it was.
                       if (i.inverses.size() == 1) {
                           // Besides saving the copy of the design, this passes `restoring` on, so
                           // a rollback inside a batch of one still skips the artwork check.
                           applyInverse(i.inverses.front(), design, depth + 1, restoring);
                           return;
                       }
                       Design working = design;
                       // Last to first, because each inverse expects the design as its own command
                       // left it. Take a design holding B: insert A at 0, then remove B, which was
                       // at index 1. Undo puts B back at 1 and then removes A; the other way
                       // round, the list would be empty when B is due at index 1.
                       for (auto member = i.inverses.rbegin(); member != i.inverses.rend(); ++member)
                           applyInverse(*member, working, depth + 1, restoring);
                       // Reached only when every member has succeeded, so a throw above discards
                       // the copy and the design keeps its state.
                       design = std::move(working);
                   },
               },
               inverse.value);
}

// Depth of batch nesting, counted no further than one past the cap so that the count
// itself never recurses without bound.
int commandDepth(const DesignCommand& command, int depth)
{
    // `depth` is the number of batches around this command. A lone rename gives 0, a batch of
    // renames 1, and a batch holding that batch 2; an empty batch also counts as 1.
    const auto* batch = std::get_if<DesignCommand::Batch>(&command.value);
    if (!batch)
        return depth;
    // A batch already inside 32 others returns 33 without looking at its members. Any result above
    // maxNestingDepth therefore means too deep, not the true depth.
    if (depth + 1 > DesignCommand::maxNestingDepth)
        return depth + 1;
    int deepest = depth + 1;
    for (const auto& member : batch->commands)
        deepest = std::max(deepest, commandDepth(member, depth + 1));
    return deepest;
}

// Counts inverses by the same rule as commandDepth. The two must stay in step, since an inverse
// batch has the nesting of the command batch it undoes.
int inverseDepth(const DesignCommand::Inverse& inverse, int depth)
{
    const auto* batch = std::get_if<DesignCommand::Inverse::Batch>(&inverse.value);
    if (!batch)
        return depth;
    if (depth + 1 > DesignCommand::maxNestingDepth)
        return depth + 1;
    int deepest = depth + 1;
    for (const auto& member : batch->inverses)
        deepest = std::max(deepest, inverseDepth(member, depth + 1));
    return deepest;
}

} // namespace

void validateHistoryArtworkLayer(const ArtworkLayer& layer)
{
    RasterArtwork::validate(layer);
    // A layer without a vector source needs only the check above. With one, all three conditions
    // must hold, and the ending is compared case by case, so a name ending in ".SVG" is refused.
    if (layer.vectorSourcePath) {
        const std::string& source = *layer.vectorSourcePath;
        if (!source.starts_with(RasterArtwork::vectorSourceFolder) || !source.ends_with(".svg") ||
            !RasterArtwork::safeRelativePath(source))
            throw RasterArtwork::Error::unsafePath();
    }
}

void validateHistoryArtworkLayers(const std::vector<ArtworkLayer>& layers)
{
    // The package writer's rule for the list, so that no command leaves a design it cannot save.
    RasterArtwork::validateLayerList(layers);
    // The first layer that fails throws and ends the check. Nothing is modified here, so callers
    // can run this before they touch the design.
    for (const auto& layer : layers)
        validateHistoryArtworkLayer(layer);
}

DesignCommand::Inverse DesignCommand::apply(Design& design) const
{
    // Starting at 0 makes an outermost batch level 1.
    return applyCommand(*this, design, 0);
}

void DesignCommand::Inverse::apply(Design& design) const
{
    // `restoring` keeps its default of false, so artwork layers are checked on this path.
    applyInverse(*this, design, 0);
}

int DesignCommand::nestingDepth() const
{
    return commandDepth(*this, 0);
}

int DesignCommand::Inverse::nestingDepth() const
{
    return inverseDepth(*this, 0);
}

std::string DesignCommand::mergeClass() const
{
    // The object id is part of the replace key, so replacements of different objects get different
    // classes. Transforms and artwork changes take the last branch, where two calls on the very
    // same command give different strings; the result is no stable key for those.
    return std::visit(Overloaded{
                          [](const ReplaceObject& c) { return "replace:" + c.id.string(); },
                          [](const Rename&) { return std::string("rename"); },
                          [](const SetPalette&) { return std::string("palette"); },
                          [](const SetHoop&) { return std::string("hoop"); },
                          [](const SetMetadata&) { return std::string("metadata"); },
                          [](const auto&) { return "structural:" + Uuid::random().string(); },
                      },
                      value);
}

} // namespace qm

namespace {

using qm::detail::hashCombine;

std::size_t hashOf(const std::string& text)
{
    return std::hash<std::string>{}(text);
}

std::size_t hashOf(const std::optional<std::string>& text)
{
    // The leading 1 sets a present text, even an empty one, apart from an absent one, which gives
    // 0.
    return text ? hashCombine(1, hashOf(*text)) : 0;
}

std::size_t hashOf(const qm::Uuid& id)
{
    return std::hash<qm::Uuid>{}(id);
}

std::size_t hashOf(const qm::DesignObject& object)
{
    // The content is left out, so two versions of one object hash alike and only operator== tells
    // them apart. That costs a collision but never breaks the rule that equal values have equal
    // hashes.
    return hashCombine(static_cast<std::size_t>(object.kind()), hashOf(object.id()));
}

std::size_t hashOf(const std::vector<qm::ColorStop>& colors)
{
    // Starting from the length lets lists of different sizes begin from different seeds. An empty
    // palette hashes to 0.
    std::size_t seed = colors.size();
    for (const auto& color : colors)
        seed = hashCombine(seed, std::hash<qm::ColorStop>{}(color));
    return seed;
}

std::size_t hashOf(const std::optional<qm::Hoop>& hoop)
{
    if (!hoop)
        return 0;
    std::size_t seed = hashCombine(1, hashOf(hoop->name));
    seed = hashCombine(seed, qm::detail::hashDouble(hoop->widthMM));
    return hashCombine(seed, qm::detail::hashDouble(hoop->heightMM));
}

std::size_t hashOf(const std::vector<qm::ArtworkLayer>& layers)
{
    std::size_t seed = layers.size();
    // Layers that differ in other fields, such as the vector source path, collide here. Adding a
    // field is allowed only if it takes part in the layer's equality.
    for (const auto& layer : layers)
        seed = hashCombine(hashCombine(seed, hashOf(layer.id)), hashOf(layer.assetPath));
    return seed;
}

std::size_t hashOf(const qm::DesignMetadata& metadata)
{
    return hashCombine(hashOf(metadata.author), hashOf(metadata.notes));
}

// The payload cases that commands and inverses share.
std::size_t hashOf(const qm::DesignCommand::Rename& c) { return hashOf(c.to); }
std::size_t hashOf(const qm::DesignCommand::SetPalette& c) { return hashOf(c.colors); }
std::size_t hashOf(const qm::DesignCommand::SetHoop& c) { return hashOf(c.hoop); }
std::size_t hashOf(const qm::DesignCommand::SetArtwork& c) { return hashOf(c.layers); }
std::size_t hashOf(const qm::DesignCommand::SetMetadata& c) { return hashOf(c.metadata); }

// Serves the `at` and `to` indexes of the insert, move and reinsert cases.
std::size_t hashOf(std::int64_t index)
{
    return std::hash<std::int64_t>{}(index);
}

std::size_t hashOf(const qm::DesignCommand::Insert& c) { return hashCombine(hashOf(c.object), hashOf(c.at)); }
std::size_t hashOf(const qm::DesignCommand::Remove& c) { return hashOf(c.id); }
std::size_t hashOf(const qm::DesignCommand::Move& c) { return hashCombine(hashOf(c.id), hashOf(c.to)); }
std::size_t hashOf(const qm::DesignCommand::ReplaceObject& c) { return hashCombine(hashOf(c.id), hashOf(c.after)); }

std::size_t hashOf(const qm::DesignCommand::TransformObject& c)
{
    return hashCombine(hashOf(c.id), std::hash<qm::AffineTransformMM>{}(c.transform));
}

std::size_t hashOf(const qm::DesignCommand::Batch& c)
{
    std::size_t seed = c.commands.size();
    // Recurses through std::hash, whose specialisation is declared in the header and defined at
    // the end, so nested batches are hashed to their full depth.
    for (const auto& member : c.commands)
        seed = hashCombine(seed, std::hash<qm::DesignCommand>{}(member));
    return seed;
}

using Inverse = qm::DesignCommand::Inverse;
std::size_t hashOf(const Inverse::RemoveInserted& c) { return hashOf(c.id); }
std::size_t hashOf(const Inverse::Reinsert& c) { return hashCombine(hashOf(c.object), hashOf(c.at)); }
std::size_t hashOf(const Inverse::MoveBack& c) { return hashCombine(hashOf(c.id), hashOf(c.to)); }
std::size_t hashOf(const Inverse::RestoreObject& c) { return hashCombine(hashOf(c.id), hashOf(c.before)); }

std::size_t hashOf(const Inverse::RestoreTransformed& c)
{
    // Includes the transform as well as the stored object, so undoing two different moves of one
    // object can give different hashes.
    return hashCombine(hashCombine(hashOf(c.id), std::hash<qm::AffineTransformMM>{}(c.transform)), hashOf(c.before));
}

std::size_t hashOf(const Inverse::Batch& c)
{
    std::size_t seed = c.inverses.size();
    for (const auto& member : c.inverses)
        seed = hashCombine(seed, std::hash<Inverse>{}(member));
    return seed;
}

// The case index is mixed in because payloads of different cases can hash the same: an empty
// palette, an absent hoop and an empty layer list all give 0, and only their indexes 5, 6 and 7
// separate them. The payload types live in qm while these overloads do not, so a new case needs
// its hashOf declared above this template to be found.
template <class Variant>
std::size_t hashCase(const Variant& value)
{
    return hashCombine(value.index(), std::visit([](const auto& payload) { return hashOf(payload); }, value));
}

} // namespace

std::size_t std::hash<qm::DesignCommand>::operator()(const qm::DesignCommand& command) const noexcept
{
    // Equal commands hold the same case with equal payloads, so they reach the same overload and
    // get the same hash.
    return hashCase(command.value);
}

std::size_t std::hash<qm::DesignCommand::Inverse>::operator()(const qm::DesignCommand::Inverse& inverse) const noexcept
{
    // Command and inverse hashes are separate: the case indexes of the two variants differ, so a
    // Rename is index 4 in both but a Remove and a RemoveInserted are 1 and 0.
    return hashCase(inverse.value);
}
