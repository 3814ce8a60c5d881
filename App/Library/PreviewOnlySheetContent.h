#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "Engine/Document/WilcomPreview.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

// A preview-only vendor file opened without adding it to the library.
struct PreviewOnlyItem {
    Uuid id;
    std::filesystem::path url;
    WilcomPreview preview;
    bool operator==(const PreviewOnlyItem&) const = default;
};

// Everything the preview-only sheet shows, computed from the item alone (the file is never
// read again).
struct PreviewOnlySheetContent {
    struct Row {
        std::string label;
        std::string value;
        bool operator==(const Row&) const = default;
    };

    std::string fileName;
    // The embedded picture (the TrueView JPEG when present, else the design icon); a null
    // image shows the "No preview image" state. A damaged JPEG does not fall back to the icon.
    QImage image;
    std::vector<Row> rows;
    std::string guidance;

    static constexpr const char* imageAccessibleName = "Preview image embedded in the file";
    static constexpr const char* noImageTitle = "No preview image";
    static constexpr const char* imageNote =
        "The image is the one saved inside the file by the software that created it.";
    static std::string showInFileManagerTitle();

    static PreviewOnlySheetContent make(const PreviewOnlyItem& item);
};

} // namespace qm
