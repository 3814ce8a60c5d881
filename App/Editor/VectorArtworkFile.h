#pragma once

#include <filesystem>

#include "Engine/Vector/VectorDocument.h"

namespace qm {

// A vector artwork file for the import sheet, parsed by its lower-cased extension: "pdf" and
// "ai" through the PDF reader (at most 20,000,000 bytes), "dxf" through the DXF reader (at most
// 20,000,000 bytes), anything else through the SVG reader (at most 2,000,000 bytes). Regular
// files only, read up to the limit plus one byte. A file over its limit fails with
// VectorDocument::Failure::invalid naming its own format ("PDF import: File exceeds 20 MB");
// read and parse failures are passed on.
VectorDocument readVectorArtworkFile(const std::filesystem::path& file);

} // namespace qm
