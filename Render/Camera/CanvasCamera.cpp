/*
 * Holds the arithmetic that ties view pixels to design points. A pixel is the view's middle plus
 * the design point's distance from center times scale(). Zooming, stepping and fitting pass the
 * new percentage through clampZoom, which keeps it between the two limits.
 */
#include "Render/Camera/CanvasCamera.h"

#include <algorithm>

namespace qm {

float CanvasCamera::clampZoom(float percent)
{
    // Written as a negation so that NaN also ends at the minimum.
    if (!(percent > minZoomPercent))
        return minZoomPercent;
    if (percent > maxZoomPercent)
        return maxZoomPercent;
    return percent;
}

void CanvasCamera::setZoom(float percent)
{
    zoomPercent = clampZoom(percent);
}

Viewport CanvasCamera::viewport(double width, double height) const
{
    const float s = scale();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {s, {w / 2 - center.x * s, h / 2 - center.y * s}};
}

void CanvasCamera::zoom(float factor, Float2 anchor, double width, double height)
{
    const float s0 = scale();
    zoomPercent = clampZoom(zoomPercent * factor);
    const float s1 = scale();
    const Float2 h{static_cast<float>(width) / 2, static_cast<float>(height) / 2};
    // The design point under the anchor at the old and the new scale; moving the centre by the
    // difference puts it back there. When the clamp leaves the zoom unchanged, the centre stays
    // too.
    const Float2 before = (anchor - (h - center * s0)) / s0;
    const Float2 after = (anchor - (h - center * s1)) / s1;
    center = center + (before - after);
}

void CanvasCamera::stepZoom(int direction, Float2 anchor, double width, double height)
{
    float target;
    if (direction > 0) {
        target = maxZoomPercent;
        for (float step : steps) {
            // The 0.01 margin keeps rounding from choosing the current step again: at 99.995 the
            // next step in is 150, not 100.
            if (step > zoomPercent + 0.01f) {
                target = step;
                break;
            }
        }
    } else {
        target = minZoomPercent;
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (*it < zoomPercent - 0.01f) {
                target = *it;
                break;
            }
        }
    }
    zoom(target / zoomPercent, anchor, width, height);
}

void CanvasCamera::pan(Float2 delta)
{
    center = center - delta / scale();
}

void CanvasCamera::fit(const Bounds& b, double width, double height, double padding)
{
    if (b.isEmpty() || !(width > 0) || !(height > 0))
        return;
    const float wv = static_cast<float>(width);
    const float hv = static_cast<float>(height);
    // Bounds are in tenths of a millimetre; 64-bit subtraction avoids overflow between far ends.
    float w = static_cast<float>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0f;
    float h = static_cast<float>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0f;
    if (w <= 0.01f)
        w = 0.01f;
    if (h <= 0.01f)
        h = 0.01f;
    // Padding is a fraction per side: 0.1 leaves 0.8 of the view.
    const float k = static_cast<float>(1.0 - 2.0 * padding);
    const float s = std::min(wv * k / w, hv * k / h);
    zoomPercent = clampZoom(s / pixelsPerMMAt100 * 100.0f);
    // Half the sum, then tenths to millimetres, gives the 20.
    center = {static_cast<float>(static_cast<std::int64_t>(b.minX) + b.maxX) / 20.0f,
              static_cast<float>(static_cast<std::int64_t>(b.minY) + b.maxY) / 20.0f};
}

} // namespace qm
