#pragma once

#include <string>

#include "Engine/Stitches/StitchBlock.h"

namespace qm {

// Appends the records' part of block.jsonText() (everything between the brackets of its
// "stitches" array, block.compactRecordsTextSize() bytes), written without a JSON tree and,
// for large blocks, in ranges on several threads.
void appendCompactRecordsText(const StitchBlock& block, std::string& out);

} // namespace qm
