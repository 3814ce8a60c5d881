#include "App/Editor/ProductionOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Production/Sewing/ProductionOrder.h"

namespace qm::productionOperations {

EditOutcome productionSettingsEdit(const Design& design, const ProductionSettings& settings)
{
    try {
        ProductionOrder::validate(settings);
    } catch (const std::exception& error) {
        return EditOutcome::refused(userFacingMessage(error));
    }
    DesignMetadata metadata = design.metadata;
    metadata.productionSettings = settings;
    return EditOutcome::perform(DesignCommand::SetMetadata{std::move(metadata)});
}

bool saveProductionSettings(DesignEditorModel& editor, const ProductionSettings& settings,
                            std::uint64_t expectedRevision)
{
    if (editor.isReadOnly() || editor.revision() != expectedRevision)
        return false;
    EditOutcome outcome = productionSettingsEdit(editor.design(), settings);
    if (!outcome.command) {
        editor.setError(outcome.refusal);
        return false;
    }
    if (objectOperations::commit(editor, expectedRevision, saveSettingsLabel, std::move(outcome), {}))
        return false;
    return editor.design().metadata.productionSettings == settings;
}

std::vector<QMDesignDocument> personalizedDocuments(const QMDesignDocument& base, std::vector<Design> designs)
{
    // What belongs to the template's own design is dropped once, before the copies are made.
    QMDesignDocument stripped = base.withDesign(Design{});
    stripped.history.reset();
    stripped.cachedStitches.reset();
    stripped.thumbnailPNG.reset();
    stripped.originalDesignJSON.reset();
    stripped.isReadOnly = false;
    std::vector<QMDesignDocument> documents;
    documents.reserve(designs.size());
    for (auto& design : designs)
        documents.push_back(stripped.withDesign(std::move(design)));
    return documents;
}

} // namespace qm::productionOperations
