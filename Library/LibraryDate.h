#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "Engine/Foundation/Date.h"

namespace qm {

// Dates in the library database: UTC text "2024-03-05 14:07:09.250" (Gregorian calendar,
// milliseconds), so that ordering the text orders the dates.
std::string formatLibraryDate(Date date);
// Reads that form; also accepts it without milliseconds or with more fraction digits
// (kept to the millisecond). Nothing for any other text.
std::optional<Date> parseLibraryDate(std::string_view text);

// A file's modification date from its status, to the millisecond.
Date fileModificationDate(const struct stat& info);

} // namespace qm
