#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QPointer>
#include <QtCore/qnamespace.h>

#include "Engine/Foundation/Uuid.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;
class StitchInspector;

// Hovers the inspector's stitch within `tolerancePx` of the pointer at `pixel` on the camera of
// `canvas` (a tilted view searches 1.25 times as far in the design); nothing clears the hover.
void hoverStitchAt(StitchInspector& inspector, std::optional<Float2> pixel, const CanvasViewModel& canvas,
                   std::optional<std::int64_t> visible, float tolerancePx);

// The callbacks by which the canvas surface lets its owner move an object: may this object
// be dragged; the drag moved (press and current position in backing pixels); the drag ended.
struct CanvasObjectDrag {
    std::function<bool(const Uuid&)> canBegin;
    std::function<void(const Uuid&, Float2 pressPx, Float2 currentPx, Qt::KeyboardModifiers)> changed;
    std::function<void()> ended;
};

// What the pointer does on the stitch surface, without a display: hover inspection, clicks
// that report the object under the pointer, presses that drag an object or pan the canvas
// once they pass the drag threshold, wheel zoom and pan, and pinch zoom. Every position is in
// backing pixels of the surface (origin top left). Both stitch views feed it their events.
class CanvasPointerInput {
public:
    enum class Cursor { arrow, openHand, closedHand };
    using ClickHandler = std::function<void(std::optional<Uuid>, Qt::KeyboardModifiers, int clickCount)>;

    // View points: hover and click tolerance, and how far a press moves before it drags.
    static constexpr float tolerancePoints = 12;
    static constexpr float dragThresholdPoints = 4;
    // One wheel notch zooms by this factor; precise deltas by exp(delta × preciseZoomRate).
    static constexpr double notchZoomFactor = 1.1;
    static constexpr double preciseZoomRate = 0.01;
    // View points a wheel notch pans.
    static constexpr float notchPanPoints = 40;

    CanvasPointerInput(CanvasViewModel* canvas, StitchInspector* inspector);

    void setOnClick(ClickHandler handler) { onClick_ = std::move(handler); }
    void setObjectDrag(std::optional<CanvasObjectDrag> drag) { objectDrag_ = std::move(drag); }
    // Called after every camera change made here and whenever the picture must be redrawn.
    void setNeedsDisplay(std::function<void()> fn) { needsDisplay_ = std::move(fn); }
    // The playback limit; a change refreshes the hover so only drawn stitches are hovered.
    void setVisibleSegments(std::optional<std::int64_t> visible);

    void pointerMoved(Float2 px);
    void pointerLeft();
    // `panOnly` (the middle button): the drag pans whatever lies under the pointer, and a
    // press without movement clicks nothing.
    void pressed(Float2 px, bool panOnly = false);
    void dragged(Float2 px, Qt::KeyboardModifiers modifiers);
    void released(Float2 px, Qt::KeyboardModifiers modifiers, int clickCount);
    // `delta` is in view points when `precise` (touchpads), else in wheel notches (120ths of
    // the angle delta). As in Linux drawing programs: Ctrl (or Alt) zooms about the pointer;
    // otherwise the wheel pans, vertically, or horizontally with Shift or a horizontal wheel;
    // a touchpad scroll pans both ways. On X11 Alt turns the vertical wheel into a horizontal
    // one, so with Alt a horizontal-only delta zooms too. The wheel never edits.
    void wheel(Float2 px, Float2 delta, bool precise, Qt::KeyboardModifiers modifiers);
    // `magnification` as the platform's pinch reports it (factor minus one).
    void pinch(Float2 px, double magnification);
    // After a change of backing scale or of the scene: redraw and refresh the hover.
    void refresh();

    float backingScale() const;
    float tolerancePx() const { return tolerancePoints * backingScale(); }
    float dragThresholdPx() const { return dragThresholdPoints * backingScale(); }

    Cursor cursor() const { return cursor_; }
    bool isPressed() const { return pressPx_.has_value(); }
    bool isDragging() const { return dragged_; }
    bool isPanOnly() const { return panOnly_; }
    const std::optional<Uuid>& movingObject() const { return movingObject_; }
    const std::optional<Float2>& lastPointerPx() const { return lastPointerPx_; }

private:
    void refreshHover();
    void cameraChanged();
    void reset();

    QPointer<CanvasViewModel> canvas_;
    QPointer<StitchInspector> inspector_;
    ClickHandler onClick_;
    std::optional<CanvasObjectDrag> objectDrag_;
    std::function<void()> needsDisplay_;
    std::optional<std::int64_t> visibleSegments_;
    std::optional<Float2> lastPointerPx_;
    std::optional<Float2> lastDragPx_;
    std::optional<Float2> pressPx_;
    bool dragged_ = false;
    bool panOnly_ = false;
    std::optional<Uuid> movingObject_;
    Cursor cursor_ = Cursor::arrow;
};

} // namespace qm
