#pragma once

// One prepared result per source of a batch conversion, distinct output names for the whole
// batch, and a writer that never replaces a file and leaves nothing of a failed row behind.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CompatibilityReport.h"
#include "Engine/Formats/HoopCheck.h"
#include "Engine/Formats/WriteOptions.h"
#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/QualityIssue.h"
#include "Engine/Production/Export/MachineExport.h"

namespace qm {

struct BatchExport {
    Bytes data;
    CompatibilityReport report;
    std::optional<HoopCheck> hoop;
    std::vector<QualityIssue> qualityIssues;
    std::vector<MachineExport::Companion> companions;

    bool requiresAcknowledgment() const;

    // A machine file converted to the target format; emptyDesign when nothing is sewn.
    static BatchExport prepare(ByteView data, const std::string& name, const std::string& formatID,
                               const WriteOptions& options, const std::optional<Hoop>& hoop);
    // A design exported as by MachineExport, without the Bernina USB set.
    static BatchExport prepare(const Design& design, const std::string& formatID, const WriteOptions& options,
                               const std::optional<Hoop>& hoop);

    // One distinct output name per source: "Rose.pes", "rose (2).pes", ... compared without
    // regard to letter case or Unicode composition.
    static std::vector<std::string> outputNames(const std::vector<std::string>& sources, const std::string& extension);

    // Writes the file and its companions, each through a ".quillmarsh-batch-" temporary
    // moved into place with an exclusive rename (FileSystemError EEXIST when a target
    // exists). A failure removes everything this call wrote.
    void writeNew(const std::filesystem::path& destination) const;
};

} // namespace qm
