#pragma once

#include <QImage>
#include <QPointF>

namespace qm {

// Draws opaque round-capped lines straight into a premultiplied ARGB32 image with
// antialiased edges. QPainter strokes each wide line through its general path stroker, which
// is far too slow for designs of a million stitches; a thread segment is a capsule, and its
// coverage is a distance test per pixel, visiting only the rows and spans the capsule touches.
class CapsuleRasterizer {
public:
    // The image must be Format_ARGB32_Premultiplied and outlive the rasterizer.
    explicit CapsuleRasterizer(QImage& image);

    // Colour as 0xRRGGBB, drawn opaque.
    void setColor(unsigned rgb) { rgb_ = rgb & 0xFFFFFFu; }
    // A line from a to b (pixels, origin top left) of the given total width.
    void drawLine(QPointF a, QPointF b, double width);

private:
    void blend(unsigned* pixel, int coverage) const;

    unsigned* bits_;
    int width_;
    int height_;
    qsizetype stride_;
    unsigned rgb_ = 0;
};

} // namespace qm
