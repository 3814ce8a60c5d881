#include "Render/Renderers/CapsuleRasterizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Interiors narrower than about twice this many pixels cost less through the edge loop than
// as a span of their own.
constexpr double kSolidSpanRadius = 3.0;

// The capsule of one line, relative to its start point a: the points within a radius of the
// centre line from a to a + (dx, dy).
struct Capsule {
    double dx;
    double dy;
    double ll;
    double length;
    // Zero length: only the disc around a (the pixel test then takes t = 0 everywhere).
    bool point;
    double invDx;
    double invDy;

    // The x offsets from a where the row at height fy above a lies within rho of the centre
    // line, as [lo, hi]; lo > hi when the row misses. The capsule is convex, so its cut by a
    // row is one interval: the hull of the cuts of the two end discs and of the body.
    void span(double rho, double fy, double& lo, double& hi) const
    {
        lo = kInfinity;
        hi = -kInfinity;
        const double rr = rho * rho;
        double h = rr - fy * fy;
        if (h > 0) {
            const double s = std::sqrt(h);
            lo = -s;
            hi = s;
        }
        if (point)
            return;
        const double e = fy - dy;
        h = rr - e * e;
        if (h > 0) {
            const double s = std::sqrt(h);
            lo = std::min(lo, dx - s);
            hi = std::max(hi, dx + s);
        }
        // Body: the projection onto the centre line falls within it, x·dx + fy·dy in [0, ll],
        // and the distance across it is below rho, |x·dy − fy·dx| < rho·length.
        double blo = -kInfinity;
        double bhi = kInfinity;
        if (dx != 0) {
            double x1 = -fy * dy * invDx;
            double x2 = x1 + ll * invDx;
            if (x1 > x2)
                std::swap(x1, x2);
            blo = x1;
            bhi = x2;
        } else if (fy * dy < 0 || fy * dy > ll) {
            return;
        }
        if (dy != 0) {
            const double c = fy * dx * invDy;
            const double w = rho * length * std::abs(invDy);
            blo = std::max(blo, c - w);
            bhi = std::min(bhi, c + w);
        } else if (std::abs(fy) >= rho) {
            return;
        }
        if (blo <= bhi) {
            lo = std::min(lo, blo);
            hi = std::max(hi, bhi);
        }
    }
};

