#pragma once

// Writing a reviewed machine export of the editor's design. Not an edit: the design and its
// history stay as they are.

#include <cstdint>
#include <filesystem>

namespace qm {

class DesignEditorModel;
struct MachineExport;

namespace exportOperations {

// Writes the reviewed export and its companion files. Refuses a read-only document
// (QMDesignDocument::Error::readOnly) and a document that moved on since the revision the
// review saw ("The design changed. Review export again."); passes on the export's write errors.
// After a write the guided project notes the design as exported.
void writeExport(DesignEditorModel& editor, const MachineExport& exported, const std::filesystem::path& destination,
                 std::uint64_t reviewedRevision, bool replaceCompanions = false);

} // namespace exportOperations

} // namespace qm
