#pragma once

#include <QImage>
#include <QPointF>

namespace qm {

// Draws opaque round-capped lines straight into a premultiplied ARGB32 image with
// antialiased edges. QPainter strokes each wide line through its general path stroker, which
// is far too slow for designs of a million stitches; a thread segment is a capsule. On each
// row it touches, a wide interior, found analytically, is filled without per-pixel work, and
// the other pixels the capsule may reach get a distance test, four at a time.
class CapsuleRasterizer {
public:
    // The image must be Format_ARGB32_Premultiplied and outlive the rasterizer.
    explicit CapsuleRasterizer(QImage& image);

    // Limits drawing to the rows top…bottom − 1 (clamped to the image), so that bands of
    // one image can be drawn by separate rasterizers at the same time. Each pixel gets the
    // same value as when drawn without the limit.
    void setRows(int top, int bottom);
    // Colour as 0xRRGGBB, drawn opaque.
    void setColor(unsigned rgb) { rgb_ = rgb & 0xFFFFFFu; }
    // A line from a to b (pixels, origin top left) of the given total width.
    void drawLine(QPointF a, QPointF b, double width);

private:
    unsigned* bits_;
    int width_;
    int height_;
    int rowTop_;
    int rowBottom_;
    qsizetype stride_;
    unsigned rgb_ = 0;
};

} // namespace qm
