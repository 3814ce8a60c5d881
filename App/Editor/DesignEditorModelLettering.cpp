// Checked replacements of one object, and monograms committed from their sheet.

#include <algorithm>
#include <cctype>
#include <set>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Lettering/MonogramPreparation.h"

namespace qm {

namespace {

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
