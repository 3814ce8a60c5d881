#include "App/Canvas/Views/CPUCanvasView.h"

#include <chrono>
#include <cmath>

#include <QPainter>

#include <QPointer>
#include <QThreadPool>

#include "App/Canvas/CanvasLevelOfDetail.h"
#include "App/Canvas/CanvasSurfaceChoice.h"
#include "App/Kit/MainThread.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {

namespace {

QColor fill(const RenderBackground& background)
{
    const Float4 c = background.fillColor();
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

} // namespace

CPUCanvasView::CPUCanvasView(DesignCanvasModel* model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName("cpuCanvasView");
    // Qt does not clear the widget before an opaque paint, so the branches of paintEvent() have to
    // cover the whole area themselves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Stitch canvas");
    connect(model_, &DesignCanvasModel::needsDisplay, this, qOverload<>(&QWidget::update));
}

CPUCanvasView::~CPUCanvasView() = default;

void CPUCanvasView::setDark(bool dark)
{
    if (dark_ == dark)
        return;
    dark_ = dark;
    update();
}

bool CPUCanvasView::isRendering() const
{
    return rendering_;
}

void CPUCanvasView::requestFrame(const FrameKey& key, const RenderOptions& options, const Viewport& viewport,
                                 std::vector<RasterRenderLayer> artwork)
{
    // Repaints while a render runs ask for the same key again and stop here. So does a key whose
    // render failed, which would otherwise start anew on each paint.
    if (requestedKey_ && *requestedKey_ == key)
        return;
    requestedKey_ = key;
    if (rendering_) {
        // Overwrites an earlier waiting request, so of several camera changes during one render
        // only the last is drawn next.
        pending_ = Request{key, options, viewport, std::move(artwork)};
        return;
    }
    rendering_ = true;
    const QSize size = key.size;
    const double s = devicePixelRatioF();
    auto scene = model_->scene();
    // Both guards are made here, on the main thread; the worker only hands them on.
    QPointer<QObject> context(this);
    QPointer<CPUCanvasView> self(this);
    QThreadPool::globalInstance()->start([context, self, scene, size, options, viewport, key, s,
                                          artwork = std::move(artwork)] {
        const auto t0 = std::chrono::steady_clock::now();
        QImage image;
        // A failed render leaves the image null, which frameFinished() takes as "keep the old
        // frame".
        try {
            image = CPUStitchRenderer().render(*scene, QSizeF(size), options, viewport, artwork);
        } catch (const std::exception&) {
        }
        const auto elapsed = std::chrono::steady_clock::now() - t0;
        image.setDevicePixelRatio(s);
        postToMain(context, [self, image = std::move(image), key, elapsed]() mutable {
            if (self)
                self->frameFinished(std::move(image), key, elapsed);
        });
    });
}

void CPUCanvasView::frameFinished(QImage image, const FrameKey& key, std::chrono::nanoseconds renderTime)
{
    // The frame log is written on the main thread only.
    CanvasFrameLog::shared().record("cpu-background-render", renderTime);
    // Cleared before the pending request is started below, or requestFrame() would merely queue it
    // again.
    rendering_ = false;
    const auto& scene = model_->scene();
    // The scene may have been replaced during the render; a frame of the old one is dropped.
    if (!image.isNull() && scene && key.scene == scene->id()) {
        frame_ = std::move(image);
        frameKey_ = key;
        // From now on the full frame, moved, stands in while the camera changes.
        coarseFrame_ = QImage();
        coarseKey_.reset();
    }
    if (pending_) {
        Request next = std::move(*pending_);
        pending_.reset();
        // The pending key is also the one last requested, so without this reset requestFrame()
        // would return at its first test.
        requestedKey_.reset();
        // If the camera went from A to B and back to A during the render of A, the pending request
        // is A again and already done.
        if (!(frameKey_ && *frameKey_ == next.key))
            requestFrame(next.key, next.options, next.viewport, std::move(next.artwork));
    }
    update();
}

CPUCanvasView::FrameKey CPUCanvasView::currentKey(const RenderOptions& options, QSize size,
                                                  const std::vector<RasterRenderLayer>& artwork) const
{
    const auto& canvas = model_->canvas();
    const auto& scene = model_->scene();
    FrameKey key{scene ? std::optional<Uuid>(scene->id()) : std::nullopt, canvas.camera(), canvas.storedTilt(), size, options.visibleSegments,
                 options.background, options.showJumps, {}};
    for (const auto& layer : artwork)
        key.artwork.push_back(layer.layer);
    return key;
}

bool CPUCanvasView::canReuse(const FrameKey& frame, const FrameKey& now) const
{
    // Visible segments, background, jumps and artwork are not compared, so a preview may show
    // their earlier state until the new frame arrives. Of the camera just the base scale must
    // match; the transform makes up for the rest.
    return frame.scene == now.scene && frame.tilt == now.tilt && frame.size == now.size &&
           frame.camera.pixelsPerMMAt100 == now.camera.pixelsPerMMAt100;
}

void CPUCanvasView::paintEvent(QPaintEvent*)
{
    const auto started = std::chrono::steady_clock::now();
    auto& canvas = model_->canvas();
    const double s = devicePixelRatioF();
    const Float2 sizePx = canvas.prepareFrame(s, width(), height());
    const QSize size(int(sizePx.x), int(sizePx.y));

    const RenderOptions options = model_->renderOptions(dark_);
    auto artwork = model_->artwork();
    // Built before the artwork is moved into a request further down.
    const FrameKey key = currentKey(options, size, artwork);
    const auto scene = model_->scene();
    QPainter painter(this);
    const char* kind = "cpu-cached";

    if (!(frameKey_ && *frameKey_ == key)) {
        // A scene of 150,000 segments still renders inside the paint, one of 150,001 in the
        // background.
        const bool large = scene && scene->segments().size() > backgroundRenderThreshold;
        if (!large || synchronous_) {
            try {
                frame_ = CPUStitchRenderer().render(*scene, QSizeF(size), options, canvas.viewport(), artwork);
                frame_.setDevicePixelRatio(s);
                frameKey_ = key;
                kind = "cpu-render";
            } catch (const std::exception&) {
                // With the key gone too, the paint falls through to the coarse frame.
                frame_ = QImage();
                frameKey_.reset();
            }
        } else {
            requestFrame(key, options, canvas.viewport(), std::move(artwork));
        }
    }

    // Asked a second time because the render above may just have produced the wanted frame.
    if (frameKey_ && *frameKey_ == key) {
        painter.drawImage(QPoint(0, 0), frame_);
    } else if (frameKey_ && canReuse(*frameKey_, key) && !frame_.isNull()) {
        // The last full frame, moved by the camera change, until the new one is ready.
        kind = "cpu-preview";
        // The moved frame can leave parts of the widget uncovered.
        painter.fillRect(rect(), fill(options.background));
        const QTransform map = frameToFrameTransform(frameKey_->camera, key.camera, canvas.tilt(), size.width(),
                                                     size.height());
        painter.scale(1 / s, 1 / s);
        // Combined with the scale above, the map acts first, in device pixels, and the scale then
        // turns pixels into points. At ratio 2 a pixel at 300 moved by 20 lands at 320, which is
        // point 160.
        painter.setTransform(map, true);
        QImage pixels = frame_;
        // Ratio 1 makes one image pixel one unit of the map; the ratio is already in the painter's
        // scale.
        pixels.setDevicePixelRatio(1);
        painter.drawImage(QPoint(0, 0), pixels);
    } else {
        // No frame fits: a coarse frame of the decimated scene until the full one is ready.
        kind = "cpu-coarse";
        // Decimated once per scene id, so a new size or tilt reuses the reduced scene.
        if (!coarse_ || coarseSource_ != scene->id()) {
            coarse_ = decimatedScene(*scene, coarseSegments);
            coarseSource_ = scene->id();
        }
        // Every paint until the full frame is ready shows it (the canvas repaints as the new
        // scene's jobs report), so it is rendered again only when what it shows changed.
        if (!(coarseKey_ && *coarseKey_ == key)) {
            try {
                // Drawn without artwork, whose layers may have been moved into the background
                // request by now.
                coarseFrame_ = CPUStitchRenderer().render(*coarse_, QSizeF(size), options, canvas.viewport());
                coarseFrame_.setDevicePixelRatio(s);
                coarseKey_ = key;
            } catch (const std::exception&) {
                coarseFrame_ = QImage();
                coarseKey_.reset();
            }
        }
        if (coarseKey_)
            painter.drawImage(QPoint(0, 0), coarseFrame_);
        else
            painter.fillRect(rect(), fill(options.background));
    }
    CanvasFrameLog::shared().record(kind, std::chrono::steady_clock::now() - started,
                                    std::to_string(scene ? scene->segments().size() : 0));
}

} // namespace qm

#include "moc_CPUCanvasView.cpp"
