#pragma once

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CompatibilityReport.h"

namespace qm {

// What a writer returns: the complete file and what the format lost.
struct WriteResult {
    Bytes data;
    CompatibilityReport report;

    bool operator==(const WriteResult&) const = default;
};

} // namespace qm
