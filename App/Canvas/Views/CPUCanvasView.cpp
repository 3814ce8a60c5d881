#include "App/Canvas/Views/CPUCanvasView.h"

#include <chrono>
#include <cmath>

#include <QPainter>

#include "App/Canvas/CanvasSurfaceChoice.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {

namespace {

constexpr char kFrameJob[] = "frame";

QColor fill(const RenderBackground& background)
{
    const Float4 c = background.fillColor();
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}

} // namespace

CPUCanvasView::CPUCanvasView(DesignCanvasModel* model, QWidget* parent)
    : QWidget(parent), model_(model), jobs_(this)
{
    setObjectName("cpuCanvasView");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Stitch canvas");
    connect(model_, &DesignCanvasModel::needsDisplay, this, qOverload<>(&QWidget::update));
}

CPUCanvasView::~CPUCanvasView()
{
    jobs_.cancelAll();
}

void CPUCanvasView::setDark(bool dark)
{
    if (dark_ == dark)
        return;
    dark_ = dark;
    update();
}

bool CPUCanvasView::isRendering() const
{
    return jobs_.isBusy(kFrameJob);
}

CPUCanvasView::FrameKey CPUCanvasView::currentKey(const RenderOptions& options, QSize size) const
{
    const auto& canvas = model_->canvas();
    return FrameKey{model_->scene().get(), canvas.camera(), canvas.storedTilt(), size, options.visibleSegments,
                    options.background, options.showJumps};
}

bool CPUCanvasView::canReuse(const FrameKey& frame, const FrameKey& now) const
{
    return frame.scene == now.scene && frame.tilt == now.tilt && frame.size == now.size &&
           frame.camera.pixelsPerMMAt100 == now.camera.pixelsPerMMAt100;
}

void CPUCanvasView::paintEvent(QPaintEvent*)
{
    const auto started = std::chrono::steady_clock::now();
    auto& canvas = model_->canvas();
    const double s = devicePixelRatioF();
    if (canvas.backingScale() != s)
        canvas.setBackingScale(s);
    const QSize size(std::max(1, int(std::lround(width() * s))), std::max(1, int(std::lround(height() * s))));
    canvas.setViewport({float(size.width()), float(size.height())});
    canvas.fitIfNeeded();

    const RenderOptions options = model_->renderOptions(dark_);
    const FrameKey key = currentKey(options, size);
    const auto scene = model_->scene();
    QPainter painter(this);
    const char* kind = "cpu-cached";

    if (!(frameKey_ && *frameKey_ == key)) {
        const bool large = scene && scene->segments().size() > backgroundRenderThreshold;
        if (!large || synchronous_) {
            try {
                frame_ = CPUStitchRenderer().render(*scene, QSizeF(size), options, canvas.viewport());
                frame_.setDevicePixelRatio(s);
                frameKey_ = key;
                kind = "cpu-render";
            } catch (const std::exception&) {
                frame_ = QImage();
                frameKey_.reset();
            }
        } else if (!(requestedKey_ && *requestedKey_ == key)) {
            requestedKey_ = key;
            const Viewport viewport = canvas.viewport();
            jobs_.start(
                kFrameJob,
                [scene, size, options, viewport] {
                    const auto t0 = std::chrono::steady_clock::now();
                    QImage image = CPUStitchRenderer().render(*scene, QSizeF(size), options, viewport);
                    CanvasFrameLog::shared().record("cpu-background-render",
                                                    std::chrono::steady_clock::now() - t0);
                    return image;
                },
                [this, key, s](QImage image) {
                    frame_ = std::move(image);
                    frame_.setDevicePixelRatio(s);
                    frameKey_ = key;
                    update();
                });
        }
    }

    if (frameKey_ && *frameKey_ == key) {
        painter.drawImage(QPoint(0, 0), frame_);
    } else if (frameKey_ && canReuse(*frameKey_, key) && !frame_.isNull()) {
        // The last full frame, moved by the camera change, until the new one is ready.
        kind = "cpu-preview";
        painter.fillRect(rect(), fill(options.background));
        const QTransform map = frameToFrameTransform(frameKey_->camera, key.camera, canvas.tilt(), size.width(),
                                                     size.height());
        painter.scale(1 / s, 1 / s);
        painter.setTransform(map, true);
        QImage pixels = frame_;
        pixels.setDevicePixelRatio(1);
        painter.drawImage(QPoint(0, 0), pixels);
    } else {
        kind = "cpu-blank";
        painter.fillRect(rect(), fill(options.background));
    }
    CanvasFrameLog::shared().record(kind, std::chrono::steady_clock::now() - started,
                                    std::to_string(scene ? scene->segments().size() : 0));
}

} // namespace qm
