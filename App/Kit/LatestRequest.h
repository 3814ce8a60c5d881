#pragma once

#include <cstdint>

namespace qm {

// The guard of one stream of background requests, used on the main thread only: each new
// request takes the next id, and a result is applied only while its id is still current.
class LatestRequest {
public:
    std::uint64_t next() { return ++current_; }
    // Makes every outstanding id stale without starting a request.
    void invalidate() { ++current_; }
    bool isCurrent(std::uint64_t id) const { return id == current_; }
    std::uint64_t current() const { return current_; }

private:
    std::uint64_t current_ = 0;
};

} // namespace qm