// The opaque colour `rgb` over the premultiplied pixel d with coverage c of 0…256, each channel
// (s·c + t·(256 − c)) >> 8. Two channels share one 32-bit product: each sum stays below 2^16.
inline unsigned blendOver(unsigned d, unsigned rgb, unsigned c)
{
    const unsigned inv = 256 - c;
    const unsigned srcRB = rgb & 0x00FF00FFu;
    const unsigned srcAG = 0x00FF0000u | ((rgb >> 8) & 0xFFu);
    const unsigned rb = ((srcRB * c + (d & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
    const unsigned ag = (srcAG * c + ((d >> 8) & 0x00FF00FFu) * inv) & 0xFF00FF00u;
    return ag | rb;
}

} // namespace

CapsuleRasterizer::CapsuleRasterizer(QImage& image)
    : bits_(reinterpret_cast<unsigned*>(image.bits())), width_(image.width()), height_(image.height()), rowTop_(0),
      rowBottom_(image.height()), stride_(image.bytesPerLine() / 4)
{
}

void CapsuleRasterizer::setRows(int top, int bottom)
{
    rowTop_ = std::clamp(top, 0, height_);
    rowBottom_ = std::clamp(bottom, rowTop_, height_);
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
    if (bottom < rowTop_ || top > rowBottom_ || right < 0 || left > width_)
        return;
    const int j0 = std::max(rowTop_, static_cast<int>(std::floor(std::max(top, -1.0))));
    const int j1 = std::min(rowBottom_ - 1, static_cast<int>(std::ceil(std::min(bottom, static_cast<double>(height_)))));
    if (j0 > j1)
        return;

    Capsule capsule;
    capsule.dx = bx - ax;
    capsule.dy = by - ay;
    capsule.ll = capsule.dx * capsule.dx + capsule.dy * capsule.dy;
    capsule.point = !(capsule.ll > 1e-12);
    capsule.length = std::sqrt(capsule.ll);
    capsule.invDx = capsule.dx != 0 ? 1.0 / capsule.dx : 0.0;
    capsule.invDy = capsule.dy != 0 ? 1.0 / capsule.dy : 0.0;
    const double invLL = capsule.point ? 0.0 : 1.0 / capsule.ll;

    // The per-pixel test runs in single precision. The spans are widened (outer) and
    // narrowed (interior) by more than its rounding error, so each pixel ends up exactly
    // as the test alone would leave it.
    const double magnitude = std::max({std::abs(ax), std::abs(ay), std::abs(bx), std::abs(by), R});
    const double margin = 1e-3 + 1e-5 * magnitude;
    const double outerR = R + margin;
    const double solidR = R - 1.0 - margin;

    const float fdx = static_cast<float>(capsule.dx), fdy = static_cast<float>(capsule.dy);
    const float fInv = static_cast<float>(invLL);
    const float fR = static_cast<float>(R);
    // Within R − 1 of the centre line the pixel is fully covered.
    const float innerR = fR - 1.0f;
    const float inner = innerR > 0 ? innerR * innerR : -1.0f;
    const float baseX = static_cast<float>(0.5 - ax);
    const unsigned solid = 0xFF000000u | rgb_;
#if defined(__SSE2__)
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128 vdx = _mm_set1_ps(fdx), vdy = _mm_set1_ps(fdy), vInv = _mm_set1_ps(fInv);
    const __m128 vBaseX = _mm_set1_ps(baseX), vR = _mm_set1_ps(fR), vInner = _mm_set1_ps(inner);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), full = _mm_set1_ps(256.0f);
    const __m128i fullInt = _mm_set1_epi32(256), fullPair = _mm_set1_epi32(0x01000100);
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF), highBytes = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i srcRB = _mm_set1_epi32(static_cast<int>(rgb_ & 0x00FF00FFu));
    const __m128i srcAG = _mm_set1_epi32(static_cast<int>(0x00FF0000u | ((rgb_ >> 8) & 0xFFu)));
#endif

    // Pixel centres i + 0.5 whose offset from a lies in [lo, hi], clamped to the image. The
    // bounds are clamped before rounding, so the integer conversions below are floor and ceil.
    const double lowest = -1.0 - ax + 0.5;
    const double highest = static_cast<double>(width_) - ax + 0.5;
    auto pixelRange = [&](double lo, double hi, int& i0, int& i1) {
        const double first = std::clamp(lo, lowest, highest) + ax - 0.5 + 2.0; // 1…width + 2
        const double last = std::clamp(hi, lowest, highest) + ax - 0.5 + 2.0;
        const int firstFloor = static_cast<int>(first);
        i0 = std::max(0, firstFloor + (firstFloor < first ? 1 : 0) - 2);
        i1 = std::min(width_ - 1, static_cast<int>(last) - 2);
    };

    for (int j = j0; j <= j1; ++j) {
        const double py = j + 0.5;
        const double fyd = py - ay;
        double lo, hi;
        // The pixels to visit: within outerR across of the part of the centre line that lies
        // within outerR above or below the row. A little wider than the exact cut, and cheaper.
        {
            double t0 = 0, t1 = 1;
            if (std::abs(capsule.dy) > 1e-9) {
                t0 = (fyd - outerR) * capsule.invDy;
                t1 = (fyd + outerR) * capsule.invDy;
                if (t0 > t1)
                    std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1)
                    continue;
            } else if (std::abs(fyd) > outerR) {
                continue;
            }
            lo = std::min(t0 * capsule.dx, t1 * capsule.dx) - outerR;
            hi = std::max(t0 * capsule.dx, t1 * capsule.dx) + outerR;
        }
        int i0, i1;
        pixelRange(lo, hi, i0, i1);
        if (i0 > i1)
            continue;
        unsigned* row = bits_ + static_cast<qsizetype>(j) * stride_;
        const float fy = static_cast<float>(fyd);
        const float fyDy = fy * fdy;
        // Coverage in 1/256: full within R − 1 of the centre line, R − distance at the edge,
        // none beyond R. The blend with no coverage leaves the pixel as it is, so the loop
        // has no branches and runs four pixels at a time where SSE2 is there.
        // The pixels after `to` up to `spare` lie beyond the capsule (no coverage) or in an
        // interior filled afterwards: the last vector may run on into them.
        auto edge = [&](int from, int to, int spare) {
            int i = from;
#if defined(__SSE2__)
            const __m128 vfy = _mm_set1_ps(fy), vfyDy = _mm_set1_ps(fyDy);
            const int reach = std::min(to + 3, spare);
            for (; i + 3 <= reach; i += 4) {
                const __m128i index = _mm_add_epi32(_mm_set1_epi32(i), lanes);
                const __m128 rx = _mm_add_ps(_mm_cvtepi32_ps(index), vBaseX);
                __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(rx, vdx), vfyDy), vInv);
                t = _mm_min_ps(_mm_max_ps(t, zero), one);
                const __m128 qx = _mm_sub_ps(rx, _mm_mul_ps(t, vdx));
                const __m128 qy = _mm_sub_ps(vfy, _mm_mul_ps(t, vdy));
                const __m128 d2 = _mm_add_ps(_mm_mul_ps(qx, qx), _mm_mul_ps(qy, qy));
                __m128 cover = _mm_mul_ps(_mm_sub_ps(vR, _mm_sqrt_ps(d2)), full);
                cover = _mm_min_ps(_mm_max_ps(cover, zero), full);
                const __m128i inside = _mm_castps_si128(_mm_cmple_ps(d2, vInner));
                const __m128i c = _mm_or_si128(_mm_and_si128(inside, fullInt),
                                               _mm_andnot_si128(inside, _mm_cvttps_epi32(cover)));
                // Each channel in a 16-bit lane: s·c + t·(256 − c) stays below 2^16.
                const __m128i c16 = _mm_or_si128(c, _mm_slli_epi32(c, 16));
                const __m128i inv16 = _mm_sub_epi16(fullPair, c16);
                auto* at = reinterpret_cast<__m128i*>(row + i);
                const __m128i d = _mm_loadu_si128(at);
                const __m128i dRB = _mm_and_si128(d, lowBytes);
                const __m128i dAG = _mm_and_si128(_mm_srli_epi32(d, 8), lowBytes);
                const __m128i rb = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(srcRB, c16), _mm_mullo_epi16(dRB, inv16)), 8);
                const __m128i ag = _mm_and_si128(
                    _mm_add_epi16(_mm_mullo_epi16(srcAG, c16), _mm_mullo_epi16(dAG, inv16)), highBytes);
                _mm_storeu_si128(at, _mm_or_si128(rb, ag));
            }
