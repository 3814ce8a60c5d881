/*
 * Paints a card in a fixed order: grey over the full area, then the picture, then the caption
 * strip, so later steps cover earlier ones. One draw renders the stitch scene on the CPU, while
 * the other places a picture that is already decoded. The image functions allocate a bitmap, run
 * the matching draw on it and return it. At the default 1024 × 1080 the strip takes 56 rows and
 * leaves a square picture area of 1024 × 1024.
 */
#include "Render/Preview/DesignPreviewCard.h"

#include <QFont>
#include <QLocale>

#include "Engine/Foundation/Text.h"
#include "Render/Preview/PreviewOnlyImage.h"
#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {

namespace {

const QColor kCardGrey = QColor::fromRgbF(0.97f, 0.97f, 0.97f, 1.0f);

void drawCaptionStrip(QPainter& painter, const std::string& text, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // The separator is the strip's top row.
    painter.fillRect(QRectF(0, h - DesignPreviewCard::captionHeight, w, 1), QColor::fromRgbF(0.9f, 0.9f, 0.9f, 1.0f));
    QFont font("SF Pro");
    font.setPixelSize(22);
    font.setWeight(QFont::Medium);
    // Font, pen and text hint are set after this save, so the caller's painter gets its own back.
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Baseline 18 pixels above the bottom edge, 24 from the left; no wrapping or eliding.
    painter.drawText(QPointF(24, h - 18), QString::fromStdString(text));
    painter.restore();
}

} // namespace

std::string DesignPreviewCard::caption(const DesignSummary& s)
{
    const std::string stitches = QLocale().toString(static_cast<qlonglong>(s.stitchCount)).toStdString();
    // The singular is used at exactly 1; a count of 0 reads "0 stitches".
    return s.formatName + " · " + stitches + (s.stitchCount == 1 ? " stitch · " : " stitches · ")
           + DesignSummary::colorText(s.colorCount) + " · " + DesignSummary::sizeText(s.widthMM, s.heightMM);
}

void DesignPreviewCard::draw(const DesignFileLoader::Loaded& loaded, QPainter& painter, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // The fill also covers the strip, which paints no background of its own.
    painter.fillRect(QRectF(0, 0, w, h), kCardGrey);
    RenderOptions options = RenderOptions::thumbnail();
    // The same grey as the card, so the rendered picture shows no border against it. The renderer
    // also compares thread colours with this background to decide which pale threads need an edge.
    options.background = RenderBackground::color({0.97f, 0.97f, 0.97f, 1.0f});
    try {
        const QImage picture = CPUStitchRenderer().render(loaded.scene, QSizeF(w, h - captionHeight), options);
        painter.drawImage(QRectF(0, 0, w, h - captionHeight), picture);
    } catch (const std::exception&) {
        // The picture area stays card grey.
    }
    drawCaptionStrip(painter, caption(loaded.summary), size);
}

void DesignPreviewCard::draw(const WilcomPreview& preview, const QImage& image, QPainter& painter, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(0, 0, w, h), kCardGrey);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A null picture has no size to fit, so the card then shows just grey and the caption.
    if (!image.isNull()) {
        // The frame keeps 16-pixel margins left, right and top, and 16 above the strip.
        const auto r = PreviewOnlyImage::aspectFit(image.width(), image.height(), 16, 16, w - 32, h - 88);
        painter.drawImage(QRectF(r[0], r[1], r[2], r[3]), image);
    }
    drawCaptionStrip(painter, PreviewOnlyImage::caption(preview), size);
}

QImage DesignPreviewCard::image(const DesignFileLoader::Loaded& loaded, QSize size)
{
    QImage card(size, QImage::Format_ARGB32_Premultiplied);
    // QImage is null for an empty size or a failed allocation. It goes back to the caller as it
    // is, since a painter cannot work on it.
    if (card.isNull())
        return card;
    QPainter painter(&card);
    // A new QImage holds undefined pixels; draw overwrites them with its full-card fill.
    draw(loaded, painter, QSizeF(size));
    painter.end();
    return card;
}

QImage DesignPreviewCard::image(const WilcomPreview& preview, const QImage& picture, QSize size)
{
    QImage card(size, QImage::Format_ARGB32_Premultiplied);
    if (card.isNull())
        return card;
    QPainter painter(&card);
    draw(preview, picture, painter, QSizeF(size));
    painter.end();
    return card;
}

} // namespace qm
