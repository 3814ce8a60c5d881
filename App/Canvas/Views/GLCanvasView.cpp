/*
 * Renders the stitch scene to an image with a GPU renderer and paints that image on an OpenGL
 * widget. `create` needs a working renderer before it builds the view. Each `paintGL` prepares the
 * canvas for the frame, uploads the scene and artwork only where they differ from the last upload,
 * renders, and then draws the result. The model's `needsDisplay` signal and a change of `setDark`
 * ask for a new frame.
 */
#include "App/Canvas/Views/GLCanvasView.h"

#include <chrono>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSurfaceFormat>

#include "App/Canvas/DesignCanvasModel.h"
#include "Render/Renderers/GPUStitchRenderer.h"

namespace qm {

// The probe runs once, on the first call, and later calls return the same result. That call
// belongs on the GUI thread, where Qt wants offscreen surfaces created. A failure at any stage
// returns the driver info as it was constructed.
const GLDriverInfo& probeGLDriver()
{
    static const GLDriverInfo info = [] {
        GLDriverInfo driver;
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        QOpenGLContext context;
        context.setFormat(format);
        if (!context.create() || !context.isValid())
            return driver;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return driver;
        auto* gl = context.functions();
        auto text = [gl](GLenum name) {
            // `glGetString` may return null, from which a `std::string` must not be built.
            const auto* value = reinterpret_cast<const char*>(gl->glGetString(name));
            return std::string(value ? value : "");
        };
        driver.contextAvailable = true;
        driver.renderer = text(GL_RENDERER);
        driver.vendor = text(GL_VENDOR);
        context.doneCurrent();
        return driver;
    }();
    return info;
}

// Returns null when no renderer can be made, so callers must check the result before using it.
GLCanvasView* GLCanvasView::create(DesignCanvasModel* model, QWidget* parent)
{
    auto renderer = GPUStitchRenderer::tryCreate();
    if (!renderer)
        return nullptr;
    return new GLCanvasView(model, std::move(renderer), parent);
}

GLCanvasView::GLCanvasView(DesignCanvasModel* model, std::unique_ptr<GPUStitchRenderer> renderer, QWidget* parent)
    : QOpenGLWidget(parent), model_(model), renderer_(std::move(renderer))
{
    setObjectName("glCanvasView");
    setAccessibleName("Stitch canvas");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    // Multisampling costs a software rasteriser dearly and buys little over the renderer's
    // own antialiased image.
    format.setSamples(isSoftwareRenderer(probeGLDriver()) ? 0 : GPUStitchRenderer::sampleCount);
    // The format has to be set before the widget is first shown, as Qt creates its context then.
    setFormat(format);
    setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    connect(model_, &DesignCanvasModel::needsDisplay, this, qOverload<>(&QWidget::update));
}

GLCanvasView::~GLCanvasView() = default;

void GLCanvasView::setDark(bool dark)
{
    if (dark_ == dark)
        return;
    dark_ = dark;
    update();
}

// Empty because the renderer has its own context and `paintGL` draws through `QPainter`.
void GLCanvasView::initializeGL() {}

void GLCanvasView::uploadArtwork()
{
    const auto layers = model_->artwork();
    std::vector<ArtworkLayer> records;
    for (const auto& layer : layers)
        records.push_back(layer.layer);
    // The records are those of the last upload that succeeded; they are stored after `setArtwork`
    // returns, so a throw leaves them unchanged.
    if (uploadedArtwork_ == records)
        return;
    try {
        renderer_->setArtwork(layers);
        uploadedArtwork_ = std::move(records);
    } catch (const std::exception& error) {
        // The stitches are still drawn; the next frame tries again.
        qWarning("Artwork rendering failed: %s", error.what());
    }
}

void GLCanvasView::paintGL()
{
    const auto started = std::chrono::steady_clock::now();
    auto& canvas = model_->canvas();
    const double s = devicePixelRatioF();
    const Float2 sizePx = canvas.prepareFrame(s, width(), height());
    const QSizeF size(sizePx.x, sizePx.y);
    const auto scene = model_->scene();
    QImage image;
    try {
        // Scenes are compared by address, so a change shows only when the model hands out another
        // scene object.
        if (uploaded_ != scene.get()) {
            renderer_->upload(*scene);
            uploaded_ = scene.get();
        }
        uploadArtwork();
        // The renderer draws offscreen in its own context; the widget's context is made
        // current again before painting the frame.
        image = renderer_->renderUploaded(size, canvas.viewport(), model_->renderOptions(dark_));
        // With a ratio of 2, an image 1600 pixels wide covers 800 widget units.
        image.setDevicePixelRatio(s);
    } catch (const std::exception&) {
        // A failed render carries on with a null image, so the widget's context is still restored
        // and the frame still logged.
        image = QImage();
    }
    makeCurrent();
    QPainter painter(this);
    if (!image.isNull())
        painter.drawImage(QPoint(0, 0), image);
    // The time covers uploads and rendering as well as the drawing of the image.
    CanvasFrameLog::shared().record("gl-render", std::chrono::steady_clock::now() - started,
                                    std::to_string(scene ? scene->segments().size() : 0));
}

} // namespace qm

#include "moc_GLCanvasView.cpp"
