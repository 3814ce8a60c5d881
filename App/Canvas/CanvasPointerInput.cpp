/*
 * Turns pointer, wheel and pinch input into camera changes, inspector hovers and calls to the
 * owner's callbacks. A press, its drags and its release form one gesture: the press picks between
 * moving an object and panning, the drags act once past the threshold, and the release ends the
 * drag or may report a click, then clears the gesture. The last moved-to pixel is kept outside the
 * gesture, so the hover can be searched again when the camera changes under a resting pointer.
 */
#include "App/Canvas/CanvasPointerInput.h"

#include <cmath>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Playback/StitchInspector.h"

namespace qm {

void hoverStitchAt(StitchInspector& inspector, std::optional<Float2> pixel, const CanvasViewModel& canvas,
                   std::optional<std::int64_t> visible, float tolerancePx)
{
    const auto pointMM = pixel ? canvas.scenePoint(*pixel) : std::nullopt;
    const float k = canvas.storedTilt() > 0 ? 0.8f : 1.0f;
    // Pixels divided by the viewport scale give millimetres: 24 px at 10 px per mm searches 2.4 mm
    // on flat fabric and 3 mm when tilted.
    inspector.updateHover(pixel, pointMM, tolerancePx / (canvas.viewport().scale * k), visible);
}

CanvasPointerInput::CanvasPointerInput(CanvasViewModel* canvas, StitchInspector* inspector)
    : canvas_(canvas), inspector_(inspector)
{
}

float CanvasPointerInput::backingScale() const
{
    return canvas_ ? static_cast<float>(canvas_->backingScale()) : 2.0f;
}

void CanvasPointerInput::setVisibleSegments(std::optional<std::int64_t> visible)
{
    if (visibleSegments_ == visible)
        return;
    visibleSegments_ = visible;
    refreshHover();
}

void CanvasPointerInput::refreshHover()
{
    if (!canvas_ || !inspector_)
        return;
    if (!lastPointerPx_) {
        inspector_->clearHover();
        return;
    }
    hoverStitchAt(*inspector_, lastPointerPx_, *canvas_, visibleSegments_, tolerancePx());
}

void CanvasPointerInput::cameraChanged()
{
    if (needsDisplay_)
        needsDisplay_();
    // The fabric moved under a pointer that may be still, so the hovered stitch has to be looked
    // up again.
    refreshHover();
}

void CanvasPointerInput::refresh()
{
    cameraChanged();
}

void CanvasPointerInput::pointerMoved(Float2 px)
{
    lastPointerPx_ = px;
    refreshHover();
}

void CanvasPointerInput::pointerLeft()
{
    lastPointerPx_.reset();
    if (inspector_)
        inspector_->clearHover();
}

void CanvasPointerInput::pressed(Float2 px, bool panOnly)
{
    pressPx_ = px;
    lastDragPx_ = px;
    dragged_ = false;
    panOnly_ = panOnly;
    movingObject_.reset();
    if (!panOnly && objectDrag_ && canvas_ && inspector_) {
        // Searches at the press itself, since the stored hover may belong to an earlier pointer
        // position.
        hoverStitchAt(*inspector_, px, *canvas_, visibleSegments_, tolerancePx());
        const auto& hover = inspector_->hover();
        if (hover && hover->info.objectID && objectDrag_->canBegin && objectDrag_->canBegin(*hover->info.objectID))
            movingObject_ = hover->info.objectID;
    }
    cursor_ = movingObject_ ? Cursor::openHand : Cursor::closedHand;
}

void CanvasPointerInput::dragged(Float2 px, Qt::KeyboardModifiers modifiers)
{
    if (!pressPx_)
        return;
    // Distance is taken from the press, and the flag holds until release, so coming back to the
    // start does not turn a drag into a click. At backing scale 2 the limit is 8 px, and exactly 8
    // is not yet a drag.
    if (!dragged_ && (px - *pressPx_).length() > dragThresholdPx()) {
        dragged_ = true;
        cursor_ = Cursor::closedHand;
    }
    if (dragged_) {
        if (movingObject_) {
            if (objectDrag_ && objectDrag_->changed)
                objectDrag_->changed(*movingObject_, *pressPx_, px, modifiers);
        } else if (canvas_ && lastDragPx_) {
            canvas_->pan(px - *lastDragPx_);
            cameraChanged();
        }
    }
    // Updated below the threshold too, so a pan starts from the previous event without a jump,
    // whereas an object drag receives the full travel from the press.
    lastDragPx_ = px;
}

void CanvasPointerInput::released(Float2 px, Qt::KeyboardModifiers modifiers, int clickCount)
{
    if (!pressPx_)
        return;
    cursor_ = Cursor::arrow;
    if (dragged_) {
        if (movingObject_ && objectDrag_ && objectDrag_->ended)
            objectDrag_->ended();
    } else if (!panOnly_ && onClick_ && canvas_ && inspector_) {
        hoverStitchAt(*inspector_, px, *canvas_, visibleSegments_, tolerancePx());
        const auto& hover = inspector_->hover();
        // A click on empty fabric is reported too, with no object.
        onClick_(hover ? hover->info.objectID : std::nullopt, modifiers, clickCount);
    }
    reset();
}

void CanvasPointerInput::reset()
{
    pressPx_.reset();
    lastDragPx_.reset();
    dragged_ = false;
    panOnly_ = false;
    movingObject_.reset();
}

void CanvasPointerInput::wheel(Float2 px, Float2 delta, bool precise, Qt::KeyboardModifiers modifiers)
{
    if (!canvas_)
        return;
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool zooms = alt || modifiers.testFlag(Qt::ControlModifier);
    // Precise deltas are already view points; a notch counts as 40, so at backing scale 2 it pans
    // 80 px.
    const float step = (precise ? 1.0f : notchPanPoints) * backingScale();
    if (zooms) {
        // X11 delivers the vertical wheel as a horizontal one while Alt is held.
        float dy = delta.y;
        if (dy == 0 && alt)
            dy = delta.x;
        if (dy == 0)
            return;
        // A precise delta of 10 zooms by exp(0.1), about 1.105. Notches use only the sign of the
        // delta, and the reciprocal lets one notch down undo one notch up.
        const double factor = precise ? std::exp(dy * preciseZoomRate) : (dy > 0 ? notchZoomFactor : 1.0 / notchZoomFactor);
        canvas_->zoom(factor, px);
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
        // Shift turns the vertical wheel sideways (some systems already deliver it so).
        const float dx = delta.y != 0 ? delta.y : delta.x;
        if (dx == 0)
            return;
        canvas_->pan({dx * step, 0});
    } else {
        if (delta.x == 0 && delta.y == 0)
            return;
        canvas_->pan({delta.x * step, delta.y * step});
    }
    cameraChanged();
}

void CanvasPointerInput::pinch(Float2 px, double magnification)
{
    if (!canvas_)
        return;
    canvas_->zoom(1.0 + magnification, px);
    cameraChanged();
}

} // namespace qm
