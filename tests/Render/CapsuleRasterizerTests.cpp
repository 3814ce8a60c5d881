/*
 * Checks line drawing with round ends and soft edges by comparing whole images bit for bit. A slow
 * reference applies the coverage rule to each pixel, and the rasterizer must match it over random,
 * very long and off-image lines. The rasterizer then serves as the reference itself: for drawing
 * in row bands, and for the CPU renderer on a scene of many stitches. Lines blend over what is
 * already there, so both images of a pair must start from the same fill and take the lines in the
 * same order.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <random>

#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Renderers/CapsuleRasterizer.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

// End points and width are in pixels, and rgb holds red in bits 16 to 23, green in 8 to 15 and
// blue in 0 to 7.
struct Line {
    QPointF a;
    QPointF b;
    double width;
    unsigned rgb;
};

// The coverage rule itself: every pixel of the image gets the distance test, no spans.
void referenceLine(QImage& image, const Line& line)
{
    const double ax = line.a.x(), ay = line.a.y();
    const double dx = line.b.x() - ax, dy = line.b.y() - ay;
    const double ll = dx * dx + dy * dy;
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    // A line of no length gets 0 here, which keeps t at 0 below, so the distance is measured from
    // point a and the line becomes a round dot.
    const float fInv = static_cast<float>(ll > 1e-12 ? 1.0 / ll : 0.0);
    // Coverage falls from full to none over one pixel, centred on the line's edge. A width of 6
    // gives a radius of 3.5: a pixel centre 2.5 away is fully covered, one 3 away is half covered,
    // and one 3.5 away is untouched.
    const float fR = static_cast<float>(line.width / 2 + 0.5);
    const float innerR = fR - 1.0f;
    // With no fully covered core the value is -1, which a squared distance can't reach, so the
    // test against it below fails for each pixel.
    const float inner = innerR > 0 ? innerR * innerR : -1.0f;
    // Where values are narrowed to float matters. The images are compared exactly, and rounding at
    // another step could move a weight by one and change a channel.
    const float baseX = static_cast<float>(0.5 - ax);
    for (int j = 0; j < image.height(); ++j) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(j));
        const float fy = static_cast<float>(j + 0.5 - ay);
        for (int i = 0; i < image.width(); ++i) {
            const float rx = static_cast<float>(i) + baseX;
            float t = (rx * fdx + fy * fdy) * fInv;
            // Clamping to the segment's ends is what makes the caps round: beyond an end, the
            // distance is taken to the end point.
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const float qx = rx - t * fdx, qy = fy - t * fdy;
            const float d2 = qx * qx + qy * qy;
            if (d2 >= fR * fR)
                continue;
            const float cover = fR - std::sqrt(d2);
            // The weight runs from 0 to 256, not 255, so that full coverage replaces the old
            // colour exactly after the shift by 8. A cover of 0.5 gives 128.
            const int c = d2 <= inner || cover >= 1 ? 256 : static_cast<int>(cover * 256);
            const QRgb d = row[i];
            auto mix = [&](unsigned s, unsigned t) { return (static_cast<int>(s) * c + static_cast<int>(t) * (256 - c)) >> 8; };
            row[i] = qRgba(mix(line.rgb >> 16 & 0xFF, qRed(d)), mix(line.rgb >> 8 & 0xFF, qGreen(d)),
                           mix(line.rgb & 0xFF, qBlue(d)), mix(255, qAlpha(d)));
        }
    }
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // The fill is opaque, and mixing 255 with 255 gives 255 at each weight, so alpha stays put.
    // The three colour channels differ, so a swap between them would show.
    image.fill(qRgba(250, 248, 240, 255));
    return image;
}

// The fixed seed repeats the same list on each run. Starts may lie up to 10 px outside the square
// and ends up to 12 px further along each axis, so lines also cross the borders.
std::vector<Line> randomLines(int count, double size, unsigned seed, double minWidth = 0.05, double maxWidth = 14)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pos(-10, size + 10), len(-12, 12), width(minWidth, maxWidth);
    std::vector<Line> lines;
    for (int k = 0; k < count; ++k) {
        const QPointF a(pos(random), pos(random));
        QPointF b = a + QPointF(len(random), len(random));
        // Three of each seven lines are forced into the special directions, where a slope or a
        // length is zero and span arithmetic would divide by it.
        if (k % 7 == 0)
            b = a; // zero length
        else if (k % 7 == 1)
            b.setY(a.y()); // horizontal
        else if (k % 7 == 2)
            b.setX(a.x()); // vertical
        lines.push_back({a, b, width(random), static_cast<unsigned>(random()) & 0xFFFFFFu});
    }
    return lines;
}

// Only edge pixels are tested per pixel; the interior is filled span by span. Both must
// give exactly what the per-pixel rule gives, for every direction, width and length.
TEST(CapsuleRasterizer, SpansMatchThePerPixelRule)
{
    struct Case {
        double minWidth;
        double maxWidth;
        unsigned seed;
    } cases[] = {
        {0.05, 14, 7},   // thin to wide
        {0.05, 2, 8},    // no interior
        {7, 16, 9},      // interiors filled as spans, with narrow ones near the caps
    };
    for (const auto& c : cases) {
        const auto lines = randomLines(600, 64, c.seed, c.minWidth, c.maxWidth);
        QImage expected = blank(64, 64);
        QImage drawn = blank(64, 64);
        CapsuleRasterizer rasterizer(drawn);
        for (const auto& line : lines) {
            referenceLine(expected, line);
            rasterizer.setColor(line.rgb);
            rasterizer.drawLine(line.a, line.b, line.width);
        }
        // The images are compared after all 600 lines of a case, so a mismatch tells which range
        // of widths failed but not which line.
        EXPECT_EQ(drawn, expected) << "widths " << c.minWidth << "…" << c.maxWidth;
    }
}

TEST(CapsuleRasterizer, LongAndOffImageLines)
{
    // Very long lines put float precision under strain, since t is then a tiny fraction of the
    // length. The last line is a dot of radius 0.505 whose nearest pixel centres are 0.707 away,
    // so it must leave the image unchanged.
    const std::vector<Line> lines{
        {{-5000, 10.3}, {5000, 40.7}, 6, 0x102030},
        {{31.5, -1e6}, {33.25, 1e6}, 3, 0x405060},
        {{-100, -100}, {200, 200}, 1.5, 0x708090},
        {{-50, 20}, {-20, 30}, 4, 0xA0B0C0}, // wholly left of the image
        {{10, 10}, {10, 10}, 0.01, 0xD0E0F0},
    };
    QImage expected = blank(48, 48);
    QImage drawn = blank(48, 48);
    CapsuleRasterizer rasterizer(drawn);
    for (const auto& line : lines) {
        referenceLine(expected, line);
        rasterizer.setColor(line.rgb);
        rasterizer.drawLine(line.a, line.b, line.width);
    }
    EXPECT_EQ(drawn, expected);
}

TEST(CapsuleRasterizer, RowBandsComposeToTheWholeImage)
{
    const auto lines = randomLines(300, 50, 11);
    QImage whole = blank(50, 50);
    QImage banded = blank(50, 50);
    CapsuleRasterizer all(whole);
    for (const auto& line : lines) {
        all.setColor(line.rgb);
        all.drawLine(line.a, line.b, line.width);
    }
    // Bands take the top row and leave out the bottom one, so neighbours share a number without
    // sharing a row. A row drawn twice would blend twice and differ. Two of the bands are a single
    // row high.
    for (auto [top, bottom] : std::vector<std::pair<int, int>>{{0, 7}, {7, 8}, {8, 30}, {30, 49}, {49, 50}}) {
        CapsuleRasterizer band(banded);
        band.setRows(top, bottom);
        // Each band goes through the full list in the original order, because the colour of a
        // pixel depends on which line covers it last.
        for (const auto& line : lines) {
            band.setColor(line.rgb);
            band.drawLine(line.a, line.b, line.width);
        }
    }
    EXPECT_EQ(banded, whole);
}

// A scene large enough to be drawn on several threads gives the image of one pass.
TEST(CPUStitchRenderer, ThreadedDrawingMatchesOnePass)
{
    // The Qt application object has to exist before the renderer is used.
    test::guiApp();
    StitchSequence s;
    std::mt19937 random(5);
    for (int b = 0; b < 4; ++b) {
        s.colors.push_back({RGB(static_cast<std::uint8_t>(60 * b), 90, static_cast<std::uint8_t>(200 - 40 * b))});
        StitchBlock block(b);
        // A wandering run of stitches up to 2 mm long over 60 × 40 mm.
        std::int32_t x = 300, y = 200;
        for (int i = 0; i < 6000; ++i) {
            // Each step is -20 to 20 units of a tenth of a millimetre per axis, and the clamp
            // keeps the walk inside the area.
            x = std::clamp<std::int32_t>(x + static_cast<std::int32_t>(random() % 41) - 20, 0, 600);
            y = std::clamp<std::int32_t>(y + static_cast<std::int32_t>(random() % 41) - 20, 0, 400);
            block.append(Stitch::stitchTo({x, y}));
        }
        s.blocks.push_back(std::move(block));
    }
    const StitchScene scene{s};
    // Below this size the comparison could pass without the drawing being split, so the test stops
    // here if the scene turns out smaller.
    ASSERT_GT(scene.segments().size(), 20000u);
    RenderOptions options = RenderOptions::defaults();
    const QImage image = CPUStitchRenderer().render(scene, QSizeF(300, 220), options);

    QImage expected(300, 220, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    // The expected image repeats the renderer's own steps: a white ground, a viewport fitted with
    // the same padding, and the segments in scene order.
    const Viewport vp = Viewport::fitting(scene, 300, 220, options.padding);
    CapsuleRasterizer one(expected);
    for (const auto& seg : scene.segments()) {
        const QColor c = QColor::fromRgbF(seg.color.r, seg.color.g, seg.color.b, 1.0f);
        one.setColor(static_cast<unsigned>(c.rgb()) & 0xFFFFFFu);
        const Float2 a = vp.toPixels(seg.a), b = vp.toPixels(seg.b);
        // Threads thinner than a pixel are drawn one pixel wide, so the expected image needs the
        // same lower limit.
        one.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y),
                     std::max(1.0, static_cast<double>(vp.scale * options.threadWidthMM)));
    }
    EXPECT_EQ(image, expected);
    if (!test::renderDir().empty())
        image.save(QString::fromStdString(test::renderDir() + "/threaded-walk.cpu.png"));
}

} // namespace
} // namespace qm
