#include "Render/Renderers/CapsuleRasterizer.h"

#include <algorithm>
#include <cmath>

namespace qm {

CapsuleRasterizer::CapsuleRasterizer(QImage& image)
    : bits_(reinterpret_cast<unsigned*>(image.bits())), width_(image.width()), height_(image.height()),
      stride_(image.bytesPerLine() / 4)
{
}

inline void CapsuleRasterizer::blend(unsigned* pixel, int coverage) const
{
    // coverage 0…256; source is the opaque colour scaled by coverage (premultiplied).
    if (coverage >= 256) {
        *pixel = 0xFF000000u | rgb_;
        return;
    }
    const unsigned d = *pixel;
    const int inv = 256 - coverage;
    auto mix = [&](int shift) {
        const int s = static_cast<int>((rgb_ >> shift) & 0xFF);
        const int t = static_cast<int>((d >> shift) & 0xFF);
        return static_cast<unsigned>((s * coverage + t * inv) >> 8) << shift;
    };
    const int da = static_cast<int>(d >> 24);
    const unsigned a = static_cast<unsigned>((255 * coverage + da * inv) >> 8);
    *pixel = (a << 24) | mix(16) | mix(8) | mix(0);
}

void CapsuleRasterizer::drawLine(QPointF a, QPointF b, double width)
{
    const double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || !(width > 0))
        return;
    const double r = width / 2;
    const double R = r + 0.5;
    const double top = std::min(ay, by) - R;
    const double bottom = std::max(ay, by) + R;
    const double left = std::min(ax, bx) - R;
    const double right = std::max(ax, bx) + R;
    if (bottom < 0 || top > height_ || right < 0 || left > width_)
        return;
    const double dx = bx - ax, dy = by - ay;
    const double ll = dx * dx + dy * dy;
    const double invLL = ll > 1e-12 ? 1.0 / ll : 0.0;
    const int j0 = std::max(0, static_cast<int>(std::floor(top)));
    const int j1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
    for (int j = j0; j <= j1; ++j) {
        const double py = j + 0.5;
        // The part of the centre line within R of this row bounds the span to visit.
        double t0 = 0, t1 = 1;
        if (std::abs(dy) > 1e-9) {
            t0 = (py - R - ay) / dy;
            t1 = (py + R - ay) / dy;
            if (t0 > t1)
                std::swap(t0, t1);
            t0 = std::max(t0, 0.0);
            t1 = std::min(t1, 1.0);
            if (t0 > t1)
                continue;
        } else if (std::abs(ay - py) > R) {
            continue;
        }
        const double xa = ax + t0 * dx, xb = ax + t1 * dx;
        const int i0 = std::max(0, static_cast<int>(std::floor(std::min(xa, xb) - R)));
        const int i1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(xa, xb) + R)));
        unsigned* row = bits_ + static_cast<qsizetype>(j) * stride_;
        const float fy = static_cast<float>(py - ay);
        const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
        const float fInv = static_cast<float>(invLL);
        const float fR = static_cast<float>(R);
        const float outer = fR * fR;
        // Within R − 1 of the centre line the pixel is fully covered: no square root needed.
        const float innerR = fR - 1.0f;
        const float inner = innerR > 0 ? innerR * innerR : -1.0f;
        const float baseX = static_cast<float>(0.5 - ax);
        for (int i = i0; i <= i1; ++i) {
            const float rx = static_cast<float>(i) + baseX;
            float t = (rx * fdx + fy * fdy) * fInv;
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            const float qx = rx - t * fdx, qy = fy - t * fdy;
            const float d2 = qx * qx + qy * qy;
            if (d2 >= outer)
                continue;
            if (d2 <= inner) {
                row[i] = 0xFF000000u | rgb_;
                continue;
            }
            const float cover = fR - std::sqrt(d2);
            blend(row + i, cover >= 1 ? 256 : static_cast<int>(cover * 256));
        }
    }
}

} // namespace qm
