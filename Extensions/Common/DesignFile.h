#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Render/Loader/DesignFileLoader.h"

namespace qm {

// What the extension programs share around the renderer's loaders: the bounded whole-file
// read, the load that refuses empty designs and the number texts of search descriptions.
// Stateless.
struct DesignFile {
    DesignFile() = delete;

    // The file whole, read with read(2) after its size was checked against the readers' limit
    // for its kind (never memory-mapped: a writer truncating the file cannot crash the reader).
    // Throws FileReadError.
    static std::vector<std::uint8_t> read(const std::filesystem::path& file);

    // The stitch design in the bytes, as the renderer's loader gives it. A design without a
    // single thread segment fails with ThumbnailError::emptyDesign: there is nothing to show
    // or describe, whatever the file's header claims.
    static DesignFileLoader::Loaded load(const std::vector<std::uint8_t>& bytes, const std::string& fileName);
    // A count with the current locale's digit grouping: "12,345".
    static std::string groupedInteger(std::int64_t value);
};

} // namespace qm
