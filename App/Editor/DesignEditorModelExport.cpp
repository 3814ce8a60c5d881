/*
 * Writes a prepared machine export to disk, provided the design is writable and still at the
 * revision that was reviewed. Both checks throw before the write starts, and a linked guided
 * project receives the design only once writing has succeeded.
 */
#include "App/Editor/DesignEditorModel.h"

#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

void DesignEditorModel::writeExport(const MachineExport& exported, const std::filesystem::path& destination,
                                    std::uint64_t reviewedRevision, bool replaceCompanions)
{
    if (isReadOnly_)
        throw QMDesignDocument::Error::readOnly();
    if (revision() != reviewedRevision)
        throw GenerationError::invalidParameter("The design changed. Review export again.");
    exported.write(destination, replaceCompanions);
    if (guidedProject_)
        guidedProject_->setExportedDesign(design());
}

} // namespace qm
