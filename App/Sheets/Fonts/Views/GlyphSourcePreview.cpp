/*
 * Draws a glyph's polylines as outlines on a rounded backdrop, scaled to fit the widget at each
 * paint, so setPaths need only store them and request a repaint.
 */
#include "App/Sheets/Fonts/Views/GlyphSourcePreview.h"

#include <algorithm>
#include <limits>

#include <QPainter>
#include <QPainterPath>

namespace qm {

GlyphSourcePreview::GlyphSourcePreview(int height, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GlyphSourcePreview::setPaths(std::vector<Polyline> paths)
{
    paths_ = std::move(paths);
    update();
}

void GlyphSourcePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = palette().color(QPalette::PlaceholderText);
    background.setAlphaF(0.3f * 0.5f);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(frame, background);
    painter.setClipPath(frame);

    // The bounds start inverted, so without any point minX stays above maxX and only the backdrop
    // is drawn.
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto& path : paths_)
        for (const auto& p : path.points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    if (!(minX <= maxX))
        return;
    // The smaller ratio keeps the proportions within 8-pixel margins: in a widget of 216 by 116, a
    // 50 by 20 glyph gets min(200 / 50, 100 / 20) = 4. Extents count as at least 1, so a straight
    // line or single point doesn't divide by zero.
    const double scale = std::min((width() - 16) / std::max(maxX - minX, 1.0), (height() - 16) / std::max(maxY - minY, 1.0));
    // Centred horizontally in the room the scale leaves.
    const double offsetX = 8 + (width() - 16 - (maxX - minX) * scale) / 2;
    QPainterPath strokes;
    for (const auto& path : paths_) {
        if (path.points.empty())
            continue;
        auto at = [&](const FPoint& p) { return QPointF(offsetX + (p.x - minX) * scale, 8 + (p.y - minY) * scale); };
        strokes.moveTo(at(path.points.front()));
        for (std::size_t i = 1; i < path.points.size(); ++i)
            strokes.lineTo(at(path.points[i]));
        if (path.closed)
            strokes.closeSubpath();
    }
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.drawPath(strokes);
}

} // namespace qm
