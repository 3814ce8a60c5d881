#pragma once

#include <QImage>
#include <QPainter>
#include <QSizeF>
#include <string>

#include "Engine/Document/WilcomPreview.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Thumbnails/DesignSummary.h"

namespace qm {

// The preview card of a design file: a light grey card with the design's picture above a
// 56-pixel caption strip naming the format and the design's numbers. Draws into a painter
// whose device pixels map one to one onto the card (origin top left).
struct DesignPreviewCard {
    DesignPreviewCard() = delete;

    static constexpr double captionHeight = 56;

    // "Format · 12,345 stitches · 3 colors · 100 × 50 mm" (stitches grouped by the locale).
    static std::string caption(const DesignSummary& summary);
    // The card of a stitch design; a render failure leaves the picture area card grey.
    static void draw(const DesignFileLoader::Loaded& loaded, QPainter& painter, QSizeF size);
    // The card of a preview-only file with its decoded picture.
    static void draw(const WilcomPreview& previewOnly, const QImage& image, QPainter& painter, QSizeF size);

    // Convenience: a card image of the given size (1024 × 1080 for the preview program).
    static QImage image(const DesignFileLoader::Loaded& loaded, QSize size = QSize(1024, 1080));
    static QImage image(const WilcomPreview& previewOnly, const QImage& picture, QSize size = QSize(1024, 1080));
};

} // namespace qm
