/*
 * Draws one gallery cell from top to bottom: the thumbnail box with its selection and cursor
 * outlines, the name row, and the badge row. paint() lays out the rows from the cell's top left
 * corner and takes the wording, symbols and states from DesignCellText and the sizes from
 * GalleryGrid. The helpers change the painter's pen, brush and font without putting them back, so
 * paint() wraps all its work in one save and restore. Within a row, a running x moves right past
 * each piece drawn.
 */
#include "App/Gallery/Views/DesignCellPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "App/Gallery/GalleryGrid.h"
#include "App/Kit/Icons.h"

namespace qm {

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// Every tint other than accent gets the palette's muted placeholder colour.
QColor tintColor(DesignCellText::Badge::Tint tint, const QPalette& palette)
{
    return tint == DesignCellText::Badge::Tint::accent ? palette.color(QPalette::Highlight)
                                                       : palette.color(QPalette::PlaceholderText);
}

// Centres a symbol of the given size in the box. The dashed question mark is drawn by hand, and
// any other name goes through symbolIcon().
void paintSymbol(QPainter& painter, const QRectF& box, const QString& symbol, double size, const QColor& color)
{
    if (symbol == QStringLiteral("questionmark.square.dashed")) {
        const QRectF square(box.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
        QPen pen(color, 1.5, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square, 4, 4);
        QFont font = painter.font();
        // The mark takes 60 percent of the square, cut to whole pixels: a size of 28 gives 16.
        font.setPixelSize(static_cast<int>(size * 0.6));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(square, Qt::AlignCenter, QStringLiteral("?"));
        return;
    }
    const QIcon icon = symbolIcon(symbol.toStdString(), color);
    const QRect target(QPoint(static_cast<int>(box.center().x() - size / 2), static_cast<int>(box.center().y() - size / 2)),
                       QSize(static_cast<int>(size), static_cast<int>(size)));
    icon.paint(&painter, target);
}

} // namespace

QColor DesignCellPainter::labelColor(ColorLabel label)
{
    const auto rgb = ColorLabels::rgb(label);
    // fromRgbF() expects each part between 0 and 1, not 0 to 255.
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]));
}

