#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

namespace qm {

// The square thumbnail of a design file for file managers: the stitches drawn by the CPU
// renderer on white, or a vendor file's embedded picture fitted and centred.
struct Thumbnail {
    Thumbnail() = delete;

    // Largest pixel side made; a file manager asks for 128 to 1024.
    static constexpr long maxSide = 4096;

    // Pixel side = side × scale rounded half away from zero. Throws FileReadError,
    // ThumbnailError (decodeFailed "bitmap context" for a side below 1 or above maxSide), the
    // renderer's error, or the preview reader's errors.
    static QImage make(const std::filesystem::path& file, double side, double scale = 1.0);
    static QImage make(const std::vector<std::uint8_t>& bytes, const std::string& fileName, double side,
                       double scale = 1.0);
};

} // namespace qm
