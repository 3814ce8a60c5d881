#pragma once

// Shared helpers of the DXF reader tests: files, the shared samples folder and small
// hand-written drawings.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The shared samples folder: $QM_SAMPLES_DIR, the build's setting, or ../../shared/samples
// beside a worktree; nothing when none exists.
inline std::optional<std::filesystem::path> samplesDir()
{
    std::vector<std::filesystem::path> candidates;
    if (const char* env = std::getenv("QM_SAMPLES_DIR"))
        candidates.emplace_back(env);
    candidates.emplace_back(QM_SAMPLES_DIR);
    candidates.emplace_back(std::filesystem::path(QM_SOURCE_DIR) / ".." / ".." / "shared" / "samples");
    for (const auto& c : candidates)
        if (std::filesystem::is_directory(c / "dxf"))
            return c;
    return std::nullopt;
}

// A minimal ASCII DXF with the given entity groups in its ENTITIES section.
inline std::string dxfDrawing(const std::string& entities, const std::string& header = "",
                              const std::string& tables = "")
{
    std::string text = "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n";
    if (!tables.empty())
        text += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
    return text;
}

inline std::string dxfLine(double x0, double y0, double x1, double y1, const std::string& layer = "0")
{
    return "0\nLINE\n8\n" + layer + "\n10\n" + std::to_string(x0) + "\n20\n" + std::to_string(y0) + "\n11\n" +
           std::to_string(x1) + "\n21\n" + std::to_string(y1) + "\n";
}

} // namespace qm::test
