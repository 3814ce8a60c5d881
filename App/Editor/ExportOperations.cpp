/*
 * Writes a machine export to disk once the document proves editable and still at the reviewed
 * revision.
 */
#include "App/Editor/ExportOperations.h"

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm::exportOperations {

void writeExport(DesignEditorModel& editor, const MachineExport& exported, const std::filesystem::path& destination,
                 std::uint64_t reviewedRevision, bool replaceCompanions)
{
    // Both refusals come before the write, so neither touches the destination.
    if (editor.isReadOnly())
        throw QMDesignDocument::Error::readOnly();
    if (editor.revision() != reviewedRevision)
        throw GenerationError::invalidParameter("The design changed. Review export again.");
    exported.write(destination, replaceCompanions);
    // Reached only when write did not throw, so a failed export is never noted.
    if (editor.guidedProject())
        editor.guidedProject()->setExportedDesign(editor.design());
}

} // namespace qm::exportOperations
