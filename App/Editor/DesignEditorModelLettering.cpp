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

bool DesignEditorModel::applyMonogram(const MonogramPreparation& preparation)
{
    if (isReadOnly_) {
        setError(std::string(readOnlyMessage));
        return false;
    }
    if (!(design() == preparation.source)) {
        setError(std::string("The design changed. Close and reopen Add Monogram to refresh the preview."));
        return false;
    }
    const Design& result = preparation.result;
    DesignCommand::Batch batch;
    if (result.colors != design().colors)
        batch.commands.emplace_back(DesignCommand::SetPalette{result.colors});
    for (std::size_t i = design().objects.size(); i < result.objects.size(); ++i)
        batch.commands.emplace_back(DesignCommand::Insert{result.objects[i], static_cast<std::int64_t>(i)});
    perform(DesignCommand(std::move(batch)), "Add Monogram");
    if (lastError_)
        return false;
    setSelectedObjectID(result.objects.empty() ? std::nullopt : std::optional<Uuid>(result.objects.back().id()));
    return true;
}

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

} // namespace qm
