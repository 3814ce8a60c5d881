/*
 * Checks the OpenGL stitch renderer against the CPU one and against fixed pixels. The arithmetic
 * for thread width and thinning runs without a context; the drawing tests first ask for a renderer
 * and skip themselves when none can be made. Images are compared through masks or thresholds,
 * because the two renderers may differ by a pixel along edges. Artwork is set on the GPU renderer
 * and stays there between frames, while the CPU renderer takes it with each call.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Engine/Formats/CodecRegistry.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/GPUStitchRenderer.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

// A renderer, or a loud skip when this machine can make no OpenGL context.
std::unique_ptr<GPUStitchRenderer> gpuOrSkip()
{
    test::guiApp();
    auto renderer = GPUStitchRenderer::tryCreate();
    if (!renderer) {
        const auto why = GPUStitchRenderer::lastInitFailure().value_or("unknown");
        std::fprintf(stderr, "\n*** GPU renderer tests SKIPPED: %s (run under xvfb-run with QT_QPA_PLATFORM=xcb) ***\n\n",
                     why.c_str());
    }
    return renderer;
}

TEST(GPUStitchRenderer, DecimationAndHalfWidth)
{
    // scale 0.5, width 0.4, mean 0.8 mm, 200,000 segments, 100 × 100 mm.
    EXPECT_FLOAT_EQ(GPUStitchRenderer::halfWidthMM(0.4f, 0.5f), 1.2f);
    EXPECT_EQ(GPUStitchRenderer::segmentStride(0.5f, 1.2f, 0.8f, 200'000, Bounds{0, 0, 1000, 1000}), 7u);
    // Drawing each seventh segment from the first one on leaves this many of the 200,000.
    EXPECT_EQ((200'000 - 1) / 7 + 1, 28'572);
    // At full scale the stride stays 1 even for ten million segments on one square millimetre, so
    // crowding alone doesn't drop any.
    EXPECT_EQ(GPUStitchRenderer::segmentStride(1.0f, 1.2f, 0.5f, 10'000'000, Bounds{0, 0, 10, 10}), 1u);
    // No segments or empty bounds must give 1, not 0: a stride of 0 would make the division above
    // fail.
    EXPECT_EQ(GPUStitchRenderer::segmentStride(0.5f, 1.2f, 0.8f, 0, Bounds{0, 0, 1000, 1000}), 1u);
    EXPECT_EQ(GPUStitchRenderer::segmentStride(0.5f, 1.2f, 0.8f, 200'000, Bounds::empty), 1u);
    // Thin threads are widened to 1.2 pixels in total.
    EXPECT_FLOAT_EQ(GPUStitchRenderer::halfWidthMM(0.1f, 10), 0.06f);
}

TEST(GPUStitchRenderer, NoContextIsATypedFailure)
{
    test::guiApp();
    if (QGuiApplication::platformName() != "offscreen")
        GTEST_SKIP() << "a display platform is in use";
    // The offscreen platform may or may not offer GL; either way creation never crashes.
    try {
        GPUStitchRenderer renderer;
    } catch (const GPUStitchRenderer::Error& e) {
        // Where creation does fail, the reason must also be kept for later, because the skip
        // messages read it from there.
        EXPECT_TRUE(GPUStitchRenderer::lastInitFailure().has_value());
        EXPECT_FALSE(e.caseText().empty());
    }
}

// A red run along the top and down the right side, and a blue one up the left. The bottom is open
// and the middle empty, so the centre pixel shows the background.
StitchScene squareScene()
{
    StitchSequence s;
    s.colors = {{RGB(220, 20, 20)}, {RGB(20, 20, 220)}};
    s.blocks.push_back(test::polylineBlock(0, {{0, 0}, {400, 0}, {400, 400}}));
    s.blocks.push_back(test::polylineBlock(1, {{0, 400}, {0, 0}}));
    return StitchScene{s};
}

// Pixels that are clearly thread (not the white background).
std::vector<bool> coverage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<bool> mask;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            // White sums to 765 and the red thread to 260, so the limit of 600 counts a pixel as
            // thread once about a third of it is covered.
            mask.push_back(qRed(p) + qGreen(p) + qBlue(p) < 600);
        }
    return mask;
}

TEST(GPUStitchRenderer, AgreesWithTheCPURenderer)
{
    auto gpu = gpuOrSkip();
    if (!gpu)
        GTEST_SKIP() << GPUStitchRenderer::lastInitFailure().value_or("no GL context");
    StitchScene scene = squareScene();
    // Both renderers get the same scene, size and options, so differences can come only from the
    // drawing itself.
    RenderOptions options(RenderBackground::white(), 1.0f, false, 0.1);
    const QImage a = CPUStitchRenderer().render(scene, QSizeF(120, 120), options);
    const QImage b = gpu->renderImage(scene, QSizeF(120, 120), options);
    ASSERT_EQ(b.size(), QSize(120, 120));
    const auto ma = coverage(a), mb = coverage(b);
    // Equal except at edges: count disagreements whose 3×3 neighbourhood agrees on the other mask.
    int hard = 0;
    // The outermost pixels are left out so that the 3×3 neighbourhood never reaches outside the
    // masks.
    for (int y = 1; y < 119; ++y)
        for (int x = 1; x < 119; ++x) {
            const int i = y * 120 + x;
            if (ma[i] == mb[i])
                continue;
            // A disagreement is forgiven if a neighbour in either mask has the value the other
            // mask shows here. That allows an edge to shift by one pixel but not a missing or
            // extra patch of thread.
            bool nearEdge = false;
            for (int dy = -1; dy <= 1 && !nearEdge; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (ma[(y + dy) * 120 + x + dx] == mb[i] || mb[(y + dy) * 120 + x + dx] == ma[i])
                        nearEdge = true;
            hard += !nearEdge;
        }
    EXPECT_EQ(hard, 0);
    // Thread colours: the first block's horizontal run is red.
    const QRgb top = b.convertToFormat(QImage::Format_RGB32).pixel(60, 12);
    EXPECT_GT(qRed(top), 120);
    EXPECT_LT(qBlue(top), 120);
    if (!test::renderDir().empty()) {
        a.save(QString::fromStdString(test::renderDir() + "/agree-cpu.png"));
        b.save(QString::fromStdString(test::renderDir() + "/agree-gpu.png"));
    }
}

TEST(GPUStitchRenderer, BackgroundsVisibleSegmentsAndSizes)
{
    auto gpu = gpuOrSkip();
    if (!gpu)
        GTEST_SKIP() << GPUStitchRenderer::lastInitFailure().value_or("no GL context");
    StitchScene scene = squareScene();
    RenderOptions clear(RenderBackground::transparent(), 1.0f, false, 0.1);
    // Fractions of a pixel are cut off, but a side never drops to zero: 99.9 becomes 99 and 0.2
    // becomes 1.
    QImage t = gpu->renderImage(scene, QSizeF(99.9, 0.2), clear);
    EXPECT_EQ(t.size(), QSize(99, 1));
    QImage img = gpu->renderImage(scene, QSizeF(100, 100), clear);
    EXPECT_EQ(qAlpha(img.pixel(50, 50)), 0);
    // Zero visible segments means an empty picture and must not be taken as no limit.
    clear.visibleSegments = 0;
    QImage none = gpu->renderImage(scene, QSizeF(100, 100), clear);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(qAlpha(none.pixel(x, y)), 0);
    RenderOptions fabric(RenderBackground::fabricTinted(render::FabricPreset::linen, {0.9f, 0.85f, 0.7f, 1}), 1.0f,
                         false, 0.1);
    // Without stitches the background is still drawn, and it's opaque.
    QImage f = gpu->renderImage(StitchScene{StitchSequence{}}, QSizeF(64, 64), fabric);
    EXPECT_EQ(qAlpha(f.pixel(5, 5)), 255);
    EXPECT_GT(qRed(f.pixel(5, 5)), 150);
    // Both figures follow the scene rendered last, not the square before it. The mean of no
    // segments must be 0, not the result of dividing by zero.
    EXPECT_EQ(gpu->segmentCount(), 0);
    EXPECT_EQ(gpu->meanSegmentLengthMM(), 0);
    EXPECT_GT(gpu->timedOffscreenFrame(QSizeF(64, 64), std::nullopt, fabric).count(), 0);
}

TEST(GPUStitchRenderer, ArtworkPlacedAtTheSameMillimetres)
{
    auto gpu = gpuOrSkip();
    if (!gpu)
        GTEST_SKIP() << GPUStitchRenderer::lastInitFailure().value_or("no GL context");
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    ArtworkLayer layer(Uuid::random(), "assets/artwork/a.png", "red", 10, 10);
    layer.tx = 2;
    layer.ty = 2;
    layer.opacity = 1;
    std::vector<RasterRenderLayer> layers{{layer, red}};
    gpu->setArtwork(layers);
    RenderOptions o(RenderBackground::white(), 0.5f, false, 0);
    // The viewport is given outright, because a scene without stitches has no bounds to fit.
    const Viewport vp(2, {0, 0});
    QImage g = gpu->renderImage(StitchScene{StitchSequence{}}, QSizeF(40, 40), o, vp);
    QImage c = CPUStitchRenderer().render(StitchScene{StitchSequence{}}, QSizeF(40, 40), o, vp, layers);
    // White is also high in red, so the low green is what tells the artwork from the background.
    // The points lie both on and off the artwork.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {5, 5}, {22, 22}, {2, 2}, {30, 30}})
        EXPECT_EQ(qRed(g.pixel(x, y)) > 200 && qGreen(g.pixel(x, y)) < 50,
                  qRed(c.pixel(x, y)) > 200 && qGreen(c.pixel(x, y)) < 50)
            << x << "," << y;
    EXPECT_EQ(g.convertToFormat(QImage::Format_RGB32).pixel(10, 10), qRgb(255, 0, 0));
    // A failing layer keeps what was drawn before.
    layer.assetPath = "../evil";
    EXPECT_ANY_THROW(gpu->setArtwork({{layer, red}}));
    QImage again = gpu->renderImage(StitchScene{StitchSequence{}}, QSizeF(40, 40), o, vp);
    EXPECT_EQ(again.convertToFormat(QImage::Format_RGB32).pixel(10, 10), qRgb(255, 0, 0));
}

} // namespace
} // namespace qm
