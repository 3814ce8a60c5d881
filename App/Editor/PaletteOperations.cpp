#include "App/Editor/PaletteOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Editing/DesignCommand.h"

namespace qm::paletteOperations {

EditOutcome paletteEdit(const Design& design, const std::function<Design(const Design&)>& transform)
{
    Design changed;
    try {
        changed = transform(design);
    } catch (const std::exception& error) {
        return EditOutcome::refused(editor::describe(error));
    }
    // Only the palette and the objects it remapped are carried over.
    DesignCommand::Batch batch;
    batch.commands.emplace_back(DesignCommand::SetPalette{changed.colors});
    for (const auto& object : changed.objects) {
        const auto index = design.indexOf(object.id());
        if (!index || !(design.objects[*index] == object))
            batch.commands.emplace_back(DesignCommand::ReplaceObject{object.id(), object});
    }
    return EditOutcome::perform(DesignCommand(std::move(batch)));
}

EditOutcome appendColor(const Design& design, const ColorStop& color)
{
    return paletteEdit(design, [&color](const Design& current) {
        Design changed = current;
        changed.colors.push_back(color);
        return changed;
    });
}

EditOutcome threadSuggestions(const Design& design, const std::vector<ThreadEstimation::Suggestion>& suggestions,
                              bool useChartColor)
{
    return paletteEdit(design, [&](const Design& current) {
        return ThreadEstimation::applying(suggestions, current, useChartColor);
    });
}

namespace {

std::optional<std::string> commitNow(DesignEditorModel& editor, const std::string& label,
                                     const std::function<EditOutcome(const Design&)>& operation)
{
    if (editor.isReadOnly())
        return std::string(DesignEditorModel::readOnlyMessage);
    return objectOperations::commit(editor, editor.revision(), label, operation(editor.design()), staleRefusal);
}

} // namespace

std::optional<std::string> applyPaletteEdit(DesignEditorModel& editor, const std::string& label,
                                            const std::function<Design(const Design&)>& transform)
{
    return commitNow(editor, label, [&](const Design& design) { return paletteEdit(design, transform); });
}

std::optional<std::string> appendPaletteColor(DesignEditorModel& editor, const ColorStop& color,
                                              const std::string& label)
{
    return commitNow(editor, label, [&](const Design& design) { return appendColor(design, color); });
}

std::optional<std::string> applyThreadSuggestions(DesignEditorModel& editor,
                                                  const std::vector<ThreadEstimation::Suggestion>& suggestions,
                                                  bool useChartColor, const std::string& label)
{
    return commitNow(editor, label,
                     [&](const Design& design) { return threadSuggestions(design, suggestions, useChartColor); });
}

} // namespace qm::paletteOperations
