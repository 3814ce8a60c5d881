/*
 * Checks how a canvas camera turns a base scale, a zoom percentage and a centre in millimetres
 * into a viewport. Zooming, stepping, panning and fitting change the zoom or the centre, and the
 * viewport is then derived from both. Zoom stays within 1 to 6400 percent on each path tested.
 */
#include <gtest/gtest.h>

#include "Render/Camera/CanvasCamera.h"

namespace qm {
namespace {

TEST(CanvasCamera, ScaleViewportAndZoomClamp)
{
    CanvasCamera c(4);
    EXPECT_EQ(c.scale(), 4);
    EXPECT_EQ(c.viewport(800, 600), (Viewport{4, {400, 300}}));
    for (auto [in, out] : std::vector<std::pair<float, float>>{{0, 1}, {10000, 6400}, {250, 250}}) {
        c.setZoom(in);
        EXPECT_EQ(c.zoomPercent, out);
    }
}

TEST(CanvasCamera, ZoomKeepsAnchor)
{
    CanvasCamera c(4);
    // The anchor lies 200 px right of the middle, which is 50 mm at scale 4. At scale 8 those 200
    // px span 25 mm, so the centre must move to 25.
    c.zoom(2, {600, 300}, 800, 600);
    EXPECT_EQ(c.zoomPercent, 200);
    EXPECT_FLOAT_EQ(c.center.x, 25);
    EXPECT_FLOAT_EQ(c.center.y, 0);
    auto mm = c.viewport(800, 600).toMM({600, 300});
    EXPECT_FLOAT_EQ(mm.x, 50);

    CanvasCamera big(4);
    // The anchor must be kept with the clamped zoom, not the requested factor: at 6400 percent the
    // scale is 256 and the centre becomes 50 - 200 / 256.
    big.zoom(1000, {600, 300}, 800, 600);
    EXPECT_EQ(big.zoomPercent, 6400);
    EXPECT_NEAR(big.viewport(800, 600).toMM({600, 300}).x, 50, 1e-3);
}

TEST(CanvasCamera, StepLadder)
{
    // A zoom within rounding error of a rung counts as that rung, so 99.995 steps up to 150 and
    // not to 100. Both ends of the ladder stay put.
    struct Case {
        float from;
        int direction;
        float to;
    } cases[] = {{100, 1, 150},  {100.005f, 1, 150}, {99.995f, 1, 150}, {100, -1, 75},   {1, -1, 1},
                 {1.5f, -1, 1},  {5000, 1, 6400},    {6400, 1, 6400},   {6400, -1, 4800}};
    for (const auto& k : cases) {
        CanvasCamera c(4);
        c.zoomPercent = k.from;
        c.stepZoom(k.direction, {400, 300}, 800, 600);
        EXPECT_FLOAT_EQ(c.zoomPercent, k.to) << k.from << " " << k.direction;
    }
}

TEST(CanvasCamera, PanFitActualSize)
{
    CanvasCamera c(5);
    // Dragging the content 10 px right at 5 px per mm moves the centre 2 mm left.
    c.pan({10, 0});
    EXPECT_FLOAT_EQ(c.center.x, -2);

    CanvasCamera f(4);
    // Bounds are in tenths of a millimetre: 100 mm across must fill 1000 px less 5 percent on each
    // side. That is 900 / 100 = 9 px per mm, or 225 percent of scale 4.
    f.fit(Bounds{0, 0, 1000, 500}, 1000, 1000, 0.05);
    EXPECT_FLOAT_EQ(f.zoomPercent, 225);
    EXPECT_EQ(f.center, (Float2{50, 25}));

    CanvasCamera point(4);
    point.fit(Bounds{30, 40, 30, 40}, 800, 600, 0.05);
    EXPECT_EQ(point.zoomPercent, 6400);
    EXPECT_EQ(point.center, (Float2{3, 4}));

    CanvasCamera wide(4);
    // Half the view as margin on each side leaves no room, so the zoom falls to its lower limit.
    wide.fit(Bounds{0, 0, 1000, 500}, 1000, 1000, 0.5);
    EXPECT_EQ(wide.zoomPercent, 1);

    CanvasCamera same(4);
    same.zoomPercent = 300;
    // Empty bounds or a view of zero width give nothing to fit, and the camera must stay as it
    // was.
    same.fit(Bounds::empty, 1000, 1000, 0.05);
    same.fit(Bounds{0, 0, 10, 10}, 0, 1000, 0.05);
    EXPECT_EQ(same, [] { CanvasCamera c(4); c.zoomPercent = 300; return c; }());
    same.actualSize();
    EXPECT_EQ(same.zoomPercent, 100);
}

} // namespace
} // namespace qm
