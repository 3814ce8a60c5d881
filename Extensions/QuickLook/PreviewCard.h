#pragma once

#include <filesystem>
#include <string>

#include <QImage>

namespace qm {

struct LoadedDesign;
struct PreviewOnlyFile;

// The preview card of a design file: the stitches (or a vendor file's embedded picture) above
// a 56-point caption strip, on a light grey card of 1024 × 1080.
struct PreviewCard {
    PreviewCard() = delete;

    static constexpr int width = 1024;
    static constexpr int height = 1080;
    static constexpr int captionHeight = 56;

    struct Reply {
        std::string title;
        QImage image;
    };

    // Reads and loads the file and draws its card. Throws FileReadError or ExtensionError.
    static Reply make(const std::filesystem::path& file);

    static QImage draw(const LoadedDesign& design);
    static QImage draw(const PreviewOnlyFile& preview);
};

} // namespace qm
