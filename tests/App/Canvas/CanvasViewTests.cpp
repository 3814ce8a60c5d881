/*
 * Checks that the CPU and OpenGL canvas views show the same picture of a design, and that pointer
 * and key input on the overlay ends up in the right part of the model. Picture comparisons turn
 * both frames into masks of thread pixels and look for each set pixel near the same place in the
 * other frame, so small differences in edge smoothing don't count. The input tests ask the camera
 * where a design point lies on screen, send Qt events there, and read the result from the editor
 * or model. Tests that need OpenGL skip, or leave out that half, when no GL surface is available.
 * The screenshot test walks one widget through many states, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "App/Canvas/CanvasSurfaceChoice.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Canvas/Views/GLCanvasView.h"
#include "App/Kit/FocusScope.h"
#include "App/Kit/SettingsStore.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// An explicit "gpu" is honoured even on a software driver such as llvmpipe, while "auto" with the
// same driver gives the CPU view. A driver whose first field is false gives the CPU view whatever
// the choice, because there is no surface to draw on.
TEST(CanvasSurfaceChoice, SoftwareDriversPickTheCPUView)
{
    struct Row {
        const char* choice;
        GLDriverInfo driver;
        CanvasSurfaceKind expected;
    };
    // The empty choice is paired with a software driver, so the row expects the same result as
    // "auto" would give there.
    const Row rows[] = {
        {"auto", {true, "llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa"}, CanvasSurfaceKind::cpu},
        {"auto", {true, "AMD Radeon RX 6600 (radeonsi)", "AMD"}, CanvasSurfaceKind::gpu},
        {"auto", {false, "", ""}, CanvasSurfaceKind::cpu},
        {"gpu", {true, "llvmpipe", "Mesa"}, CanvasSurfaceKind::gpu},
        {"gpu", {false, "", ""}, CanvasSurfaceKind::cpu},
        {"cpu", {true, "NVIDIA GeForce", "NVIDIA"}, CanvasSurfaceKind::cpu},
        {"", {true, "softpipe", "Mesa"}, CanvasSurfaceKind::cpu},
    };
    // Several rows share a choice, so the failure text adds the renderer name to tell them apart.
    for (const auto& row : rows)
        EXPECT_EQ(chooseCanvasSurface(row.choice, row.driver), row.expected) << row.choice << " " << row.driver.renderer;
}

// Projects one design point with the camera before and after a move. The transform between the two
// cameras must carry the old pixel onto the new one, flat and tilted, which is what lets an
// already drawn frame be placed under a changed camera.
TEST(CanvasSurfaceChoice, FrameTransformMapsTheSameDesignPoint)
{
    for (float tilt : {0.0f, 45.0f}) {
        CanvasViewModel canvas;
        canvas.setViewport({800, 600});
        canvas.setTilt(tilt);
        // The old camera has to be kept before the zoom and pan below, since both change the view
        // model's camera in place.
        const auto before = canvas.camera();
        const Float2 mm{12, -7};
        // viewPoint answers in logical points and the transform works in frame pixels, hence the
        // factor 2. No backing scale is set here, so the test leans on the one a new view model
        // starts with.
        const Float2 oldPx = *canvas.viewPoint(mm) * 2;
        // An off-centre zoom followed by a pan makes the transform carry both a scale and a shift;
        // a mistake in either would move the mapped point.
        canvas.zoom(1.7, {500, 350});
        canvas.pan({-40, 25});
        const Float2 newPx = *canvas.viewPoint(mm) * 2;
        const QPointF mapped = frameToFrameTransform(before, canvas.camera(), canvas.tilt(), 800, 600)
                                   .map(QPointF(oldPx.x, oldPx.y));
        // The tolerance is a twentieth of a pixel, enough for float rounding but too tight for a
        // visible jump.
        EXPECT_NEAR(mapped.x(), newPx.x, 0.05) << tilt;
        EXPECT_NEAR(mapped.y(), newPx.y, 0.05) << tilt;
    }
}

// Pixels that differ clearly from the background colour.
std::vector<bool> threadMask(const QImage& source, QColor background)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // One flag per pixel in row order: pixel (x, y) is at y * width + x. unmatched uses the same
    // formula, so both masks must come from images of the width it is given.
    std::vector<bool> mask(std::size_t(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences, from 0 to 765. On a grey
            // background of 204, a pixel of 184 in each channel gives 60 and stays background,
            // while 183 gives 63 and counts as thread.
            const int d = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            mask[std::size_t(y * image.width() + x)] = d > 60;
        }
    return mask;
}

// The share of pixels set in one mask with no set pixel within `radius` in the other.
double unmatched(const std::vector<bool>& a, const std::vector<bool>& b, int w, int h, int radius)
{
    // Only the set pixels of `a` are looked up, so thread that `b` has in excess goes unnoticed.
    // Callers run the check a second time with the masks swapped to catch it.
    int set = 0, missing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!a[std::size_t(y * w + x)])
                continue;
            ++set;
            bool found = false;
            // Searches a square of side 2 * radius + 1, so radius 2 covers 5 by 5 pixels. Both
            // loops stop at the first hit through `found`.
            for (int dy = -radius; dy <= radius && !found; ++dy)
                for (int dx = -radius; dx <= radius && !found; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    // The range tests come first so that the mask is not indexed outside the image
                    // for pixels near an edge.
                    found = xx >= 0 && yy >= 0 && xx < w && yy < h && b[std::size_t(yy * w + xx)];
                }
            missing += found ? 0 : 1;
        }
    // With 200 set pixels and 3 of them missing the share is 0.015, which passes a limit of 0.02.
    // An empty mask gives 0, a perfect match, so callers must make sure by other means that
    // something was drawn.
    return set ? double(missing) / set : 0;
}

// Renders one scene straight through both renderers with the same options and viewport, without
// any widget, so a difference can only come from the renderers themselves.
TEST(CanvasViews, GPUAndCPUFramesAgree)
{
    // tryCreate gives nothing when no context can be made, for instance on a machine without a
    // display. The test then skips with the stored reason instead of failing.
    auto gpu = GPUStitchRenderer::tryCreate();
    if (!gpu)
        GTEST_SKIP() << "no OpenGL context: " << GPUStitchRenderer::lastInitFailure().value_or("");
    const auto file = test::sampleFile("showcase.dst");
    auto editor = std::make_unique<DesignEditorModel>(DesignEditorModel::loadDocument(file), file, std::nullopt,
                                                      test::environment());
    const auto scene = editor->scene();
    // Without stitches both masks would be empty, unmatched would return 0 and the comparison
    // would pass without proving anything.
    ASSERT_FALSE(scene->segments().empty());
    for (double scale : {1.0, 2.0}) {
        for (float tilt : {0.0f, 45.0f}) {
            CanvasViewModel canvas;
            canvas.setBackingScale(scale);
            // The viewport is given in device pixels, so it grows with the backing scale: 320 by
            // 240 at scale 1 and 640 by 480 at scale 2. The logical size stays the same.
            canvas.setViewport({float(320 * scale), float(240 * scale)});
            // The fit needs both the viewport and the scene bounds, so it comes after them. The
            // tilt is set once the fit is done.
            canvas.updateScene(scene->bounds(), true);
            canvas.fitIfNeeded();
            canvas.setTilt(tilt);
            RenderOptions options;
            // The same grey is the reference for the masks below. If one is changed without the
            // other, the background itself would be counted as thread.
            options.background = RenderBackground::color({0.8f, 0.8f, 0.8f, 1});
            options.tilt = canvas.tilt();
            const QSizeF size(canvas.viewSizePx().x, canvas.viewSizePx().y);
            const QImage cpu = CPUStitchRenderer().render(*scene, size, options, canvas.viewport());
            const QImage gl = gpu->renderImage(*scene, size, options, canvas.viewport());
            // The masks are compared by index with the CPU image's width and height, so frames of
            // different sizes must stop the test here.
            ASSERT_EQ(cpu.size(), gl.size());
            const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
            const auto a = threadMask(cpu, grey);
            const auto b = threadMask(gl, grey);
            // The first line finds thread that the GL frame lacks, the second thread that the CPU
            // frame lacks. Up to 2 % may lie more than two pixels off in either direction.
            EXPECT_LT(unmatched(a, b, cpu.width(), cpu.height(), 2), 0.02) << scale << " " << tilt;
            EXPECT_LT(unmatched(b, a, cpu.width(), cpu.height(), 2), 0.02) << scale << " " << tilt;
        }
    }
}

// Mean and spread of the grey levels of an image.
std::pair<double, double> greyStatistics(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    double sum = 0, squares = 0;
    // Multiplied as double so that a large image can't overflow int. An image without pixels would
    // make this 0 and the mean undefined; the callers render 320 by 240 pixels.
    const double n = double(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double g = qGray(image.pixel(x, y));
            sum += g;
            squares += g * g;
        }
    // The spread is the standard deviation, from the mean of the squares less the square of the
    // mean. Half the pixels at 100 and half at 110 give mean 105, 11050 - 11025 = 25, and a spread
    // of 5.
    const double mean = sum / n;
    // For an almost even image rounding can push the difference slightly below zero, and the
    // square root would then be NaN; the lower limit of 0 prevents that.
    return {mean, std::sqrt(std::max(0.0, squares / n - mean * mean))};
}

// The CPU view draws the same woven fabric as the GL view: the same tint and a texture of a
// like strength, for every fabric, flat and tilted.
TEST(CanvasViews, CPUFabricMatchesTheGLFabric)
{
    auto gpu = GPUStitchRenderer::tryCreate();
    if (!gpu)
        GTEST_SKIP() << "no OpenGL context: " << GPUStitchRenderer::lastInitFailure().value_or("");
    // An empty sequence leaves the fabric as the sole thing drawn, so the statistics describe the
    // weave and its tint and no thread disturbs them.
    const StitchScene scene(StitchSequence{});
    for (auto fabric : render::allFabricPresets) {
        for (float tilt : {0.0f, 30.0f}) {
            CanvasViewModel canvas;
            canvas.setViewport({320, 240});
            canvas.updateScene(Bounds::empty, true);
            // There are no bounds to fit to, so the zoom is set outright, giving both renderers
            // the same weave size.
            canvas.setZoom(400);
            canvas.setTilt(tilt);
            RenderOptions options;
            options.background = RenderBackground::fabricTinted(fabric, {0.93f, 0.90f, 0.84f, 1.0f});
            options.tilt = canvas.tilt();
            const QSizeF size(canvas.viewSizePx().x, canvas.viewSizePx().y);
            const auto [cpuMean, cpuSpread] =
                greyStatistics(CPUStitchRenderer().render(scene, size, options, canvas.viewport()));
            const auto [glMean, glSpread] = greyStatistics(gpu->renderImage(scene, size, options, canvas.viewport()));
            const std::string context = std::to_string(render::fabricKind(fabric)) + " " + std::to_string(tilt);
            // The mean checks the tint, within 4 grey levels of 255. Pixels aren't compared one by
            // one, so the two weaves may differ in detail.
            EXPECT_NEAR(cpuMean, glMean, 4.0) << context;
            // The CPU spread must lie between half and twice the GL spread, with one level added
            // at the top. A GL spread of 6 allows values above 3 and below 13. The added level
            // leaves room for fabrics whose texture is nearly flat.
            EXPECT_GT(cpuSpread, 0.5 * glSpread) << context;
            EXPECT_LT(cpuSpread, 2.0 * glSpread + 1) << context;
        }
    }
}

// Compares what the finished widgets show, with the model, camera fit and surface in between,
// where GPUAndCPUFramesAgree compares the bare renderers.
TEST(CanvasViews, GLViewAndCPUViewShowTheSamePicture)
{
    const auto file = test::sampleFile("showcase.dst");
    auto editor = std::make_unique<DesignEditorModel>(DesignEditorModel::loadDocument(file), file, std::nullopt,
                                                      test::environment());
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        // Each pass has its own model, so the camera and playback of the first widget can't
        // influence the second. The editor is shared because neither pass edits the design.
        DesignCanvasModel model(editor.get(), nullptr, inlineExecutor(), std::make_shared<ManualClock>());
        // Without fabric the ground is an even grey, which the masks below need; a woven texture
        // would add differences of its own.
        model.workspace().setFabric(std::nullopt);
        DesignCanvasWidget widget(&model, i == 0 ? CanvasSurfaceKind::gpu : CanvasSurfaceKind::cpu);
        // The widget may end up with another surface than the one asked for, so the kind it
        // reports is what counts. Without this check the CPU view would be compared with itself.
        if (i == 0 && widget.surfaceKind() != CanvasSurfaceKind::gpu)
            GTEST_SKIP() << "no OpenGL renderer on this display";
        widget.resize(640, 520);
        widget.show();
        // Runs the event loop for 50 ms so that showing, resizing and painting take place before
        // the picture is read.
        QTest::qWait(50);
        // The GL frame is read from its framebuffer; the other surface is an ordinary widget and
        // is painted into a pixmap.
        if (auto* gl = qobject_cast<GLCanvasView*>(widget.surface()))
            pictures[i] = gl->grabFramebuffer();
        else
            pictures[i] = widget.surface()->grab().toImage();
        ASSERT_FALSE(pictures[i].isNull());
    }
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    const QColor grey = QColor::fromRgbF(0.8f, 0.8f, 0.8f);
    const auto a = threadMask(pictures[0], grey);
    const auto b = threadMask(pictures[1], grey);
    EXPECT_LT(unmatched(a, b, pictures[0].width(), pictures[0].height(), 2), 0.02);
    EXPECT_LT(unmatched(b, a, pictures[0].width(), pictures[0].height(), 2), 0.02);
}

// A stored picture under a layer shows through where no thread lies, in both views.
TEST(CanvasViews, ArtworkLayersAreDrawnUnderTheStitches)
{
    // Two runs whose extent takes in the picture at fit.
    Design value = test::design({test::run(1, 0, -5), test::run(2, 60, 60)});
    // The layer measures 40 by 40, so the test looks at (20, 20) inside it and (50, 20) outside
    // it. Neither point lies on one of the runs.
    ArtworkLayer layer(test::id(40), "assets/artwork/red.raster", "Red", 40, 40);
    layer.opacity = 1.0;
    value.artwork = {layer};
    QMDesignDocument document(value);
    // The bytes must be stored under the layer's own asset path, since that is the link between
    // the layer and its picture.
    document.extraEntries[layer.assetPath] = test::pngBytes(QColor(220, 20, 20), 8, 8);
    DesignEditorModel editor(document, "/tmp/artwork.qmdesign", std::nullopt, test::environment());
    // Makes sure the stored bytes became a layer that can be drawn, so a later colour failure
    // points to the views and not to loading.
    ASSERT_EQ(editor.artworkRenderLayers().size(), 1u);

    for (auto kind : {CanvasSurfaceKind::cpu, CanvasSurfaceKind::gpu}) {
        DesignCanvasModel model(&editor, nullptr, inlineExecutor(), std::make_shared<ManualClock>());
        DesignCanvasWidget widget(&model, kind);
        // Skipping the whole test here would throw away the CPU result, so just this surface is
        // passed over.
        if (widget.surfaceKind() != kind)
            continue; // no OpenGL renderer on this display
        // cpuView() is null when the widget draws with OpenGL. In synchronous mode the CPU frame
        // is finished before the picture is grabbed.
        if (widget.cpuView())
            widget.cpuView()->setSynchronous(true);
        widget.resize(640, 520);
        widget.show();
        QTest::qWait(50);
        const QImage picture = kind == CanvasSurfaceKind::gpu
                                   ? qobject_cast<GLCanvasView*>(widget.surface())->grabFramebuffer()
                                   : widget.surface()->grab().toImage();
        const auto inside = model.canvas().viewPoint(Float2{20, 20});
        ASSERT_TRUE(inside);
        // viewPoint gives logical points, while the grabbed image has device pixels. At a ratio of
        // 2 the point (100, 80) is pixel (200, 160).
        const double s = picture.devicePixelRatio();
        const QColor pixel = picture.pixelColor(int(inside->x * s), int(inside->y * s));
        // The picture's red is 220 against a green of 20, a difference of 200, so a margin of 80
        // still holds after some blending or shading.
        EXPECT_GT(pixel.red(), pixel.green() + 80) << int(kind) << " " << pixel.name().toStdString();
        const auto outside = *model.canvas().viewPoint(Float2{50, 20});
        const QColor fabric = picture.pixelColor(int(outside.x * s), int(outside.y * s));
        // On fabric, red and green lie close together. A picture drawn too large or in the wrong
        // place would put red here and break the limit.
        EXPECT_LT(fabric.red(), fabric.green() + 40) << int(kind) << " " << fabric.name().toStdString();
    }
}


// Screenshots for looking at: written when QUILLMARSH_SCREENSHOT_DIR names a folder.
class CanvasScreenshots : public ::testing::Test {
protected:
    // Uses EXPECT, so a picture that can't be taken is reported and the remaining ones are still
    // made.
    void shoot(QWidget& widget, const QString& name) { EXPECT_TRUE(test::screenshot(&widget, name)); }
};

// Runs the same tour in light and dark colours. Tool, camera, selection and design carry over from
// one picture to the next, so moving or removing a step changes the pictures after it.
TEST_F(CanvasScreenshots, SampleAtFitZoomAndTilt)
{
    const auto file = test::sampleFile("showcase.dst");
    for (bool dark : {false, true}) {
        // The tour adds a curve and a fill and then cuts, so each colour scheme starts from a
        // freshly loaded design.
        auto editor = std::make_unique<DesignEditorModel>(DesignEditorModel::loadDocument(file), file, std::nullopt,
                                                          test::environment());
        // Declared before the settings, so it is destroyed after them and the ini file's folder
        // exists for as long as they do.
        QTemporaryDir folder;
        SettingsStore settings(folder.filePath("s.ini"));
        DesignCanvasModel model(editor.get(), &settings, inlineExecutor(), std::make_shared<ManualClock>());
        DesignCanvasWidget widget(&model, CanvasSurfaceKind::cpu, &settings);
        if (dark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(40, 40, 42));
            palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
            palette.setColor(QPalette::Base, QColor(30, 30, 32));
            palette.setColor(QPalette::Text, QColor(235, 235, 235));
            palette.setColor(QPalette::Button, QColor(55, 55, 58));
            palette.setColor(QPalette::ButtonText, QColor(235, 235, 235));
            palette.setColor(QPalette::PlaceholderText, QColor(160, 160, 165));
            widget.setPalette(palette);
            // A widget doesn't necessarily paint its own Window colour; with this set, the dark
            // palette also fills the area behind the children.
            widget.setAutoFillBackground(true);
            model.workspace().setFabric(std::nullopt);
        }
        widget.setDark(dark);
        // Each picture is taken right after a change of state, so the frame has to be drawn at
        // once and not by a later job.
        widget.cpuView()->setSynchronous(true);
        widget.resize(1280, 800);
        widget.show();
        QApplication::processEvents();
        const QString suffix = dark ? "-dark" : "-light";
        shoot(widget, "canvas-fit" + suffix);
        // front() and back() are called on this list below, which is undefined for an empty one.
        ASSERT_FALSE(editor->design().objects.empty());

        // 400 % with the selection outlined and rulers with a measurement.
        editor->selectObject(editor->design().objects.front().id(), false);
        model.canvas().setZoom(400);
        model.workspace().setShowRulers(true);
        model.setCurrentTool(CanvasTool::measure);
        model.setMeasurement(CanvasMeasurement{{-10, -10}, {15, 5}});
        shoot(widget, "canvas-400-selection-rulers" + suffix);

        // Tilted 45° with the density heat map and its legend.
        model.setCurrentTool(CanvasTool::select);
        // Drops the 400 % zoom of the previous picture. The rulers stay switched on in the
        // workspace.
        model.canvas().requestFit();
        model.canvas().setTilt(45);
        model.workspace().setShowDensity(true);
        shoot(widget, "canvas-tilt45-density" + suffix);
        // Heat map and tilt are undone so that the playback and drawing pictures below start flat
        // and without colouring.
        model.workspace().setShowDensity(false);
        model.canvas().setTilt(0);

        // Playback with the needle marker and the tooltip of a hovered stitch.
        model.playback().seek(model.playback().count() / 2);
        // Takes a stitch at a quarter of the sequence while playback stands at half, so it has
        // already been sewn. With 1000 segments that is segment 250 with the needle at 500.
        const auto& segment = model.scene()->segments()[std::size_t(model.playback().count() / 4)];
        const auto point = *model.canvas().viewPoint(segment.a);
        // The input handler expects device pixels and viewPoint gives logical points, hence the
        // backing scale.
        widget.overlay()->input().pointerMoved(point * float(model.canvas().backingScale()));
        shoot(widget, "canvas-playback-tooltip" + suffix);
        // Back to the end of the sequence, so the following pictures show the whole design.
        model.playback().seek(model.playback().count());

        // A curve run with its nodes, and a second curve being drawn.
        model.insertDefaultCurve();
        model.canvas().setZoom(300);
        shoot(widget, "canvas-nodes" + suffix);
        model.setCurrentTool(CanvasTool::curve);
        const QPoint a = QPoint(300, 200), b = QPoint(340, 120);
        // A press and release on the same spot is a click, and each one adds a point to the open
        // curve. The curve stays unfinished for the picture.
        for (const QPoint& p : {a, b}) {
            QTest::mousePress(widget.overlay(), Qt::LeftButton, {}, p);
            QTest::mouseRelease(widget.overlay(), Qt::LeftButton, {}, p);
        }
        EXPECT_EQ(widget.overlay()->curveDrawing().points().size(), 2u);
        shoot(widget, "canvas-curve-drawing" + suffix);
        model.setCurrentTool(CanvasTool::marquee);
        // The frame is set directly on the overlay, without a drag, so no selection takes place.
        widget.overlay()->showMarquee({200, 150}, {420, 330});
        shoot(widget, "canvas-marquee" + suffix);

        // A freehand fill being drawn, then the knife across a selected fill.
        model.setCurrentTool(CanvasTool::fill);
        // The button is held down while the moves add to the stroke. The picture has to be taken
        // before the release, which turns the stroke into an object.
        QTest::mousePress(widget.overlay(), Qt::LeftButton, {}, QPoint(500, 300));
        for (QPoint p : {QPoint(560, 280), QPoint(620, 320), QPoint(600, 400), QPoint(520, 410)})
            QTest::mouseMove(widget.overlay(), p);
        EXPECT_FALSE(widget.overlay()->stroke().points().empty());
        shoot(widget, "canvas-freehand-fill" + suffix);
        QTest::mouseRelease(widget.overlay(), Qt::LeftButton, {}, QPoint(520, 410));
        // The new fill is appended, so it is the last object. The knife step below depends on it
        // being there and selected.
        EXPECT_EQ(editor->design().objects.back().base().name, "Drawn Fill");
        model.setCurrentTool(CanvasTool::knife);
        // The path starts above the drawn fill and ends below it, so it crosses the outline
        // completely: the fill spans y 280 to 410, the knife runs from 260 to 440.
        QTest::mousePress(widget.overlay(), Qt::LeftButton, {}, QPoint(540, 260));
        for (QPoint p : {QPoint(560, 330), QPoint(575, 440)})
            QTest::mouseMove(widget.overlay(), p);
        shoot(widget, "canvas-knife" + suffix);
        QTest::mouseRelease(widget.overlay(), Qt::LeftButton, {}, QPoint(575, 440));
        // The undo label proves that the cut was carried out as an edit; if it was refused, the
        // editor's last error is printed.
        EXPECT_EQ(editor->undoLabel(), "Knife Fill") << editor->lastError().value_or("");
    }
}

// The addresses are compared, because menus must act on this widget's own camera and playback and
// not on copies. The two labels are found by object name, so renaming them breaks this test.
TEST(CanvasViews, WidgetPublishesCameraAndPlayback)
{
    CanvasFixture f(test::design({test::run(1)}));
    DesignCanvasWidget widget(f.model.get(), CanvasSurfaceKind::cpu, f.settings.get());
    FocusScope scope;
    widget.publish(scope);
    EXPECT_EQ(scope.values().canvas.data(), &f.canvas());
    EXPECT_EQ(scope.values().playback.data(), &f.model->playback());
    EXPECT_EQ(widget.surfaceKind(), CanvasSurfaceKind::cpu);
    EXPECT_TRUE(widget.findChild<QWidget*>("hoveredStitch"));
    EXPECT_TRUE(widget.findChild<QWidget*>("sewTimeEstimate"));
}

// Uses the overlay without the surrounding widget, so the test sets the viewport and scale that
// the widget would otherwise supply.
TEST(CanvasViews, OverlayRoutesPointerByTool)
{
    CanvasFixture f(test::design({test::run(1, 0, 0), test::run(2, 0, 10)}));
    CanvasOverlayView overlay(f.model.get());
    overlay.resize(400, 300);
    // At scale 1 the event coordinates and the camera's pixels are the same, so no conversion is
    // needed below.
    f.canvas().setBackingScale(1);
    f.canvas().setViewport({400, 300});
    // Measure: a drag sets the measurement.
    f.model->setCurrentTool(CanvasTool::measure);
    const auto from = *f.canvas().viewPoint({0, 0});
    const auto to = *f.canvas().viewPoint({30, 40});
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(int(from.x), int(from.y)));
    // Built by hand to state exactly what a drag looks like: no button changed by this event, the
    // left one held throughout.
    QMouseEvent move(QEvent::MouseMove, QPointF(to.x, to.y), QPointF(to.x, to.y), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&overlay, &move);
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(int(to.x), int(to.y)));
    ASSERT_TRUE(f.model->measurement());
    // Casting the positions to int loses up to a pixel, so the end point is allowed to be half a
    // millimetre off.
    EXPECT_NEAR(f.model->measurement()->end.x, 30, 0.5);
    // Select: a click on a stitch selects its object.
    f.model->setCurrentTool(CanvasTool::select);
    // The second run lies on y = 10, well away from the first on y = 0, so the click can hit just
    // one of them.
    const auto onRun = *f.canvas().viewPoint({10, 10});
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(int(onRun.x), int(onRun.y)));
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(2)}));
    // Keys reach the model.
    QTest::keyClick(&overlay, Qt::Key_K);
    EXPECT_EQ(f.model->currentTool(), CanvasTool::knife);
}

// A knife drag belongs to the fill selected when it began: selecting another object drops
// its preview, and the release then cuts nothing.
TEST(CanvasViews, ASelectionChangeDuringAKnifeDragDropsThePreview)
{
    // The second fill starts at x = 40, so the drag along x = 10 from y = -5 to 25 crosses the
    // first fill and stays clear of the other.
    CanvasFixture f(test::design({test::fill(1, 0, 0, 20), test::fill(2, 40, 0, 20)}));
    f.editor->setSelectedObjectID(test::id(1));
    CanvasOverlayView overlay(f.model.get());
    overlay.resize(400, 300);
    f.canvas().setBackingScale(1);
    f.canvas().setViewport({400, 300});
    f.model->setCurrentTool(CanvasTool::knife);
    const auto from = *f.canvas().viewPoint({10, -5});
    const auto to = *f.canvas().viewPoint({10, 25});
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(int(from.x), int(from.y)));
    QMouseEvent move(QEvent::MouseMove, QPointF(to.x, to.y), QPointF(to.x, to.y), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&overlay, &move);
    // One sample from the press and one from the move. This proves a preview exists before the
    // selection changes.
    ASSERT_EQ(overlay.knife().samples().size(), 2u);
    f.editor->setSelectedObjectID(test::id(2));
    // The samples are gone as soon as the selection changes, before any further mouse event
    // arrives.
    EXPECT_TRUE(overlay.knife().samples().empty());
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(int(to.x), int(to.y)));
    // Still two objects: the release cut neither the fill that was selected at the start nor the
    // one selected now.
    EXPECT_EQ(f.editor->design().objects.size(), 2u);
}

// Goes through the tools one by one with a fresh design, since each tool reacts differently to a
// press with the left button.
TEST(CanvasViews, MiddleDragPansInEveryToolAndNeverEdits)
{
    for (const auto tool : {CanvasTool::select, CanvasTool::measure, CanvasTool::run, CanvasTool::fill,
                            CanvasTool::knife, CanvasTool::marquee, CanvasTool::curve}) {
        CanvasFixture f(test::design({test::run(1, 0, 0), test::run(2, 0, 10)}));
        CanvasOverlayView overlay(f.model.get());
        overlay.resize(400, 300);
        f.canvas().setBackingScale(1);
        f.canvas().setViewport({400, 300});
        f.model->setCurrentTool(tool);
        // Copies taken before the drag, to be compared with the state after it.
        const auto design = f.editor->design();
        const auto selected = f.editor->selectedObjectIDs();
        const auto centre = f.canvas().camera().center;
        const float scale = f.canvas().camera().scale();
        // The drag starts on a stitch on purpose: a press there with the select tool and the left
        // button would change the selection.
        const auto onRun = *f.canvas().viewPoint({10, 10});
        const QPoint from(int(onRun.x), int(onRun.y));
        const QPoint to = from + QPoint(60, 40);
        QTest::mousePress(&overlay, Qt::MiddleButton, {}, from);
        // Two moves of (30, 20) each. The sum must be (60, 40), so a pan that counted from the
        // press each time would go too far.
        for (const QPoint p : {from + QPoint(30, 20), to}) {
            QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::MiddleButton, {});
            QApplication::sendEvent(&overlay, &move);
        }
        QTest::mouseRelease(&overlay, Qt::MiddleButton, {}, to);
        const std::string name(title(tool));
        // The design follows the pointer, so the camera centre moves the other way. At a scale of
        // 4 pixels per unit, 60 pixels to the right shift the centre by -15.
        EXPECT_NEAR(f.canvas().camera().center.x, centre.x - 60 / scale, 1e-3) << name;
        EXPECT_NEAR(f.canvas().camera().center.y, centre.y - 40 / scale, 1e-3) << name;
        EXPECT_EQ(f.editor->design(), design) << name;
        EXPECT_EQ(f.editor->selectedObjectIDs(), selected) << name;
        EXPECT_FALSE(f.model->measurement()) << name;
        EXPECT_FALSE(f.editor->undoLabel()) << name;
    }
}

} // namespace
} // namespace qm

#include "App/Canvas/CanvasLevelOfDetail.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/StitchScene.h"

namespace qm {
namespace {

// Builds two long rows in two colours and thins them out. The thinned scene must stay near the
// wanted number of segments without joining the rows or shrinking the design.
TEST(CanvasLevelOfDetail, DecimatedSceneKeepsRunsColoursAndExtent)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(200, 10, 10)}, ColorStop{RGB(10, 10, 200)}};
    for (std::int64_t b = 0; b < 2; ++b) {
        StitchBlock block(b);
        // The jump only places the needle at the start of the row. The scene below has exactly
        // 2000 segments, 1000 from each block, so the jumps add none.
        block.append(Stitch::jumpTo({0, std::int32_t(b * 100)}));
        // Stitches run from x = 4 to 4000 on one row, with the second row at y = 100. A segment
        // that connected the rows would have two different y values.
        for (std::int32_t i = 1; i <= 1000; ++i)
            block.append(Stitch::stitchTo({i * 4, std::int32_t(b * 100)}));
        sequence.blocks.push_back(std::move(block));
    }
    const StitchScene scene(sequence);
    ASSERT_EQ(scene.segments().size(), 2000u);
    const auto coarse = decimatedScene(scene, 200);
    // The target of 200 is approximate: keeping each run's start and end may add some segments, so
    // anything from 150 to 220 is accepted.
    EXPECT_LE(coarse->segments().size(), 220u);
    EXPECT_GE(coarse->segments().size(), 150u);
    EXPECT_EQ(coarse->colors(), scene.colors());
    EXPECT_EQ(coarse->bounds(), scene.bounds());
    for (const auto& segment : coarse->segments())
        EXPECT_EQ(segment.a.y, segment.b.y) << "runs stay on their rows";
    // A target above the number of segments leaves the count at 2000.
    EXPECT_EQ(decimatedScene(scene, 5000)->segments().size(), 2000u);
}

} // namespace
} // namespace qm