#else
            (void)spare;
#endif
            for (; i <= to; ++i) {
                const float rx = static_cast<float>(i) + baseX;
                float t = (rx * fdx + fyDy) * fInv;
                t = t < 0 ? 0 : (t > 1 ? 1 : t);
                const float qx = rx - t * fdx, qy = fy - t * fdy;
                const float d2 = qx * qx + qy * qy;
                float cover = (fR - std::sqrt(d2)) * 256.0f;
                cover = cover < 0 ? 0 : (cover > 256 ? 256 : cover);
                const unsigned c = d2 <= inner ? 256u : static_cast<unsigned>(cover);
                row[i] = blendOver(row[i], rgb_, c);
            }
        };
        int s0 = i1 + 1, s1 = i1;
        // A wide interior is filled as a span; a narrow one goes through the edge loop.
        if (solidR > kSolidSpanRadius) {
            double slo, shi;
            capsule.span(solidR, fyd, slo, shi);
            if (slo <= shi) {
                int a0, a1;
                pixelRange(slo, shi, a0, a1);
                if (a0 <= a1) {
                    s0 = std::max(a0, i0);
                    s1 = std::min(a1, i1);
                }
            }
        }
        if (s0 > s1) {
            edge(i0, i1, width_ - 1);
            continue;
        }
        edge(i0, s0 - 1, s1);
        std::fill(row + s0, row + s1 + 1, solid);
        edge(s1 + 1, i1, width_ - 1);
    }
}

} // namespace qm
