/*
 * Paints polygon regions scaled to the widget. The paint event gathers pointers to the outlines
 * and holes, measures them together, and puts them into a single path that is filled and then
 * outlined. The pointers refer into `regions_` and are used only within that one event.
 */
#include "App/Sheets/Kit/Views/RegionPreview.h"

#include <algorithm>
#include <limits>

#include <QPainter>
#include <QPainterPath>

namespace qm {

RegionPreview::RegionPreview(double minimumSpanMM, int height, QWidget* parent)
    : QWidget(parent), minimumSpanMM_(minimumSpanMM)
{
    setFixedHeight(height);
}

void RegionPreview::setRegions(std::vector<PolygonGeometry::Region> regions)
{
    regions_ = std::move(regions);
    update();
}

void RegionPreview::paintEvent(QPaintEvent*)
{
    std::vector<const Polyline*> rings;
    for (const auto& region : regions_) {
        rings.push_back(&region.outline);
        for (const auto& hole : region.holes)
            rings.push_back(&hole);
    }
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    bool any = false;
    for (const auto* ring : rings)
        for (const auto& p : ring->points) {
            any = true;
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    // Without points the bounds are still infinite and the spans fall back to the minimum, so
    // `any` has to be tested too. The span tests keep a flat drawing with a minimum of 0 from
    // dividing by zero below.
    const double spanX = std::max(maxX - minX, minimumSpanMM_), spanY = std::max(maxY - minY, minimumSpanMM_);
    if (!any || !(spanX > 0) || !(spanY > 0))
        return;
    // 50 × 20 mm in a 216 × 116 widget gives 200 / 50 = 4 and 100 / 20 = 5; the smaller, 4, fits
    // both ways.
    const double scale = std::min((width() - 16) / spanX, (height() - 16) / spanY);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const auto* ring : rings) {
        QPolygonF polygon;
        for (const auto& p : ring->points)
            polygon << QPointF(8 + (p.x - minX) * scale, 8 + (p.y - minY) * scale);
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor fill = accent;
    fill.setAlphaF(0.2);
    painter.fillPath(path, fill);
    painter.setPen(QPen(accent, 1));
    painter.drawPath(path);
}

} // namespace qm
