#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "Library/ColorLabel.h"
#include "Library/LibraryRecords.h"

namespace qm {

// The texts and badges of a design cell, also used by the info panel and duplicate review.
struct DesignCellText {
    // A small capsule of the badge row.
    struct Badge {
        enum class Tint { accent, secondary };
        QString text;
        QString symbol; // icon name, empty for none
        Tint tint = Tint::secondary;
        bool operator==(const Badge&) const = default;
    };
    // What the thumbnail box shows.
    enum class Thumbnail { image, loading, missing, noThumbnail };

    // "art", "emb" and "jan": preview-only vendor files, whose stitches are not read.
    static bool isPreviewOnly(const DesignRecord& record);
    // 999 → "999", 1000 → "1k", 1540 → "1.5k", 999999 → "1000k".
    static QString stitchText(std::int64_t stitches);
    // "98×102mm".
    static QString sizeText(double widthMM, double heightMM);
    static std::vector<Badge> badges(const DesignRecord& record);
    // "PES, 6 colors, 12345 stitches, 98×102mm" or "EMB, 4 colors, preview only".
    static QString summary(const DesignRecord& record);
    // The stars of the name row ("★★★"), empty for rating 0.
    static QString stars(std::int64_t rating);
    // The dot's label, when the record's label text names one.
    static std::optional<ColorLabel> label(const DesignRecord& record);
    // `loaded` is absent while loading; present and empty when no thumbnail could be made.
    static Thumbnail thumbnailState(const DesignRecord& record, std::optional<bool> loadedWithImage);
    static QString thumbnailSymbol(Thumbnail state);
};

} // namespace qm
