#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// Writes the bytes into a temporary file beside `destination` and renames it over the
// destination, so a reader sees the old file or the whole new one; a failed write leaves an
// existing file unchanged. Returns the system's description of the failure, or nothing.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& destination, std::string_view bytes);

} // namespace qm
