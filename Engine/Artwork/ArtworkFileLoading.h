#pragma once

// Reading artwork files for import: regular files only, and never more than the format's limit
// plus one byte, whatever size the file states.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "Engine/Artwork/RasterDigitizingImage.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

// The whole file when it holds at most maxBytes; nothing when it holds more. Reads at most
// maxBytes + 1 bytes. Throws std::filesystem::filesystem_error when it cannot be opened or
// read, or is not a regular file (a pipe, device or socket).
std::optional<Bytes> readArtworkFile(const std::filesystem::path& path, std::size_t maxBytes);

// A vector artwork file by its extension: ".dxf" through the DXF reader (at most
// 20,000,000 bytes, else "File exceeds 20 MB"), anything else through the SVG reader (at
// most 2,000,000 bytes, else "File exceeds 2 MB"). The size refusal is a
// VectorDocument::Failure::invalid naming the file's format.
VectorDocument loadVectorArtwork(const std::filesystem::path& path);

// A picture file for digitizing, read up to the raster limit (20,971,520 bytes) plus one
// byte; more is RasterArtwork::Error::tooLarge before anything is decoded.
RasterDigitizingImage loadDigitizingImage(const std::filesystem::path& path);

} // namespace qm
