/*
 * Pins the 64-bit difference hash on images with known answers: each bit is set where a pixel of
 * the 9 × 8 reduction is brighter than its right neighbour, so flat, transparent and null images
 * give 0.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Render/Thumbnails/ThumbnailHasher.h"

namespace qm {
namespace {

QImage gradient(bool whiteLeft, int w = 90, int h = 80)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int x = 0; x < w; ++x) {
        const int v = whiteLeft ? 255 - x * 255 / (w - 1) : x * 255 / (w - 1);
        for (int y = 0; y < h; ++y)
            img.setPixel(x, y, qRgb(v, v, v));
    }
    return img;
}

TEST(ThumbnailHasher, Vectors)
{
    QImage uniform(64, 64, QImage::Format_RGB32);
    uniform.fill(qRgb(120, 30, 200));
    QImage clear(64, 64, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(ThumbnailHasher::dHash(uniform), 0u);
    EXPECT_EQ(ThumbnailHasher::dHash(clear), 0u);
    EXPECT_EQ(ThumbnailHasher::dHash(gradient(true)), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(ThumbnailHasher::dHash(gradient(false)), 0u);
    EXPECT_EQ(ThumbnailHasher::dHash(QImage()), 0u);

    // Only the top row of the 9 × 8 reduction darkens left to right.
    QImage top(9, 8, QImage::Format_RGB32);
    top.fill(Qt::white);
    for (int x = 0; x < 9; ++x)
        top.setPixel(x, 0, qRgb(255 - x * 25, 255 - x * 25, 255 - x * 25));
    // The top row falls from 255 to 55 in eight steps and sets eight bits, which land in the
    // highest byte; the white rows set none.
    EXPECT_EQ(ThumbnailHasher::dHash(top), 0xFF00000000000000ull);
}

} // namespace
} // namespace qm
