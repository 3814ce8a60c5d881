#pragma once

#include <cstdint>

namespace qm {

// Days from 1970-01-01 to a civil date of the proleptic Gregorian calendar, and back
// (H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day);

} // namespace qm
