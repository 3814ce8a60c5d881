/*
 * Turns polylines into one painter path scaled to the widget and strokes it, over a rounded
 * backdrop if that is switched on. The setters store their value and ask for a repaint; the path
 * is built anew in each paint event from the current size, so a resize needs no extra handling.
 */
#include "App/Sheets/Kit/Views/LetteringSourcePreview.h"

#include <QPainter>
#include <QPainterPath>

#include "App/Sheets/Kit/LetteringSourceGeometry.h"

namespace qm {

LetteringSourcePreview::LetteringSourcePreview(int height, std::vector<Polyline> paths, QWidget* parent)
    : QWidget(parent), paths_(std::move(paths))
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName("Lettering source geometry preview");
}

void LetteringSourcePreview::setPaths(std::vector<Polyline> paths)
{
    paths_ = std::move(paths);
    update();
}

void LetteringSourcePreview::setBackdrop(bool on)
{
    backdrop_ = on;
    update();
}

QPainterPath LetteringSourcePreview::strokes(const std::vector<Polyline>& paths, QSizeF size)
{
    QPainterPath path;
    const auto fit = SourceFit::of(paths, size.width(), size.height());
    if (!fit)
        return path;
    for (const auto& line : paths) {
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            const auto p = fit->map(line.points[i]);
            i == 0 ? path.moveTo(p.x, p.y) : path.lineTo(p.x, p.y);
        }
        // A line without points has made no `moveTo`, so closing here would act on the subpath of
        // the line before it.
        if (line.closed && !line.points.empty())
            path.closeSubpath();
    }
    return path;
}

void LetteringSourcePreview::paintEvent(QPaintEvent*)
{
    const QPainterPath path = strokes(paths_, QSizeF(size()));
    // With a backdrop the rounded rectangle is painted even when there is nothing to stroke.
    if (path.isEmpty() && !backdrop_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (backdrop_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        // The faint label colour (the placeholder colour at 35 %, as the asset cards use it) at
        // 30 % opacity.
        QColor fill = palette().color(QPalette::PlaceholderText);
        // The two opacities multiply: 0.35 × 0.3 = 0.105.
        fill.setAlphaF(0.35f * 0.3f);
        painter.fillPath(shape, fill);
        // Set after the fill, so it only cuts the strokes at the rounded corners.
        painter.setClipPath(shape);
    }
    painter.strokePath(path, QPen(palette().color(QPalette::Highlight), 1.5));
}

} // namespace qm
