#pragma once

#include <string_view>
#include <vector>

#include "Engine/Stitches/StitchSequence.h"

namespace qm {

// Something a reader noticed that did not stop it: the design was read, but not all of the
// file could be. Each has a fixed sentence for the user.
enum class ReadWarning {
    stitchDataCutShort, // the file ends inside its stitch data; the whole records before the cut were read
    threadTableSkipped, // the thread list could not be read; colours come from the machine palette
};

// The user's sentence for a warning, e.g. "The file ends before its stitch data is complete;
// only the stitches before the cut were read."
std::string_view sentence(ReadWarning warning);

// A read sequence with what its reader noticed, each warning once, in the order first met.
struct ReadResult {
    StitchSequence sequence;
    std::vector<ReadWarning> warnings;

    bool operator==(const ReadResult&) const = default;
};

} // namespace qm
