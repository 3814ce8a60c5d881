/*
 * Checks the canvas camera: fitting, stepped and anchored zoom, panning, tilt, and the mapping
 * between design points and the view. Scene bounds are given in tenths of a millimetre, the camera
 * centre and design points in millimetres, the viewport in backing pixels. A fit needs both a
 * scene and a viewport size, so a request made too early stays pending until a later call finds
 * both. Invalid numbers must leave the camera as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QSignalSpy>

#include "App/Canvas/CanvasViewModel.h"

namespace qm {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();


TEST(CanvasViewModel, NewModelShowsActualSizeAndFitsAtFirstSizedFrame)
{
    CanvasViewModel model;
    EXPECT_FLOAT_EQ(model.camera().zoomPercent, 100);
    // The model starts at backing scale 2, so this is twice the value that the tests at scale 1
    // expect.
    EXPECT_NEAR(model.camera().pixelsPerMMAt100, 5.669291, 1e-5);
    EXPECT_TRUE(model.needsFit());
    model.updateScene(Bounds{-500, -250, 500, 250}, true);
    model.fitIfNeeded();
    EXPECT_TRUE(model.needsFit()) << "no size yet: the fit waits";
    model.setViewport({5000, 2500});
    model.fitIfNeeded();
    EXPECT_FALSE(model.needsFit());
    // 100 × 50 mm in 5000 × 2500 px with 5 % padding: 45 px/mm.
    EXPECT_NEAR(model.camera().scale(), 45.0, 1e-4);
    EXPECT_EQ(model.camera().center, (Float2{0, 0}));
}

// A fitted design keeps the padding fraction free on each side, or room for the selection's
// handles where that is more, but never more than a fifth of the view.
TEST(CanvasViewModel, FitLeavesRoomForTheHandles)
{
    struct Row {
        const char* name;
        double backingScale;
        Float2 viewPx;
        // Worked out from the height, which is the tighter side or equal to the width. In the
        // handles row the height gives 388 / 50 = 7.76, while the width would allow 888 / 100 =
        // 8.88.
        double pixelsPerMM;
    };
    // 100 × 50 mm.
    const Row rows[] = {
        // 5 % of 1200 px is 60 px, more than the handles' 56.
        {"padding", 1, {2400, 1200}, (1200 - 2 * 60) / 50.0},
        // 5 % of 500 px is 25 px: 56 px for the handles.
        {"handles", 1, {1000, 500}, (500 - 2 * 56) / 50.0},
        // 56 points are 112 pixels at twice the density.
        {"handles at 2x", 2, {2000, 1000}, (1000 - 2 * 112) / 50.0},
        // At most 20 % of a small view.
        {"small view", 1, {400, 200}, (200 - 2 * 40) / 50.0},
    };
    for (const auto& row : rows) {
        CanvasViewModel model;
        // Set before the fit, because the room for the handles is measured in points and becomes
        // pixels through this scale.
        model.setBackingScale(row.backingScale);
        model.setViewport(row.viewPx);
        model.updateScene(Bounds{-500, -250, 500, 250}, true);
        model.fitIfNeeded();
        EXPECT_NEAR(model.camera().scale(), row.pixelsPerMM, 1e-3) << row.name;
    }
}

TEST(CanvasViewModel, ZoomStepsFollowTheTable)
{
    struct Row {
        float from;
        int direction;
        float expected;
    };
    // A step goes to the next table entry in its direction, so 137 goes to 150 or 100. 100.005 is
    // treated as being at 100: stepping down gives 75, not a barely visible change to 100. At 1
    // and 6400 a step outwards does nothing.
    const Row rows[] = {
        {137, 1, 150},   {137, -1, 100}, {100.005f, 1, 150}, {100.005f, -1, 75},
        {6400, 1, 6400}, {1, -1, 1},     {100, 1, 150},      {100, -1, 75},
    };
    for (const auto& row : rows) {
        CanvasViewModel model;
    model.setViewport({800, 600});
        model.setZoom(row.from);
        model.zoomStep(row.direction);
        EXPECT_NEAR(model.camera().zoomPercent, row.expected, 1e-3) << row.from << " " << row.direction;
    }
}

TEST(CanvasViewModel, AnchoredZoomKeepsThePointUnderThePointer)
{
    for (float tilt : {0.0f, 30.0f, 60.0f}) {
        CanvasViewModel model;
    model.setViewport({800, 600});
        model.setTilt(tilt);
        model.setZoom(4000);
        const Float2 anchor{600, 450};
        const auto before = model.scenePoint(anchor);
        ASSERT_TRUE(before);
        // 4000 % doubled would be 8000 %, so the zoom is cut to 6400 %, a real factor of 1.6. The
        // anchor must be held with that factor; using 2 would let the point slide away.
        model.zoom(2, anchor);
        EXPECT_FLOAT_EQ(model.camera().zoomPercent, 6400);
        const auto after = model.scenePoint(anchor);
        ASSERT_TRUE(after);
        EXPECT_NEAR(after->x, before->x, 1e-3) << tilt;
        EXPECT_NEAR(after->y, before->y, 1e-3) << tilt;
    }
}

TEST(CanvasViewModel, InvalidZoomsAndPansAreIgnored)
{
    struct Row {
        double percent;
        float expected;
    };
    // Zero, negative and non-finite values are ignored, while finite positive ones outside the
    // range are clamped to 1 or 6400.
    const Row rows[] = {{0, 100}, {-5, 100}, {std::nan(""), 100}, {INFINITY, 100}, {10000, 6400}, {0.5, 1}};
    for (const auto& row : rows) {
        CanvasViewModel model;
    model.setViewport({800, 600});
        model.setZoom(row.percent);
        EXPECT_FLOAT_EQ(model.camera().zoomPercent, row.expected) << row.percent;
    }
    CanvasViewModel model;
    model.setViewport({800, 600});
    QSignalSpy spy(&model, &CanvasViewModel::changed);
    model.zoom(0, {1, 1});
    model.zoom(-2, {1, 1});
    model.zoom(std::nan(""), {1, 1});
    // One bad component rejects the whole pan, even though the other is valid. A NaN that reached
    // the centre would spoil every later position.
    model.pan({kNaN, 3});
    model.pan({INFINITY, 0});
    // Ignored input must not signal a change either, as that would cause needless redraws.
    EXPECT_EQ(spy.count(), 0);
    model.pan({10, -20});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NEAR(model.camera().center.x, -10 / model.camera().scale(), 1e-5);
    EXPECT_NEAR(model.camera().center.y, 20 / model.camera().scale(), 1e-5);
}

TEST(CanvasViewModel, TiltIsSanitised)
{
    struct Row {
        double in;
        float stored;
    };
    // Infinity becomes 0 like NaN, not the upper limit of 75 that a finite 80 gets.
    const Row rows[] = {{std::nan(""), 0}, {-5, 0}, {80, 75}, {44.9, 44.9f}, {INFINITY, 0}};
    for (const auto& row : rows) {
        CanvasViewModel model;
        model.setTilt(row.in);
        EXPECT_FLOAT_EQ(model.storedTilt(), row.stored) << row.in;
    }
    CanvasViewModel model;
    QSignalSpy spy(&model, &CanvasViewModel::changed);
    model.setTilt(0);
    // Storing the tilt that is already set sends no signal.
    EXPECT_EQ(spy.count(), 0);
}

TEST(CanvasViewModel, SceneAndViewPointsRoundTripAtEveryTilt)
{
    for (double scale : {1.0, 2.0}) {
        for (float tilt : {0.0f, 15.0f, 45.0f, 67.0f, 75.0f}) {
            CanvasViewModel model;
    model.setViewport({1280, 1024});
            model.setBackingScale(scale);
            model.setTilt(tilt);
            model.setZoom(250);
            for (Float2 mm : {Float2{0, 0}, Float2{10, -20}, Float2{-30, 12.5f}, Float2{5, 40}}) {
                const auto view = model.viewPoint(mm);
                ASSERT_TRUE(view) << tilt;
                const auto back =
                    model.scenePoint({view->x * static_cast<float>(scale), view->y * static_cast<float>(scale)});
                ASSERT_TRUE(back) << tilt;
                EXPECT_NEAR(back->x, mm.x, 2e-3) << tilt << " " << scale;
                EXPECT_NEAR(back->y, mm.y, 2e-3) << tilt << " " << scale;
            }
        }
    }
}

TEST(CanvasViewModel, TopOfTheViewMissesThePlaneAtSeventyFiveDegrees)
{
    CanvasViewModel model;
    model.setViewport({800, 1000});
    model.setTilt(75);
    // The horizon lies between these two heights: above it a line of sight never meets the fabric,
    // so there is no design point to return.
    EXPECT_FALSE(model.scenePoint({400, 170}));
    EXPECT_TRUE(model.scenePoint({400, 190}));
    // A wheel zoom there is anchored at the view centre.
    const auto centreBefore = model.scenePoint({400, 500});
    model.zoom(2, {400, 50});
    const auto centreAfter = model.scenePoint({400, 500});
    ASSERT_TRUE(centreBefore && centreAfter);
    EXPECT_NEAR(centreAfter->x, centreBefore->x, 1e-4);
    EXPECT_NEAR(centreAfter->y, centreBefore->y, 1e-4);
}

TEST(CanvasViewModel, PointsBehindTheEyeAreNotMapped)
{
    // Far below the view at a large tilt the perspective divisor turns negative; such a point
    // must not come back mirrored into the view.
    CanvasViewModel model;
    model.setViewport({800, 600});
    model.setTilt(75);
    model.setZoom(2000);
    EXPECT_FALSE(model.viewPoint({0, 500}));
    EXPECT_TRUE(model.viewPoint({0, 0}));
    model.setTilt(0);
    // With no tilt the same point maps again. It lies about 56,700 pixels from the centre, so
    // being outside the view is no reason to refuse a point.
    EXPECT_TRUE(model.viewPoint({0, 500}));
}

TEST(CanvasViewModel, FitEdgeCases)
{
    CanvasViewModel empty;
    empty.setViewport({800, 600});
    const auto camera = empty.camera();
    // With a size but no scene the request is settled at once and the camera is untouched.
    empty.requestFit();
    EXPECT_FALSE(empty.needsFit());
    EXPECT_EQ(empty.camera(), camera);

    CanvasViewModel point;
    point.setViewport({800, 600});
    point.updateScene(Bounds{100, 100, 100, 100}, true);
    point.fitIfNeeded();
    // Bounds without any extent would ask for an endless scale, so the zoom stops at its maximum,
    // centred on the point.
    EXPECT_FLOAT_EQ(point.camera().zoomPercent, 6400);
    EXPECT_EQ(point.camera().center, (Float2{10, 10}));

    CanvasViewModel later;
    later.updateScene(Bounds{0, 0, 100, 100}, false);
    later.requestFit();
    // There is a scene but no size yet, so the request waits for setViewport and the next
    // fitIfNeeded.
    EXPECT_TRUE(later.needsFit());
    later.setViewport({500, 500});
    later.fitIfNeeded();
    EXPECT_FALSE(later.needsFit());
}

TEST(CanvasViewModel, PrepareFrameSizesAndFits)
{
    CanvasViewModel model;
    model.updateScene(Bounds{0, 0, 100, 100}, true);
    // Points times backing scale, as whole pixels: 400.4 × 2 = 800.8 gives 801, and 0.2 × 2 = 0.4
    // still gives 1, so the frame is not left without height.
    EXPECT_EQ(model.prepareFrame(2, 400.4, 0.2), (Float2{801, 1}));
    EXPECT_FALSE(model.needsFit());
    EXPECT_EQ(model.backingScale(), 2);
    EXPECT_EQ(model.prepareFrame(1, 300, 200), (Float2{300, 200}));
    // The second call also applied the new backing scale, which halves the pixels per millimetre.
    EXPECT_NEAR(model.camera().pixelsPerMMAt100, 2.834645, 1e-5);
}

// Moving to a display of another density changes the pixels per millimetre but not the percentage,
// so the design keeps its size in points.
TEST(CanvasViewModel, BackingScaleKeepsZoomPercent)
{
    CanvasViewModel model;
    model.setViewport({800, 600});
    model.setZoom(300);
    model.setBackingScale(1);
    EXPECT_NEAR(model.camera().pixelsPerMMAt100, 2.834645, 1e-5);
    EXPECT_FLOAT_EQ(model.camera().zoomPercent, 300);
}

} // namespace
} // namespace qm
