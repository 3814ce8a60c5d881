#pragma once

#include <QImage>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Document/WilcomPreview.h"
#include "Engine/Formats/Bytes.h"
#include "Render/Thumbnails/DesignSummary.h"

namespace qm {

// The embedded pictures of preview-only vendor files (ART, EMB, JAN): the best picture
// decoded, fitted into a square, a caption, a summary and search keywords. Stateless.
struct PreviewOnlyImage {
    PreviewOnlyImage() = delete;

    struct Loaded {
        WilcomPreview preview;
        QImage image;
    };

    // Reads the whole file; a read error passes on unchanged.
    static Loaded load(const std::filesystem::path& file);
    // Throws ThumbnailError::decodeFailed with the preview reader's case text, or with
    // "no preview image".
    static Loaded load(ByteView data, std::string_view fileName);
    // A side × side image with the picture aspect-fitted and centred, margins transparent.
    // Throws decodeFailed("bitmap context").
    static QImage fitted(const QImage& image, std::int64_t side);
    // The aspect fit of a w × h picture into a rectangle (x, y, width, height).
    static std::array<double, 4> aspectFit(double w, double h, double x, double y, double width, double height);

    static std::string caption(const WilcomPreview& preview);
    static DesignSummary summary(const WilcomPreview& preview);
    static std::vector<std::string> searchKeywords(const WilcomPreview& preview);
};

} // namespace qm
