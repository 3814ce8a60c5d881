#pragma once

// The bytes a command or an inverse takes in a written "history.json" entry: the value's text
// in the document coding (keys sorted, pretty printed, RFC 3339 dates) as it stands in a step
// of the entry's "steps" list, that is with every line after the first indented three levels
// deeper. The stitch records of imported objects are counted without being written, so a
// block of a million records is measured in milliseconds.

#include <cstdint>

#include "Engine/Editing/DesignCommand.h"

namespace qm {

// Fails with JsonEncodeError when the value cannot be written, and as the coding fails for
// batches nested too deeply.
std::int64_t writtenHistorySize(const DesignCommand& command);
std::int64_t writtenHistorySize(const DesignCommand::Inverse& inverse);

// The text of stitch records written as the elements of a pretty-printed array whose elements
// stand at indentation level `level` (two spaces each): the records' compact text
// (`compactRecordsTextSize`), each record's line breaks and indentation, and the line break
// and indentation before the closing bracket. 0 for no records.
std::int64_t prettyRecordsExtraBytes(std::int64_t recordCount, std::int64_t level);

} // namespace qm
