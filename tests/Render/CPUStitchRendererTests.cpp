/*
 * Draws small hand-made stitch scenes with the CPU renderer and checks single pixels, pixel counts
 * or mean colours of the QImage that comes back. Stitch coordinates are tenths of a millimetre,
 * while viewports give pixels per millimetre and a pixel offset, so x = 100 at scale 2 and offset
 * 5 lands on pixel 25. Thread colours are checked with a tolerance because edges are blended. The
 * last test needs no expected colours, since it compares two renders with each other. Two tests
 * also save pictures when a render directory is set.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <random>

#include "Engine/Document/ArtworkAssets.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

using test::polylineBlock;

StitchScene lineScene(Float4* colour = nullptr)
{
    StitchSequence s;
    s.colors = {{RGB(200, 20, 20)}};
    s.blocks.push_back(polylineBlock(0, {{0, 0}, {100, 0}}));
    StitchScene scene{s};
    if (colour)
        *colour = scene.colors()[0];
    return scene;
}

// Pixels that stand out from the background by more than a faint shade.
int visiblePixels(const QImage& image, QRgb background)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // The largest difference in one channel decides. Cream (250, 248, 235) on white
            // differs by 20 at most, under the limit of 40, so its edge is counted but not the
            // thread itself.
            const int d = std::max({std::abs(qRed(px) - qRed(background)), std::abs(qGreen(px) - qGreen(background)),
                                    std::abs(qBlue(px) - qBlue(background))});
            if (d > 40)
                ++count;
        }
    return count;
}

// Every thread colour shows on every background the program draws on: a thread too close
// to the background gets an edge, a thread that stands out is drawn as it is.
TEST(CPUStitchRenderer, ThreadsCloseToTheBackgroundGetAnEdge)
{
    struct Case {
        const char* label;
        RGB thread;
        RenderBackground background;
        bool edged;
    };
    const Case cases[] = {
        {"white on white", RGB(255, 255, 255), RenderBackground::white(), true},
        {"cream on white", RGB(250, 248, 235), RenderBackground::white(), true},
        {"white on the card grey", RGB(255, 255, 255), RenderBackground::color({0.97f, 0.97f, 0.97f, 1}), true},
        {"black on black", RGB(0, 0, 0), RenderBackground::color({0, 0, 0, 1}), true},
        {"navy on black", RGB(10, 10, 60), RenderBackground::color({0, 0, 0, 1}), true},
        {"red on white", RGB(200, 20, 20), RenderBackground::white(), false},
        {"mid grey on white", RGB(150, 150, 150), RenderBackground::white(), false},
    };
    CPUStitchRenderer r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StitchSequence s;
        s.colors = {{c.thread}};
        // 20 mm at scale 2 from offset (10, 10): the thread runs from pixel (10, 10) to (50, 10).
        s.blocks.push_back(polylineBlock(0, {{0, 0}, {100, 0}, {200, 0}}));
        const RenderOptions o(c.background, 1.0f, false, 0.05);
        const QImage img = r.render(StitchScene(s), QSizeF(60, 20), o, Viewport(2, {10, 10}));
        // Read from the image, 8 pixels away from the thread, so that rounding of the float
        // background colours does not matter.
        const QRgb bg = img.pixel(2, 2);
        // A 2-pixel thread 40 pixels long: about 80 pixels of it, with its edge twice that.
        EXPECT_GE(visiblePixels(img, bg), 60);
        if (!c.edged) {
            EXPECT_TRUE(test::isOpaqueColour(img.pixel(30, 10), c.thread.r, c.thread.g, c.thread.b, 40));
            EXPECT_EQ(img.pixel(30, 14), bg) << "no edge beyond the thread";
        }
    }
    if (!test::renderDir().empty()) {
        StitchSequence s;
        s.colors = {{RGB(255, 255, 255)}, {RGB(250, 245, 230)}, {RGB(200, 20, 20)}, {RGB(0, 0, 0)}};
        for (int k = 0; k < 4; ++k) {
            StitchBlock block(k);
            // Odd rows run backwards, which gives one continuous zigzag: 0 to 200, then 200 to 0
            // one row (0.6 mm) further down. Twelve rows take 6.6 mm of the 10 mm between blocks,
            // so background shows between the colours.
            for (int row = 0; row < 12; ++row)
                for (int x : {0, 200})
                    block.append(Stitch::stitchTo(Point(row % 2 ? 200 - x : x, k * 100 + row * 6)));
            s.blocks.push_back(block);
        }
        r.render(StitchScene(s), QSizeF(256, 256), RenderOptions::thumbnail())
            .save(QString::fromStdString(test::renderDir() + "/threads-on-white.png"));
    }
}

// A square fill of `sideMM` at (x, y) millimetres: rows 0.4 mm apart, stitches of about 3 mm.
StitchBlock squareFill(std::int64_t colorIndex, double x, double y, double sideMM)
{
    StitchBlock block(colorIndex);
    // Both counts are cut to whole numbers: a side of 20 mm gives 50 row steps, so 51 rows, and 6
    // stitches of 3.3 mm. The side must be at least 3 mm, or the division by stitches below has a
    // zero divisor.
    const int rows = static_cast<int>(sideMM / 0.4);
    const int stitches = static_cast<int>(sideMM / 3);
    for (int row = 0; row <= rows; ++row) {
        const double rowY = y + row * 0.4;
        for (int k = 0; k <= stitches; ++k) {
            // Rows alternate direction; stitch ends shift from row to row, as in a tatami fill.
            const double t = std::min(1.0, (k + (row % 3) / 3.0) / stitches);
            // Mirrors odd rows so that each starts near the end of the one before. In row 1 the
            // first t is (0 + 1/3) / 6 = 0.056, so along is 0.944 and the stitch lies 18.9 mm into
            // a 20 mm side; the last t would be 1.056 and is capped at 1.
            const double along = row % 2 ? 1 - t : t;
            block.append(Stitch::stitchTo(
                Point(static_cast<std::int32_t>(std::lround((x + along * sideMM) * 10)), static_cast<std::int32_t>(std::lround(rowY * 10)))));
        }
    }
    return block;
}

struct MeanColour {
    double r = 0, g = 0, b = 0;
    double distance(const MeanColour& o) const { return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)}); }
};

MeanColour meanColour(const QImage& image, const QRectF& area)
{
    MeanColour sum;
    int count = 0;
    // Takes only pixels wholly inside the area: from 10.3 to 14.7 these are 11, 12 and 13. The
    // area must lie inside the image, since nothing is clipped.
    for (int y = static_cast<int>(std::ceil(area.top())); y < static_cast<int>(area.bottom()); ++y)
        for (int x = static_cast<int>(std::ceil(area.left())); x < static_cast<int>(area.right()); ++x) {
            const QRgb px = image.pixel(x, y);
            sum.r += qRed(px);
            sum.g += qGreen(px);
            sum.b += qBlue(px);
            ++count;
        }
    // An area without a whole pixel gives black instead of dividing by zero.
    if (count > 0) {
        sum.r /= count;
        sum.g /= count;
        sum.b /= count;
    }
    return sum;
}

// Pale threads in thumbnails keep their colour and lightness, stay apart from each other and
// show against the white card by an edge around the sewn area, at every thumbnail size.
TEST(CPUStitchRenderer, PaleThreadsKeepTheirColourInThumbnails)
{
    const RGB threads[] = {RGB(255, 255, 255), RGB(0xE8, 0xE8, 0xE8), RGB(0xF0, 0xF8, 0xFF), RGB(0xFF, 0xE4, 0xE1)};
    const char* names[] = {"white", "light grey", "alice blue", "misty rose"};
    StitchSequence sequence;
    constexpr double side = 20;
    for (int k = 0; k < 4; ++k) {
        sequence.colors.push_back({threads[k]});
        sequence.blocks.push_back(squareFill(k, (k % 2) * (side + 6), (k / 2) * (side + 6), side));
    }
    const StitchScene scene(sequence);
    CPUStitchRenderer renderer;
    for (int size : {128, 256, 1024}) {
        SCOPED_TRACE(size);
        const RenderOptions& options = RenderOptions::thumbnail();
        const QImage image = renderer.render(scene, QSizeF(size, size), options);
        if (!test::renderDir().empty())
            image.save(QString::fromStdString(test::renderDir() + "/pale-threads-" + std::to_string(size) + ".png"));
        // The render got no viewport, so the fit is worked out here from the same scene, size and
        // padding; the positions below depend on both agreeing.
        const Viewport vp = Viewport::fitting(scene, size, size, options.padding);
        std::vector<MeanColour> means;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(names[k]);
            const double x = (k % 2) * (side + 6), y = (k / 2) * (side + 6);
            // Samples the square 2 mm in from its sides, so that the edge drawn around it does not
            // darken the mean.
            const Float2 a = vp.toPixels({static_cast<float>(x + 2), static_cast<float>(y + 2)});
            const Float2 b = vp.toPixels({static_cast<float>(x + side - 2), static_cast<float>(y + side - 2)});
            const MeanColour mean = meanColour(image, QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)));
            const MeanColour thread{double(threads[k].r), double(threads[k].g), double(threads[k].b)};
            EXPECT_LE(mean.distance(thread), 12) << mean.r << " " << mean.g << " " << mean.b;
            means.push_back(mean);
            // The sewn area's outline shows on the card: darker pixels along its left edge.
            const Float2 edgeTop = vp.toPixels({static_cast<float>(x), static_cast<float>(y + 4)});
            const Float2 edgeBottom = vp.toPixels({static_cast<float>(x), static_cast<float>(y + side - 4)});
            // Searches from 3 pixels outside the edge to 1 inside. The darkest of the four threads
            // has a grey value of 232, so 200 or less points to the outline and not to the thread.
            int darkest = 255;
            for (int py = static_cast<int>(edgeTop.y); py < static_cast<int>(edgeBottom.y); ++py)
                for (int px = static_cast<int>(edgeTop.x) - 3; px <= static_cast<int>(edgeTop.x) + 1; ++px)
                    darkest = std::min(darkest, qGray(image.pixel(px, py)));
            EXPECT_LE(darkest, 200);
        }
        // Apart from each other by at least half of what sets the threads apart.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                // White and light grey are 23 apart, so their drawn means must differ by at least
                // 11.5; drawing all pale threads in one shade would fail here.
                const MeanColour ti{double(threads[i].r), double(threads[i].g), double(threads[i].b)};
                const MeanColour tj{double(threads[j].r), double(threads[j].g), double(threads[j].b)};
                EXPECT_GE(means[i].distance(means[j]), ti.distance(tj) / 2) << names[i] << " / " << names[j];
            }
    }
}

TEST(CPUStitchRenderer, PixelSizeRounding)
{
    CPUStitchRenderer r;
    StitchScene scene = lineScene();
    // A size of zero still gives one pixel, because a QImage without pixels is a null image. Other
    // sizes round to the nearest pixel.
    EXPECT_EQ(r.render(scene, QSizeF(0, 0)).size(), QSize(1, 1));
    EXPECT_EQ(r.render(scene, QSizeF(99.5, 20.4)).size(), QSize(100, 20));
}

TEST(CPUStitchRenderer, SegmentLandsOnMappedPixels)
{
    // (0,0)-(10,0) mm at scale 2 and offset (5,5): a line from pixel (5,5) to (25,5).
    CPUStitchRenderer r;
    RenderOptions o(RenderBackground::white(), 2.0f, false, 0.05);
    QImage img = r.render(lineScene(), QSizeF(40, 12), o, Viewport(2, {5, 5}));
    EXPECT_TRUE(test::isOpaqueColour(img.pixel(15, 5), 200, 20, 20, 40));
    EXPECT_TRUE(test::isOpaqueColour(img.pixel(6, 5), 200, 20, 20, 60));
    // The thread is 2 mm wide, 4 pixels here, so it reaches from y = 3 to 7: row 9 is below it,
    // and column 32 lies 7 pixels past its end.
    EXPECT_TRUE(test::isOpaqueColour(img.pixel(15, 9), 255, 255, 255));
    EXPECT_TRUE(test::isOpaqueColour(img.pixel(32, 5), 255, 255, 255));
}

TEST(CPUStitchRenderer, BackgroundsAndOpaqueThreads)
{
    CPUStitchRenderer r;
    StitchSequence s;
    s.blocks.push_back(polylineBlock(5, {{0, 0}, {100, 0}})); // out of range: default colour 0
    StitchScene scene{s};
    struct Case {
        RenderBackground bg;
        // Both describe pixel (0, 0), far from the thread. For fabric the corner is only a lower
        // limit, since the weave changes the shade: 0.86 × 255 = 219.
        int alpha;
        QRgb corner;
    } cases[] = {
        {RenderBackground::transparent(), 0, 0},
        {RenderBackground::color({0, 0, 1, 0}), 0, 0},
        // Fabric: the tint shaded by the weave, between 86 % and full strength.
        {RenderBackground::fabricTinted(render::FabricPreset::felt, {0, 1, 0, 1}), 255, qRgba(0, 219, 0, 255)},
        {RenderBackground::white(), 255, qRgba(255, 255, 255, 255)},
    };
    for (const auto& c : cases) {
        RenderOptions o(c.bg, 1.0f, false, 0.05);
        QImage img = r.render(scene, QSizeF(50, 50), o, Viewport(4, {5, 25}));
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), c.alpha);
        if (c.bg.kind == RenderBackground::Kind::fabric) {
            EXPECT_EQ(qRed(img.pixel(0, 0)), 0);
            EXPECT_EQ(qBlue(img.pixel(0, 0)), 0);
            EXPECT_GE(qGreen(img.pixel(0, 0)), qGreen(c.corner));
        } else {
            EXPECT_EQ(img.pixel(0, 0), c.corner);
        }
        EXPECT_EQ(qAlpha(img.pixel(25, 25)), 255) << "threads are stroked opaque";
    }
}

TEST(CPUStitchRenderer, VisibleSegmentsAndJumps)
{
    CPUStitchRenderer r;
    StitchSequence s;
    // In pixels under the viewport below: a stitch from (5, 5) to (25, 5), a jump down to (25, 25)
    // and a stitch back to (5, 25).
    StitchBlock b(0);
    b.append(Stitch::stitchTo({0, 0}));
    b.append(Stitch::stitchTo({100, 0}));
    b.append(Stitch::jumpTo({100, 100}));
    b.append(Stitch::stitchTo({0, 100}));
    s.colors = {{RGB(0, 0, 0)}};
    s.blocks.push_back(b);
    StitchScene scene{s};
    auto black = [&](const QImage& img, int x, int y) { return qRed(img.pixel(x, y)) < 80; };
    Viewport vp(2, {5, 5});
    // A negative count acts like zero: the stitch is not drawn. The jump still is, as the count
    // does not hide it.
    for (std::int64_t visible : {-3, 0}) {
        RenderOptions o(RenderBackground::white(), 0.5f, true, 0.05);
        o.visibleSegments = visible;
        QImage img = r.render(scene, QSizeF(30, 30), o, vp);
        EXPECT_FALSE(black(img, 15, 5));
        // The jump is grey and dashed: (25, 5)-(25, 25).
        int grey = 0;
        // These are 19 rows; a solid line would mark each one and a hidden jump none, so a count
        // from 4 to 18 shows dashes.
        for (int y = 6; y < 25; ++y)
            grey += qRed(img.pixel(25, y)) < 250;
        EXPECT_GT(grey, 3);
        EXPECT_LT(grey, 19);
    }
    RenderOptions all(RenderBackground::white(), 1.0f, false, 0.05);
    all.visibleSegments = 99;
    QImage img = r.render(scene, QSizeF(30, 30), all, vp);
    EXPECT_TRUE(black(img, 15, 5));
    EXPECT_TRUE(black(img, 15, 25));
    EXPECT_EQ(img.pixel(25, 15), qRgba(255, 255, 255, 255)) << "jumps hidden";
}

TEST(CPUStitchRenderer, ThinLinesAreOnePixel)
{
    CPUStitchRenderer r;
    RenderOptions o(RenderBackground::white(), 0.1f, false, 0.05);
    // The offset of 5.5 centres the thread in pixel row 5; at 5 it would straddle rows 4 and 5.
    // Drawn at its true 0.2 pixels, green would stay near 208 instead of falling below 60.
    QImage img = r.render(lineScene(), QSizeF(40, 12), o, Viewport(2, {5, 5.5f}));
    // 0.2 px requested: one pixel row covered.
    EXPECT_LT(qGreen(img.pixel(15, 5)), 60);
    EXPECT_EQ(img.pixel(15, 7), qRgba(255, 255, 255, 255));
}

RasterRenderLayer redLayer(double opacity, bool visible, std::string path = "assets/artwork/a.png")
{
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0));
    ArtworkLayer layer(Uuid::random(), std::move(path), "red", 10, 10);
    layer.tx = 2;
    layer.ty = 2;
    layer.opacity = opacity;
    layer.visible = visible;
    return {layer, image};
}

TEST(CPUStitchRenderer, ArtworkPlacementOpacityAndValidation)
{
    CPUStitchRenderer r;
    StitchScene empty{StitchSequence{}};
    RenderOptions o(RenderBackground::white(), 0.5f, false, 0);
    Viewport vp(2, {0, 0});
    QImage img = r.render(empty, QSizeF(40, 40), o, vp, {redLayer(1, true)});
    EXPECT_TRUE(test::isOpaqueColour(img.pixel(10, 10), 255, 0, 0));
    EXPECT_EQ(img.pixel(2, 2), qRgba(255, 255, 255, 255));
    EXPECT_EQ(img.pixel(30, 30), qRgba(255, 255, 255, 255));
    QImage half = r.render(empty, QSizeF(40, 40), o, vp, {redLayer(0.5, true)});
    EXPECT_TRUE(test::isOpaqueColour(half.pixel(10, 10), 255, 128, 128, 3));
    // Hidden and transparent layers are skipped without validation.
    QImage none = r.render(empty, QSizeF(40, 40), o, vp, {redLayer(1, false, "../x"), redLayer(0, true, "../x")});
    EXPECT_EQ(none.pixel(10, 10), qRgba(255, 255, 255, 255));
    // One bad path among the layers to be drawn makes the whole call throw, even after a valid
    // layer.
    EXPECT_THROW(r.render(empty, QSizeF(40, 40), o, vp, {redLayer(1, true), redLayer(1, true, "../evil.png")}),
                 RasterArtwork::Error);
}

TEST(CPUStitchRenderer, TiltMapsThroughTheProjection)
{
    CPUStitchRenderer r;
    StitchSequence s;
    s.colors = {{RGB(0, 0, 0)}};
    // A horizontal line 10 mm above the view centre: under tilt it moves toward the centre.
    s.blocks.push_back(polylineBlock(0, {{-200, -100}, {200, -100}}));
    StitchScene scene{s};
    RenderOptions o(RenderBackground::white(), 0.5f, false, 0);
    o.tilt = TiltProjection(30);
    Viewport vp(5, {100, 100});
    QImage img = r.render(scene, QSizeF(200, 200), o, vp);
    // Untilted, the line would lie at y = 100 - 5 × 10 = 50. The expected row comes from the same
    // projection the options carry, so this checks that the renderer follows it, not the
    // projection's formula.
    const Float2 expected = o.tilt.projectPixels(vp.toPixels({0, -10}), 200, 200);
    EXPECT_GT(expected.y, 51);
    EXPECT_LT(qRed(img.pixel(100, static_cast<int>(std::round(expected.y)))), 100);
    EXPECT_EQ(img.pixel(100, 50), qRgba(255, 255, 255, 255));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A large scene seen from close up draws only the threads near the view; the image must be
// the one drawn from every thread. Far stitches come first (in other colours, so colour runs
// are skipped too), then long threads whose ends lie far outside the view on both sides, then
// stitches inside the view; the reference scene holds the last two blocks only, too few
// threads to be drawn in parts.
TEST(CPUStitchRenderer, ZoomedViewOfALargeSceneEqualsTheViewOfWhatItShows)
{
    // The near stitches are pale: their runs are edged, edges first, so a run split by threads
    // of another colour outside the view must still be drawn as two runs.
    std::vector<ColorStop> colours = {{RGB(200, 20, 20)}, {RGB(255, 255, 255)}, {RGB(250, 250, 246)},
                                      {RGB(20, 160, 60)}};
    // The fixed seed gives the same scene on every run. The block makers below share and advance
    // this generator, so calling one twice gives different stitches.
    std::mt19937 random(7);
    auto far = [&] {
        StitchBlock block(0);
        block.append(Stitch::jumpTo({20000, 20000}));
        for (int i = 0; i < 6000; ++i)
            block.append(Stitch::stitchTo({20000 + static_cast<std::int32_t>(random() % 20000),
                                           20000 + static_cast<std::int32_t>(random() % 20000)}));
        return block;
    };
    auto farOther = [&](int count) {
        StitchBlock block(3);
        block.append(Stitch::jumpTo({-20000, -20000}));
        for (int i = 0; i < count; ++i)
            block.append(Stitch::stitchTo({-20000 - static_cast<std::int32_t>(random() % 9000),
                                           -20000 - static_cast<std::int32_t>(random() % 9000)}));
        return block;
    };
    // Forty threads from side to side, each ending 0.5 mm lower, with both ends 3 m out. Choosing
    // threads by their end points alone would lose them.
    StitchBlock crossing(1);
    crossing.append(Stitch::jumpTo({-30000, 10}));
    for (int i = 0; i < 40; ++i)
        crossing.append(Stitch::stitchTo({i % 2 ? -30000 : 30000, 10 + 5 * i}));
    auto nearBlock = [&](int count) {
        StitchBlock block(2);
        block.append(Stitch::jumpTo({0, 0}));
        for (int i = 0; i < count; ++i)
            block.append(Stitch::stitchTo({static_cast<std::int32_t>(random() % 200),
                                           static_cast<std::int32_t>(random() % 200)}));
        return block;
    };
    // Built once and copied into both scenes; a second call would draw new random numbers and the
    // two images could not match.
    const StitchBlock near = nearBlock(500);
    const StitchBlock between = farOther(600);
    const StitchBlock nearAgain = nearBlock(300);

    StitchSequence all;
    all.colors = colours;
    all.blocks = {far(), farOther(700), crossing, near, between, nearAgain};
    StitchSequence shown;
    shown.colors = colours;
    shown.blocks = {crossing, near, between, nearAgain};
    const StitchScene large(all);
    const StitchScene small(shown);
    // The far blocks come first, so this is the number of leading segments that only the large
    // scene has. The casts keep the subtraction signed.
    const std::int64_t hidden =
        static_cast<std::int64_t>(large.segments().size()) - static_cast<std::int64_t>(small.segments().size());
    // Guards the premise: the large scene must exceed the size at which drawing is split up, and
    // the reference must stay under it.
    ASSERT_GT(large.segments().size(), 4096u);
    ASSERT_LT(small.segments().size(), 4096u);

    struct Case {
        const char* label;
        Viewport viewport;
        std::optional<std::int64_t> visibleFromShown;
    };
    // 800 pixels at scale 40 show 20 mm, the whole area of the near stitches; at 640 with offset
    // -3000 the view runs from 4.7 to 5.9 mm. The stops count through crossing, near, between and
    // nearAgain, roughly 40, 500, 600 and 300 segments, so 1300 falls in nearAgain.
    const Case cases[] = {
        {"whole near area", Viewport(40, {0, 0}), std::nullopt},
        {"a corner at 16 times the zoom", Viewport(640, {-3000, -3000}), std::nullopt},
        {"playback stopped inside the near stitches", Viewport(40, {0, 0}), 300},
        {"playback stopped inside the second near block", Viewport(40, {0, 0}), 1300},
        {"playback stopped inside the crossing threads", Viewport(40, {0, 0}), 20},
    };
    CPUStitchRenderer r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RenderOptions options = RenderOptions::defaults();
        options.background = RenderBackground::white();
        RenderOptions reference = options;
        if (c.visibleFromShown) {
            // The large scene counts its far segments first, so adding them makes both renders
            // stop at the same thread.
            options.visibleSegments = *c.visibleFromShown + hidden;
            reference.visibleSegments = *c.visibleFromShown;
        }
        const QImage drawn = r.render(large, QSizeF(800, 800), options, c.viewport);
        const QImage expected = r.render(small, QSizeF(800, 800), reference, c.viewport);
        EXPECT_TRUE(drawn == expected);
        // Two blank images would be equal as well, so something must show. The near threads are
        // within 9 of white and do not count themselves; their edges do.
        EXPECT_GT(visiblePixels(expected, qRgb(255, 255, 255)), 0);
    }
}

} // namespace
} // namespace qm
