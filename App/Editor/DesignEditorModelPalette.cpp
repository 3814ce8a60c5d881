// Palette edits: the new palette and every object whose colour index moved, as one step.

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"

namespace qm {

// The transform works on a whole design and returns a changed one, and the differences are then
// turned into commands. A transform that changes nothing counts as success and adds no history
// step.
bool DesignEditorModel::editPalette(const std::string& label, const std::function<Design(const Design&)>& transform)
{
    if (isReadOnly_)
        return false;
    Design changed;
    try {
        changed = transform(design());
    } catch (const std::exception& error) {
        setError(editor::describe(error));
        return false;
    }
    if (changed == design())
        return true;
    // Only the palette and the objects it remapped are carried over.
    DesignCommand::Batch batch;
    // The palette goes first in the batch, so replaced objects may already refer to colours that
    // the edit adds.
    batch.commands.emplace_back(DesignCommand::SetPalette{changed.colors});
    // Objects are matched by id, not by position, and equal ones are skipped. A reordering or
    // removal made by the transform is therefore not carried over.
    for (const auto& object : changed.objects) {
        const auto index = design().indexOf(object.id());
        if (!index || !(design().objects[*index] == object))
            batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), object});
    }
    perform(DesignCommand(std::move(batch)), label);
    return !lastError_;
}

bool DesignEditorModel::addColor(const ColorStop& color, const std::string& label)
{
    // Appending keeps existing colour indexes valid: with three colours the new one gets index 3
    // and no object needs replacing.
    return editPalette(label, [&color](const Design& design) {
        Design changed = design;
        changed.colors.push_back(color);
        return changed;
    });
}

bool DesignEditorModel::applyThreadSuggestions(const std::vector<ThreadEstimation::Suggestion>& suggestions,
                                               const std::string& label, bool useChartColor)
{
    return editPalette(label, [&](const Design& design) {
        return ThreadEstimation::applying(suggestions, design, useChartColor);
    });
}

} // namespace qm
