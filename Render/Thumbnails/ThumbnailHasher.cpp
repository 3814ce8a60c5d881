#include "Render/Thumbnails/ThumbnailHasher.h"

#include <QPainter>

namespace qm {

std::uint64_t ThumbnailHasher::dHash(const QImage& image)
{
    if (image.isNull())
        return 0;
    // Transparent parts count as white: composite over white first, then reduce with
    // smooth (area-averaging) scaling and convert to grey.
    QImage canvas(image.size(), QImage::Format_RGB32);
    if (canvas.isNull())
        return 0;
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
    }
    const QImage small = canvas.scaled(9, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    if (small.isNull() || small.width() != 9 || small.height() != 8)
        return 0;
    std::uint64_t hash = 0;
    for (int r = 0; r < 8; ++r) {
        const uchar* row = small.constScanLine(r);
        for (int x = 0; x < 8; ++x) {
            const int n = 8 * r + x;
            if (row[x] > row[x + 1])
                hash |= std::uint64_t{1} << (63 - n);
        }
    }
    return hash;
}

} // namespace qm