QRectF DesignCellPainter::thumbnailTarget(const QRectF& cell, QSize imageSize)
{
    const QRectF box(cell.topLeft(), QSizeF(GalleryGrid::thumbnailSide, GalleryGrid::thumbnailSide));
    // Leaves 6 free on each side. The image is then fitted into what remains, keeping its
    // proportions, and centred: one twice as wide as high fills the width and half the height.
    // Small images are enlarged as well.
    const QRectF inset = box.adjusted(6, 6, -6, -6);
    QSizeF shown(imageSize.width() / 2.0, imageSize.height() / 2.0);
    shown.scale(inset.size(), Qt::KeepAspectRatio);
    return QRectF(inset.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

void DesignCellPainter::paintScribble(QPainter& painter, const QRectF& box, const QColor& color)
{
    QPainterPath path;
    // Two curves meet at the centre, each pulled first to the top and then to the bottom of the
    // box, which makes two waves. The stroke starts 1 below the middle and ends 1 above it, so it
    // rises slightly.
    path.moveTo(box.left(), box.center().y() + 1);
    path.cubicTo(box.left() + box.width() * 0.3, box.top(), box.left() + box.width() * 0.45, box.bottom(),
                 box.center().x(), box.center().y());
    path.cubicTo(box.left() + box.width() * 0.65, box.top(), box.left() + box.width() * 0.8, box.bottom(),
                 box.right(), box.center().y() - 1);
    painter.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// The origin is the capsule's top left corner. The full width goes to `width`, which may be null,
// so that the caller can place the next badge. The painter's font and pen stay changed.
void DesignCellPainter::paintBadge(QPainter& painter, QPointF origin, const DesignCellText::Badge& badge,
                                   const QPalette& palette, double* width)
{
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    const QFontMetricsF metrics(font);
    const double symbolSize = badge.symbol.isEmpty() ? 0 : 8;
    const double gap = badge.symbol.isEmpty() ? 0 : 2;
    const double textWidth = metrics.horizontalAdvance(badge.text);
    const double height = std::max(metrics.height(), symbolSize) + 3;
    // A text 20 wide with a symbol gives 3.5 + 8 + 2 + 20 + 3.5 = 37; without one, symbol and gap
    // are 0 and the total is 27.
    const double total = 3.5 + symbolSize + gap + textWidth + 3.5;
    if (width)
        *width = total;
    const QColor tint = tintColor(badge.tint, palette);
    const QRectF capsule(origin, QSizeF(total, height));
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tint, 0.12));
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(capsule, height / 2, height / 2);
    double x = origin.x() + 3.5;
    if (!badge.symbol.isEmpty()) {
        // The box is 8 high, so starting 4 above the middle centres it.
        const QRectF box(x, capsule.center().y() - 4, 8, 8);
        if (badge.symbol == QStringLiteral("scribble"))
            paintScribble(painter, box, tint);
        else
            symbolIcon(badge.symbol.toStdString(), tint).paint(&painter, box.toAlignedRect());
        x += 8 + gap;
    }
    painter.setFont(font);
    painter.setPen(tint);
    // One more than the measured width, so that text exactly that wide still fits when positions
    // are rounded.
    painter.drawText(QRectF(x, capsule.top(), textWidth + 1, height), Qt::AlignVCenter | Qt::AlignLeft, badge.text);
}

void DesignCellPainter::paint(QPainter& painter, const QRectF& rect, const Cell& cell, const QPalette& palette)
{
    // Returns before save(), so the save and restore calls stay paired.
    if (!cell.record)
        return;
    const DesignRecord& record = *cell.record;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor accent = palette.color(QPalette::Highlight);
    const QColor secondary = palette.color(QPalette::PlaceholderText);

    // Thumbnail box.
    const QRectF box(rect.topLeft(), QSizeF(GalleryGrid::thumbnailSide, GalleryGrid::thumbnailSide));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Base));
    painter.drawRoundedRect(box, 8, 8);
    const bool hasImage = cell.loaded && cell.thumbnail && !cell.thumbnail->isNull();
    // The optional has three states: empty while the load is unanswered, false when it ended
    // without an image, true when there is one to show.
    const auto state = DesignCellText::thumbnailState(record, cell.loaded ? std::optional<bool>(hasImage) : std::nullopt);
    if (state == DesignCellText::Thumbnail::image) {
        // The thumbnail pointer is dereferenced from here on, which relies on the image state
        // being given only when `hasImage` was true.
        const QRectF target = thumbnailTarget(rect, cell.thumbnail->size());
        // The prepared image is drawn at its own size from the target's corner, so it must have
        // been scaled for this same target. Otherwise the full thumbnail is scaled during
        // painting.
        if (!cell.scaled.isNull())
            painter.drawImage(target.topLeft(), cell.scaled);
        else
            painter.drawImage(target, *cell.thumbnail);
    } else {
        const bool loading = state == DesignCellText::Thumbnail::loading;
        QColor faint = palette.color(QPalette::WindowText);
        faint.setAlphaF(loading ? 0.25f : 0.45f);
        paintSymbol(painter, box, DesignCellText::thumbnailSymbol(state), loading ? 22 : 28, faint);
    }
    if (cell.isSelected) {
        painter.setPen(QPen(accent, 3));
        painter.setBrush(Qt::NoBrush);
        // A pen 3 wide paints 1.5 to each side of its path, so moving the path in by 1.5 keeps the
        // ring inside the box.
        painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    }
    if (cell.isCursor) {
        QPen dash(withAlpha(accent, 0.6), 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths count in pen widths, so dividing by the width of 1.5 gives dashes of 4 and
        // gaps of 3.
        dash.setDashPattern({4 / 1.5, 3 / 1.5});
        dash.setMiterLimit(10);
        painter.setPen(dash);
        painter.setBrush(Qt::NoBrush);
        // Lies 3 outside the box, so it stays visible around the selection ring when a design is
        // both selected and the cursor. The radius grows by the same 3, from 8 to 11. The line
        // reaches beyond the cell's rectangle.
        painter.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 11, 11);
    }

    // Name row: label dot, file name (middle-elided), stars.
    const double nameTop = box.bottom() + GalleryGrid::cellSpacing;
    const QRectF nameRow(rect.left(), nameTop, rect.width(), GalleryGrid::nameRowHeight);
    double x = nameRow.left();
    if (auto label = DesignCellText::label(record)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(labelColor(*label));
        painter.drawEllipse(QRectF(x, nameRow.center().y() - 4, 8, 8));
        // The dot's 8 plus a gap of 4; without a label the name starts at the left edge.
        x += 8 + 4;
    }
    double starsWidth = 0;
    const QString stars = DesignCellText::stars(record.rating);
    QFont starFont = painter.font();
    starFont.setPixelSize(9);
    // The stars are measured before the name is drawn, because the name gets only the width they
    // leave. In a row 180 wide with a dot and stars 36 wide, that is 180 - 12 - 40 = 128.
    if (!stars.isEmpty())
        starsWidth = QFontMetricsF(starFont).horizontalAdvance(stars) + 4;
    QFont nameFont = painter.font();
    nameFont.setPixelSize(12);
    painter.setFont(nameFont);
    // The name of a missing file is muted.
    painter.setPen(record.isMissing ? secondary : palette.color(QPalette::Text));
    const double nameWidth = nameRow.right() - x - starsWidth;
    const QString name = QFontMetricsF(nameFont).elidedText(QString::fromStdString(record.fileName), Qt::ElideMiddle,
                                                            nameWidth);
    painter.drawText(QRectF(x, nameRow.top(), nameWidth, nameRow.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
    if (!stars.isEmpty()) {
        painter.setFont(starFont);
        painter.setPen(secondary);
        painter.drawText(nameRow, Qt::AlignVCenter | Qt::AlignRight, stars);
    }

    // Badge row, clipped at the cell's right edge; the size badge, last, is cut first.
    const QRectF badgeRow(rect.left(), nameRow.bottom() + GalleryGrid::cellSpacing, rect.width(),
                          GalleryGrid::badgeRowHeight);
    // Narrows any clip already set instead of replacing it, so a partial repaint stays within its
    // area. It holds until restore().
    painter.setClipRect(badgeRow, Qt::IntersectClip);
    x = badgeRow.left();
    for (const auto& badge : DesignCellText::badges(record)) {
        double width = 0;
        paintBadge(painter, QPointF(x, badgeRow.top()), badge, palette, &width);
        x += width + 3;
        // A badge that crosses the right edge is cut by the clip; the loop ends once the next one
        // would start beyond it.
        if (x > badgeRow.right())
            break;
    }
    // Gives the caller back its font, pen, brush, hints and clip.
    painter.restore();
}

} // namespace qm
