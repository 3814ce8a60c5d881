#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of a byte buffer.
Sha256Digest sha256(std::string_view bytes);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
std::string hexString(const Sha256Digest& digest);

} // namespace qm
