/*
 * Turns SVG bytes into a PNG preview and the size of the painted area in millimetres. Loading
 * reads a bounded number of bytes and hands them to the preparation step, which parses them and
 * goes over the shapes twice. The first pass builds a Qt path for each shape and grows a common
 * bounding box; the second paints the kept paths in document order. Two passes are needed because
 * the pixel scale and origin depend on the box of all shapes together.
 */
#include "Render/Pdf/VectorReferenceArtwork.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>
#include <fstream>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Vector/VectorDocument.h"

namespace qm {

namespace {

// Qt measures the miter limit from the join point in pen widths: 2 is the ratio 4 of
// miter length to line width.
constexpr double kQtMiterLimit = 2.0;

// Puts all of a shape's curves into one path as separate subpaths, so that the fill rule acts
// across them: with a square inside another drawn in the same direction, even-odd leaves a hole
// and winding fills it. Coordinates stay in millimetres.
QPainterPath drawingPath(const VectorDocument::Shape& shape)
{
    QPainterPath path;
    path.setFillRule(shape.winding == PolygonGeometry::Winding::evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    for (const auto& bezier : shape.paths) {
        const auto& segments = bezier.segments();
        if (segments.empty())
            continue;
        path.moveTo(segments.front().start().x, segments.front().start().y);
        // Only the first segment's start is used; each later segment continues from the previous
        // end, so the segments must be contiguous.
        for (const auto& s : segments)
            path.cubicTo(s.control1().x, s.control1().y, s.control2().x, s.control2().y, s.end().x, s.end().y);
        // Closing gives a stroke a join at the start point instead of two flat caps.
        if (bezier.closed())
            path.closeSubpath();
    }
    return path;
}

} // namespace

VectorReferenceArtwork VectorReferenceArtwork::load(const std::filesystem::path& file)
{
    checkCancellation();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("Cannot open the file", file,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    Bytes data(2'000'001);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A file shorter than the buffer sets the eof and fail bits, so only bad() marks a real read
    // error; gcount() then gives the true length.
    if (in.bad())
        throw std::filesystem::filesystem_error("Cannot read the file", file, std::make_error_code(std::errc::io_error));
    data.resize(static_cast<std::size_t>(in.gcount()));
    auto result = prepare(data);
    checkCancellation();
    return result;
}

VectorReferenceArtwork VectorReferenceArtwork::prepare(ByteView svg)
{
    const VectorDocument document = VectorDocument::read(svg);
    // The pointers refer to elements of document.shapes, so document must stay alive and unchanged
    // until painting is done.
    std::vector<std::pair<QPainterPath, const VectorDocument::Shape*>> drawn;
    QRectF bounds;
    bool any = false;
    for (const auto& shape : document.shapes) {
        checkCancellation();
        QPainterPath path = drawingPath(shape);
        // The outline serves only for measuring. The unstroked path is what gets kept, as the
        // painter applies the stroke itself later.
        QPainterPath outline = path;
        if (shape.strokeWidthMM) {
            // Width, cap, join and miter limit must match the pen used for painting below, or
            // strokes could be cut off at the image edge or leave a margin.
            QPainterPathStroker stroker;
            stroker.setWidth(*shape.strokeWidthMM);
            stroker.setCapStyle(Qt::FlatCap);
            stroker.setJoinStyle(Qt::MiterJoin);
            stroker.setMiterLimit(kQtMiterLimit);
            outline = stroker.createStroke(path);
        }
        if (!outline.isEmpty()) {
            // Degenerate (zero-height) boxes count too, so min/max by hand.
            const QRectF box = outline.boundingRect();
            if (any) {
                const double x0 = std::min(bounds.left(), box.left()), y0 = std::min(bounds.top(), box.top());
                const double x1 = std::max(bounds.right(), box.right()), y1 = std::max(bounds.bottom(), box.bottom());
                bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
            } else {
                bounds = box;
            }
            any = true;
        }
        drawn.emplace_back(std::move(path), &shape);
    }
    const double w = bounds.width();
    const double h = bounds.height();
    // Written as !(w > 0) so that zero is rejected before the division below. A lone horizontal
    // fill line has no height and fails here, while the same line stroked has its stroke width as
    // height and passes.
    if (!any || !std::isfinite(bounds.left()) || !std::isfinite(bounds.top()) || !std::isfinite(w) || !std::isfinite(h)
        || !(w > 0) || !(h > 0) || w > maxSideMM || h > maxSideMM)
        throw VectorDocument::Failure::invalid("The SVG needs a finite, nonempty painted area under 100 metres per side.");

    // The longer side sets the scale: 64 x 32 mm gives s = 32 and 2048 x 1024 pixels. For 1024 x
    // 0.25 mm, s = 2 and the height of 0.5 pixels rounds up to 1.
    const double s = previewSide / std::max(w, h);
    const int pw = std::max(1, static_cast<int>(std::ceil(w * s)));
    const int ph = std::max(1, static_cast<int>(std::ceil(h * s)));
    QImage image(pw, ph, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        throw RasterArtwork::Error::tooLarge();
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Each axis has its own factor so that the box fills the rounded-up pixel size exactly. Qt
        // applies the later translate to the coordinates first, so the offset is in millimetres
        // and moves the box's top-left corner to pixel 0,0.
        painter.scale(pw / w, ph / h);
        painter.translate(-bounds.left(), -bounds.top());
        for (const auto& [path, shape] : drawn) {
            const QColor colour(shape->color.r, shape->color.g, shape->color.b);
            if (shape->strokeWidthMM) {
                QPen pen(colour);
                pen.setWidthF(*shape->strokeWidthMM);
                pen.setCapStyle(Qt::FlatCap);
                pen.setJoinStyle(Qt::MiterJoin);
                pen.setMiterLimit(kQtMiterLimit);
                painter.strokePath(path, pen);
            } else {
                painter.fillPath(path, colour);
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw RasterArtwork::Error::invalidImage();
    VectorReferenceArtwork result;
    result.preview = Bytes(png.begin(), png.end());
    RasterArtwork::image(result.preview);
    result.source = Bytes(svg.begin(), svg.end());
    result.widthMM = w;
    result.heightMM = h;
    return result;
}

} // namespace qm
