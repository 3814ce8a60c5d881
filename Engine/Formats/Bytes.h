#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qm {

// A whole file in memory, and a read-only view of (part of) one.
using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

} // namespace qm
