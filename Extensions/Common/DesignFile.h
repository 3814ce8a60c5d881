#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

// What the extension programs share around the renderer's loaders: the bounded whole-file
// read and the number texts of search descriptions. Stateless.
struct DesignFile {
    DesignFile() = delete;

    // The file whole, read with read(2) after its size was checked against the readers' limit
    // for its kind (never memory-mapped: a writer truncating the file cannot crash the reader).
    // Throws FileReadError.
    static std::vector<std::uint8_t> read(const std::filesystem::path& file);

    // "98 × 76 mm", each number as "%.0f" rounds it, without the locale.
    static std::string sizeText(double widthMM, double heightMM);
    // A count with the current locale's digit grouping: "12,345".
    static std::string groupedInteger(std::int64_t value);
};

} // namespace qm
