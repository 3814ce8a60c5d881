// Checked replacements of one object, reviewed lettering, monograms and footprints committed
// from their sheets, and the conversions that replace an object by others in its place.

#include <algorithm>
#include <cctype>
#include <set>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/FootprintGeneration.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/MonogramPreparation.h"

namespace qm {

namespace {

// True when the design's object with the id is exactly `object`.
template <typename T>
bool holdsUnchanged(const Design& design, const T& object)
{
    const auto current = design.object(object.base.id);
    return current && *current == DesignObject(object);
}

// Removes the object at `index` and inserts `replacements` in its place, as one batch.
DesignCommand replacementBatch(const Uuid& id, std::size_t index, const std::vector<DesignObject>& replacements)
{
    DesignCommand::Batch batch;
    batch.commands.emplace_back(DesignCommand::Remove{id});
    for (std::size_t k = 0; k < replacements.size(); ++k)
        batch.commands.emplace_back(DesignCommand::Insert{replacements[k], static_cast<std::int64_t>(index + k)});
    return DesignCommand(std::move(batch));
}

bool anyIdIn(const Design& design, const std::vector<DesignObject>& objects)
{
    return std::any_of(objects.begin(), objects.end(),
                       [&](const DesignObject& object) { return design.indexOf(object.id()).has_value(); });
}

// Runs `check`; false with its sentence in the editor's lastError when it throws.
template <typename Check>
bool passes(DesignEditorModel& model, Check check)
{
    try {
        check();
        return true;
    } catch (const std::exception& error) {
        model.setError(editor::describe(error));
        return false;
    }
}

} // namespace

bool DesignEditorModel::applyLettering(const LetteringObject& draft, const std::optional<LetteringObject>& replacing,
                                       const Design& expected)
{
    if (isReadOnly_ || !(design() == expected)) {
        setError(std::string("The design changed. Reopen Lettering."));
        return false;
    }
    if (!replacing) {
        if (design().indexOf(draft.base.id))
            return false;
        if (!passes(*this, [&] { LetteringLayout::generate(draft, GenerationContext::defaultContext()); }))
            return false;
        addObject(DesignObject(draft));
        return !lastError_;
    }
    if (replacing->base.id != draft.base.id || !holdsUnchanged(design(), *replacing))
        return false;
    return applyObjectChange(DesignObject(draft), "Object Properties");
}

bool DesignEditorModel::convertLetteringToObjects(const LetteringObject& lettering, const Design& expected)
{
    const auto index = design().indexOf(lettering.base.id);
    if (isReadOnly_ || !(design() == expected) || lettering.base.locked || !holdsUnchanged(design(), lettering) ||
        !index)
        return false;
    std::vector<DesignObject> objects;
    if (!passes(*this, [&] { objects = LetteringLayout::objects(lettering, false); }))
        return false;
    for (auto& object : objects)
        object.modifyBase([&](ObjectBase& base) { base.sewingClip = lettering.base.sewingClip; });
    if (objects.empty() || anyIdIn(design(), objects)) {
        setError(std::string("Lettering is empty or component IDs conflict."));
        return false;
    }
    if (!passes(*this, [&] { LetteringLayout::generate(lettering, GenerationContext::defaultContext()); }))
        return false;
    perform(replacementBatch(lettering.base.id, *index, objects), "Convert Lettering to Objects");
    if (lastError_)
        return false;
    setSelectedObjectID(objects.front().id());
    return true;
}

bool DesignEditorModel::applyFootprint(const FootprintObject& draft, const std::optional<FootprintObject>& replacing,
                                       const Design& expected)
{
    if (isReadOnly_ || !(design() == expected) || draft.base.colorIndex < 0 ||
        draft.base.colorIndex >= static_cast<std::int64_t>(design().colors.size())) {
        setError(std::string("The design changed or the thread is invalid. Reopen Knockdown / Border."));
        return false;
    }
    if (replacing) {
        if (replacing->base.id != draft.base.id || !holdsUnchanged(design(), *replacing))
            return false;
        return applyObjectChange(DesignObject(draft), "Object Properties");
    }
    std::vector<std::size_t> indices;
    bool hidden = false;
    for (const auto& id : draft.sourceIDs)
        if (const auto index = design().indexOf(id)) {
            indices.push_back(*index);
            hidden = hidden || !design().objects[*index].base().visible;
        }
    const std::set<Uuid> distinct(draft.sourceIDs.begin(), draft.sourceIDs.end());
    if (indices.empty() || indices.size() < draft.sourceIDs.size() || distinct.size() != draft.sourceIDs.size() ||
        design().indexOf(draft.base.id) || hidden) {
        setError(std::string("Choose visible source objects."));
        return false;
    }
    if (!passes(*this, [&] { generateStitches(draft, GenerationContext::defaultContext()); }))
        return false;
    const bool border = draft.mode == FootprintObject::Mode::border;
    const std::size_t at = border ? *std::max_element(indices.begin(), indices.end()) + 1
                                  : *std::min_element(indices.begin(), indices.end());
    perform(DesignCommand::Insert{DesignObject(draft), static_cast<std::int64_t>(at)},
            border ? "Add Border" : "Add Knockdown");
    if (lastError_)
        return false;
    setSelectedObjectID(draft.base.id);
    return true;
}

bool DesignEditorModel::expandFootprint(const FootprintObject& footprint, const Design& expected)
{
    const auto index = design().indexOf(footprint.base.id);
    if (isReadOnly_ || !(design() == expected) || footprint.base.locked || !holdsUnchanged(design(), footprint) ||
        !index)
        return false;
    std::vector<DesignObject> objects;
    if (!passes(*this, [&] { objects = footprintEditableObjects(footprint); }))
        return false;
    if (anyIdIn(design(), objects)) {
        setError(std::string("Component IDs conflict with existing objects."));
        return false;
    }
    if (!passes(*this, [&] { generateStitches(footprint, GenerationContext::defaultContext()); }))
        return false;
    perform(replacementBatch(footprint.base.id, *index, objects), "Expand Footprint");
    if (lastError_)
        return false;
    setSelectedObjectID(objects.empty() ? std::nullopt : std::optional<Uuid>(objects.front().id()));
    return true;
}

bool DesignEditorModel::applyObjectChange(const DesignObject& object, const std::string& label,
                                          const std::optional<DesignObject>& expected)
{
    const auto current = design().object(object.id());
    if (!current || current->base().locked || isReadOnly_)
        return false;
    if (expected && !(*current == *expected)) {
        setError(std::string("The object changed. Reopen its properties before applying."));
        return false;
    }
    if (!passes(*this, [&] { editor::generateObject(object); }))
        return false;
    DesignObject copy = object;
    copy.modifyBase([&](ObjectBase& base) { base.provenance = current->base().provenance; });
    perform(DesignCommand::ReplaceObject{copy.id(), copy}, label);
    return !lastError_;
}

bool DesignEditorModel::convertFillToApplique(const DesignObject& object)
{
    const auto current = design().object(object.id());
    if (!current || !(*current == object))
        return false;
    const auto* fill = object.as<FillObject>();
    if (!fill)
        return false;
    ObjectBase base = fill->base;
    auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
    trail.emplace_back("Appliqué source", "Converted from an editable fill outline and holes. Source provenance is "
                                          "unchanged; machine-derived geometry remains blocked from cutter export.");
    base.decisionTrail = std::move(trail);
    AppliqueObject applique(std::move(base), fill->outline, fill->holes, AppliqueParameters{});
    return applyObjectChange(DesignObject(std::move(applique)), "Object Properties");
}

} // namespace qm
