#pragma once

#include <optional>

#include <QObject>

#include "Render/Camera/CanvasCamera.h"
#include "Render/Camera/TiltProjection.h"

namespace qm {

// The camera of one design canvas: which part of the design is shown and how large, the 3D
// tilt, the drawable size and the display density. Converts between design millimetres,
// backing pixels (the drawable's pixels, origin top left) and view points (backing pixels
// divided by the backing scale) for the views and overlays over the canvas.
//
// Main thread only. Every setter notifies only when the value changes; zoom and pan
// operations change the camera once.
class CanvasViewModel final : public QObject {
    Q_OBJECT
public:
    enum class Field { camera, viewSizePx, sceneBounds, backingScale, storedTilt, needsFit };

    // 72/25.4: view points per millimetre at 100 %.
    static constexpr double pointsPerMM = 72.0 / 25.4;
    static constexpr float tiltFocal = 2.4f;
    static constexpr double fitPadding = 0.05;
    // A fitted design keeps at least this many view points free on each side, so that the
    // selection's handles (the rotate handle reaches about 38 points beyond the design's top
    // right corner) stay inside the view with room to spare, but never more than fitPaddingMost
    // of the view's width or height.
    static constexpr double fitMarginPoints = 56;
    static constexpr double fitPaddingMost = 0.2;
    // Perspective divisors at or below this lie behind the eye: such points are not mapped.
    static constexpr float divisorEpsilon = 1e-5f;

    explicit CanvasViewModel(QObject* parent = nullptr);

    const CanvasCamera& camera() const { return camera_; }
    Float2 viewSizePx() const { return viewSizePx_; }
    const Bounds& sceneBounds() const { return sceneBounds_; }
    double backingScale() const { return backingScale_; }
    float storedTilt() const { return storedTilt_; }
    bool needsFit() const { return needsFit_; }
    // The tilt as the renderer takes it (0…75 degrees, focal 2.4).
    TiltProjection tilt() const { return TiltProjection(storedTilt_, tiltFocal); }
    // The camera's viewport for the drawable size.
    Viewport viewport() const;

    // Design millimetres to view points; nothing for a point whose perspective divisor is at
    // or below divisorEpsilon (behind the eye at a large tilt), so overlays never draw it
    // mirrored across the view.
    std::optional<Float2> viewPoint(Float2 sceneMM) const;
    // Backing pixels to design millimetres; nothing where the tilted fabric plane is missed.
    std::optional<Float2> scenePoint(Float2 pixel) const;
    // View points to design millimetres (the point times the backing scale, then scenePoint).
    std::optional<Float2> scenePointForViewPoint(Float2 point) const;

    void zoomStep(int direction);
    void zoomStep(int direction, Float2 anchorPx);
    // Ignored unless the factor is positive and finite.
    void zoom(double factor, Float2 anchorPx);
    // Ignored unless the percent is positive and finite; clamped to 1…6400.
    void setZoom(double percent);
    void actualSize();
    // Moves the picture by a delta in backing pixels; ignored unless both are finite.
    void pan(Float2 deltaPx);

    void updateScene(const Bounds& bounds, bool fit);
    void requestFit();
    void fitIfNeeded();

    void setViewport(Float2 sizePx);
    // Before each frame: the window's backing scale, the drawable size in backing pixels for a
    // view of the given size in points (each side at least 1 pixel) and any pending fit.
    // Returns the drawable size.
    Float2 prepareFrame(double backingScale, double widthPoints, double heightPoints);
    void setBackingScale(double scale);
    // Not finite gives 0; clamped to 0…75.
    void setTilt(double degrees);

    // Used by the zoom commands' enabled states.
    bool canZoomIn() const { return camera_.zoomPercent < 6399.99f; }
    bool canZoomOut() const { return camera_.zoomPercent > 1.01f; }

signals:
    void changed(qm::CanvasViewModel::Field field);

private:
    void setCamera(const CanvasCamera& camera);
    void setNeedsFit(bool value);
    void stepAbout(int direction, Float2 flatAnchorPx);
    // The anchor of a pointer zoom in flat pixels: the position through the inverse tilt, or
    // the view centre when it misses the plane.
    Float2 flatAnchor(Float2 pixel) const;
    Float2 centre() const { return {viewSizePx_.x / 2, viewSizePx_.y / 2}; }

    CanvasCamera camera_;
    Float2 viewSizePx_;
    Bounds sceneBounds_ = Bounds::empty;
    double backingScale_ = 2;
    float storedTilt_ = 0;
    bool needsFit_ = true;
};

} // namespace qm
