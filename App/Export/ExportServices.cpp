/*
 * Picks the sentence for a caught exception: a document error of the readOnly case gets the
 * editor's own wording, any other goes to userFacingMessage.
 */
#include "App/Export/ExportServices.h"

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Document/QMDesignDocument.h"

namespace qm {

std::string exportFailureMessage(const std::exception& error)
{
    // The pointer cast gives null for other error types, so the case is tested only on a match.
    if (const auto* document = dynamic_cast<const QMDesignDocument::Error*>(&error);
        document && document->errorCase() == QMDesignDocument::Error::Case::readOnly)
        return std::string(DesignEditorModel::readOnlyMessage);
    return userFacingMessage(error);
}

} // namespace qm
