#include "Render/Renderers/CPUStitchRenderer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>

#include "Engine/Document/ArtworkAssets.h"

namespace qm {

namespace {

int pixelSide(double v)
{
    if (!(v >= 1.0))
        return 1;
    const double r = std::round(v);
    return r > 1'000'000'000.0 ? 1'000'000'000 : static_cast<int>(r);
}

QColor toQColor(const Float4& c, bool opaque)
{
    auto clamp = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
    return QColor::fromRgbF(clamp(c.r), clamp(c.g), clamp(c.b), opaque ? 1.0f : clamp(c.a));
}

} // namespace

std::string CPUStitchRenderer::Error::caseText() const
{
    return case_ == Case::contextUnavailable ? "contextUnavailable" : "imageUnavailable";
}

QTransform CPUStitchRenderer::tiltTransform(const TiltProjection& tilt, double width, double height)
{
    if (tilt.isFlat())
        return {};
    const double w = static_cast<float>(width);
    const double h = static_cast<float>(height);
    const double theta = static_cast<double>(tilt.degrees * 3.1415925f / 180.0f);
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const QTransform toNormalised(2.0 / w, 0, 0, 0, -2.0 / h, 0, -1, 1, 1);
    const QTransform project(1, 0, 0, 0, c, s / tilt.focal, 0, 0, 1);
    const QTransform toPixels(w / 2, 0, 0, 0, -h / 2, 0, w / 2, h / 2, 1);
    return toNormalised * project * toPixels;
}

QImage CPUStitchRenderer::render(const StitchScene& scene, QSizeF size, const RenderOptions& options,
                                 std::optional<Viewport> viewport, const std::vector<RasterRenderLayer>& artwork) const
{
    const int w = pixelSide(size.width());
    const int h = pixelSide(size.height());
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw Error(Error::Case::contextUnavailable);

    const Float4 bg = options.background.fillColor();
    if (bg.a > 0)
        image.fill(toQColor(bg, false));
    else
        image.fill(Qt::transparent);

    const Viewport vp = viewport ? *viewport : Viewport::fitting(scene, w, h, options.padding);
    const TiltProjection& tilt = options.tilt;
    const double sizeW = size.width();
    const double sizeH = size.height();
    auto map = [&](Float2 mm) {
        const Float2 q = vp.toPixels(mm);
        const Float2 t = tilt.projectPixels(q, sizeW, sizeH);
        return QPointF(t.x, t.y);
    };

    QPainter painter;
    if (!painter.begin(&image))
        throw Error(Error::Case::contextUnavailable);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    bool anyArtwork = false;
    for (const auto& layer : artwork) {
        if (!layer.layer.visible || !(layer.layer.opacity > 0))
            continue;
        RasterArtwork::validate(layer.layer);
        if (layer.image.isNull() || layer.image.width() <= 0 || layer.image.height() <= 0) {
            painter.end();
            throw Error(Error::Case::imageUnavailable);
        }
        anyArtwork = true;
        const auto& l = layer.layer;
        // Image pixels -> unit square -> design millimetres -> view pixels -> tilt.
        const QTransform unit = QTransform::fromScale(1.0 / layer.image.width(), 1.0 / layer.image.height());
        const QTransform placement(l.a, l.b, 0, l.c, l.d, 0, l.tx, l.ty, 1);
        const QTransform view(vp.scale, 0, 0, 0, vp.scale, 0, vp.offset.x, vp.offset.y, 1);
        painter.save();
        painter.setTransform(unit * placement * view * tiltTransform(tilt, sizeW, sizeH));
        painter.setOpacity(std::min(1.0, l.opacity));
        painter.drawImage(QPointF(0, 0), layer.image);
        painter.restore();
    }
    (void)anyArtwork;

    const double lineWidth = std::max(1.0, static_cast<double>(vp.scale * options.threadWidthMM));

    if (options.showJumps && !scene.jumps().empty()) {
        QPen pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f));
        pen.setWidthF(lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        // Qt measures dashes in pen widths: 3 pixels on, 3 off.
        pen.setDashPattern({3.0 / lineWidth, 3.0 / lineWidth});
        pen.setDashOffset(0);
        painter.setPen(pen);
        QPainterPath path;
        for (const auto& jump : scene.jumps()) {
            path.moveTo(map(jump.from));
            path.lineTo(map(jump.to));
        }
        painter.drawPath(path);
    }

    const auto& segments = scene.segments();
    std::size_t n = segments.size();
    if (options.visibleSegments) {
        const std::int64_t v = *options.visibleSegments;
        n = v <= 0 ? 0 : std::min<std::size_t>(n, static_cast<std::size_t>(v));
    }
    QPen pen;
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    std::vector<QLineF> run;
    auto flush = [&]() {
        if (!run.empty()) {
            painter.drawLines(run.data(), static_cast<int>(run.size()));
            run.clear();
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto& seg = segments[i];
        if (i == 0 || !(seg.color == segments[i - 1].color)) {
            flush();
            pen.setColor(toQColor(seg.color, true));
            painter.setPen(pen);
        }
        run.emplace_back(map(seg.a), map(seg.b));
        if (run.size() >= (1u << 20))
            flush();
    }
    flush();
    painter.end();
    return image;
}

} // namespace qm
