/*
 * Holds the view state of one canvas and maps points between design millimetres, backing pixels
 * and view points. Towards the screen a point goes through the camera, then the tilt, then the
 * division by the backing scale; the way back undoes these steps in reverse order. Zoom, pan, fit
 * and scale changes edit a copy of the camera and hand it to setCamera, which stores it and emits
 * one signal if it differs. A fit is only a pending flag until the view has a size, and
 * prepareFrame settles scale, size and fit in that order.
 */
#include "App/Canvas/CanvasViewModel.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr float kPi = 3.14159265f;

bool finite(Float2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

CanvasViewModel::CanvasViewModel(QObject* parent)
    : QObject(parent), camera_(static_cast<float>(2.0 * pointsPerMM))
{
}

Viewport CanvasViewModel::viewport() const
{
    return camera_.viewport(viewSizePx_.x, viewSizePx_.y);
}

std::optional<Float2> CanvasViewModel::viewPoint(Float2 sceneMM) const
{
    const Float2 flat = viewport().toPixels(sceneMM);
    Float2 tilted = flat;
    const TiltProjection t = tilt();
    if (!t.isFlat()) {
        const float w = viewSizePx_.x;
        const float h = viewSizePx_.y;
        if (!(w > 0) || !(h > 0))
            return std::nullopt;
        const float theta = t.degrees * kPi / 180.0f;
        // The tilt is worked out in coordinates from -1 to 1 with y pointing up, so y is flipped
        // here and flipped back after the division.
        const float xn = 2.0f * flat.x / w - 1.0f;
        const float yn = 1.0f - 2.0f * flat.y / h;
        // The divisor is above 1 in the upper half, which shrinks it, and below 1 in the lower
        // half. At 75 degrees the bottom edge (yn = -1) gives about 0.6, and 0 is reached only
        // near yn = -2.48, well below the view.
        const float divisor = 1.0f + yn * std::sin(theta) / tiltFocal;
        // Written as a negated comparison so that NaN is rejected as well.
        if (!(divisor > divisorEpsilon))
            return std::nullopt;
        const float xp = xn / divisor;
        const float yp = yn * std::cos(theta) / divisor;
        tilted = {(xp + 1.0f) * 0.5f * w, (1.0f - yp) * 0.5f * h};
    }
    const auto scale = static_cast<float>(backingScale_);
    const Float2 point{tilted.x / scale, tilted.y / scale};
    if (!finite(point))
        return std::nullopt;
    return point;
}

std::optional<Float2> CanvasViewModel::scenePoint(Float2 pixel) const
{
    if (!finite(pixel))
        return std::nullopt;
    std::optional<Float2> flat = pixel;
    const TiltProjection t = tilt();
    if (!t.isFlat()) {
        if (!(viewSizePx_.x > 0) || !(viewSizePx_.y > 0))
            return std::nullopt;
        // The camera knows only the untilted picture, so the tilt has to be undone before toMM.
        flat = t.unprojectPixels(pixel, viewSizePx_.x, viewSizePx_.y);
    }
    if (!flat)
        return std::nullopt;
    const Float2 mm = viewport().toMM(*flat);
    if (!finite(mm))
        return std::nullopt;
    return mm;
}

std::optional<Float2> CanvasViewModel::scenePointForViewPoint(Float2 point) const
{
    const auto s = static_cast<float>(backingScale_);
    return scenePoint({point.x * s, point.y * s});
}

// Always yields a usable anchor: without a size, for a pixel that is not finite, or where the
// plane is missed, it falls back to the centre.
Float2 CanvasViewModel::flatAnchor(Float2 pixel) const
{
    const TiltProjection t = tilt();
    if (t.isFlat())
        return finite(pixel) ? pixel : centre();
    if (!(viewSizePx_.x > 0) || !(viewSizePx_.y > 0) || !finite(pixel))
        return centre();
    return t.unprojectPixels(pixel, viewSizePx_.x, viewSizePx_.y).value_or(centre());
}

// The one place where camera_ changes after construction. Operations pass in a finished copy, so
// listeners never see a half-made camera and an unchanged one stays silent.
void CanvasViewModel::setCamera(const CanvasCamera& camera)
{
    if (camera_ == camera)
        return;
    camera_ = camera;
    emit changed(Field::camera);
}

void CanvasViewModel::setNeedsFit(bool value)
{
    if (needsFit_ == value)
        return;
    needsFit_ = value;
    emit changed(Field::needsFit);
}

void CanvasViewModel::stepAbout(int direction, Float2 flatAnchorPx)
{
    CanvasCamera c = camera_;
    c.stepZoom(direction, flatAnchorPx, viewSizePx_.x, viewSizePx_.y);
    setCamera(c);
}

void CanvasViewModel::zoomStep(int direction)
{
    stepAbout(direction, centre());
}

void CanvasViewModel::zoomStep(int direction, Float2 anchorPx)
{
    stepAbout(direction, flatAnchor(anchorPx));
}

void CanvasViewModel::zoom(double factor, Float2 anchorPx)
{
    // The negated comparison also catches NaN, which would otherwise spoil the camera for all
    // later conversions.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    CanvasCamera c = camera_;
    c.zoom(static_cast<float>(factor), flatAnchor(anchorPx), viewSizePx_.x, viewSizePx_.y);
    setCamera(c);
}

void CanvasViewModel::setZoom(double percent)
{
    if (!(percent > 0) || !std::isfinite(percent))
        return;
    CanvasCamera c = camera_;
    c.setZoom(static_cast<float>(percent));
    setCamera(c);
}

void CanvasViewModel::actualSize()
{
    setZoom(100);
}

void CanvasViewModel::pan(Float2 deltaPx)
{
    if (!finite(deltaPx))
        return;
    CanvasCamera c = camera_;
    c.pan(deltaPx);
    setCamera(c);
}

void CanvasViewModel::updateScene(const Bounds& bounds, bool fit)
{
    if (!(sceneBounds_ == bounds)) {
        sceneBounds_ = bounds;
        emit changed(Field::sceneBounds);
    }
    // Only marks the fit; the camera moves at the next fitIfNeeded, for instance from
    // prepareFrame.
    if (fit)
        setNeedsFit(true);
}

void CanvasViewModel::requestFit()
{
    setNeedsFit(true);
    fitIfNeeded();
}

void CanvasViewModel::fitIfNeeded()
{
    // Without a drawable size the request stays pending rather than being lost.
    if (!needsFit_ || !(viewSizePx_.x > 0) || !(viewSizePx_.y > 0))
        return;
    // Cleared before the camera changes, so a listener that calls fitIfNeeded in answer to the
    // camera signal does not start a second fit.
    setNeedsFit(false);
    // The margin of each axis: the padding fraction, or the handles' room when that is more.
    const auto margin = [this](double side) {
        // With a backing scale of 2 the handles need 112 pixels. A side of 1000 gets 112, as 5 %
        // is only 50; a side of 3000 gets its 5 %, 150; a side of 400 is held to 20 %, 80.
        return std::min(std::max(side * fitPadding, fitMarginPoints * backingScale_), side * fitPaddingMost);
    };
    const double w = viewSizePx_.x, h = viewSizePx_.y;
    CanvasCamera c = camera_;
    c.fit(sceneBounds_, w - 2 * margin(w), h - 2 * margin(h), 0);
    setCamera(c);
}

void CanvasViewModel::setViewport(Float2 sizePx)
{
    if (viewSizePx_ == sizePx)
        return;
    viewSizePx_ = sizePx;
    emit changed(Field::viewSizePx);
}

Float2 CanvasViewModel::prepareFrame(double backingScale, double widthPoints, double heightPoints)
{
    // The scale comes first because the size below is computed from backingScale_. If the new
    // scale is refused, the previous one is used.
    if (backingScale_ != backingScale)
        setBackingScale(backingScale);
    const Float2 size{float(std::max(1.0, std::round(widthPoints * backingScale_))),
                      float(std::max(1.0, std::round(heightPoints * backingScale_)))};
    setViewport(size);
    fitIfNeeded();
    return size;
}

void CanvasViewModel::setBackingScale(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    if (backingScale_ != scale) {
        backingScale_ = scale;
        emit changed(Field::backingScale);
    }
    // Runs even when the scale is unchanged; setCamera then drops the update if nothing differs.
    // zoomPercent is left alone, so 100 % keeps its size in view points on a display of another
    // density.
    CanvasCamera c = camera_;
    c.pixelsPerMMAt100 = static_cast<float>(scale * pointsPerMM);
    setCamera(c);
}

void CanvasViewModel::setTilt(double degrees)
{
    // Infinity becomes 0 here rather than the maximum, since this test comes before the clamping.
    float value = std::isfinite(degrees) ? static_cast<float>(degrees) : 0.0f;
    if (!(value > 0))
        value = 0;
    if (value > TiltProjection::maxDegrees)
        value = TiltProjection::maxDegrees;
    if (value == storedTilt_)
        return;
    storedTilt_ = value;
    emit changed(Field::storedTilt);
}

} // namespace qm

#include "moc_CanvasViewModel.cpp"
