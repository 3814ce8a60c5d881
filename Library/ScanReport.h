#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// What one scan of a watched root found.
struct ScanReport {
    std::int64_t rootID = 0;
    std::int64_t added = 0;
    std::int64_t updated = 0;
    std::int64_t unchanged = 0;
    std::int64_t missing = 0;
    std::int64_t failed = 0;
    std::int64_t duplicates = 0;
    bool offline = false;
    std::chrono::nanoseconds elapsed{0};
    // Full paths of the files that were to be indexed but produced no design, sorted.
    std::vector<std::string> failures;

    bool operator==(const ScanReport&) const = default;
};

} // namespace qm
