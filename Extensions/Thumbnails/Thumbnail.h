#pragma once

#include <filesystem>

#include <QImage>

namespace qm {

// The square thumbnail of a design file for file managers: the stitches on white, or a vendor
// file's embedded picture fitted and centred.
struct Thumbnail {
    Thumbnail() = delete;

    // Pixel side = side × scale rounded half away from zero. Throws FileReadError or
    // ExtensionError (decodeFailed "bitmap context" for a side below 1).
    static QImage make(const std::filesystem::path& file, double side, double scale = 1.0);
    // The image scaled to fit a side × side square, centred on transparency.
    static QImage fitted(const QImage& image, int side);
};

} // namespace qm
