/*
 * Draws a design's card and pairs it with a title. The file name chooses between two drawings:
 * stitches for a loaded design, or the embedded picture for a preview-only file. Both start from
 * the same blank grey card and end with the same caption strip, so they differ only in the area
 * above it.
 */
#include "Extensions/QuickLook/PreviewCard.h"

#include <QFont>
#include <QPainter>

#include "Extensions/Common/DesignFile.h"
#include "Extensions/Common/StitchDrawing.h"

namespace qm {

namespace {

QImage blankCard()
{
    QImage card(PreviewCard::width, PreviewCard::height, QImage::Format_ARGB32_Premultiplied);
    // 0.97 × 255 is 247.35, which rounds to 247.
    const int grey = static_cast<int>(std::lround(0.97 * 255));
    card.fill(QColor(grey, grey, grey));
    return card;
}

void drawCaption(QPainter& painter, const std::string& caption)
{
    const QRectF strip(0, PreviewCard::height - PreviewCard::captionHeight, PreviewCard::width,
                       PreviewCard::captionHeight);
    QFont font;
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    // Insets the text by 16 on the left and right while keeping the full strip height for vertical
    // centring.
    painter.drawText(strip.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(caption));
}

} // namespace

QImage PreviewCard::draw(const LoadedDesign& design)
{
    QImage card = blankCard();
    QPainter painter(&card);
    // The drawing area stops at 1080 − 56 = 1024, where the caption strip begins.
    StitchDrawing::draw(painter, design.sequence, QRectF(0, 0, width, height - captionHeight));
    drawCaption(painter, DesignFile::caption(design.summary));
    painter.end();
    return card;
}

QImage PreviewCard::draw(const PreviewOnlyFile& preview)
{
    QImage card = blankCard();
    QPainter painter(&card);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A 992 × 992 area: 16 free at the sides and top, and it ends at 1008, 16 above the caption
    // strip.
    const QRectF area(16, 16, width - 32, height - 72 - 16);
    // Small pictures are enlarged too. One of 200 × 100 becomes 992 × 496 and, centred, starts at
    // y = 16 + (992 − 496) / 2 = 264.
    const QSizeF fitted = QSizeF(preview.image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.left() + (area.width() - fitted.width()) / 2,
                        area.top() + (area.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.drawImage(target, preview.image);
    drawCaption(painter, DesignFile::previewCaption(preview.preview));
    painter.end();
    return card;
}

PreviewCard::Reply PreviewCard::make(const std::filesystem::path& file)
{
    const std::string fileName = file.filename().string();
    const auto bytes = DesignFile::read(file);
    if (auto kind = WilcomPreview::kindForFileName(fileName)) {
        const PreviewOnlyFile preview = DesignFile::loadPreviewOnly(bytes, fileName);
        return {fileName + " — " + std::string(WilcomPreview::formatName(*kind)) + " (preview only)", draw(preview)};
    }
    const LoadedDesign design = DesignFile::load(bytes, fileName, CodecRegistry::standard());
    return {fileName + " — " + design.summary.formatName, draw(design)};
}

} // namespace qm
