#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "Engine/Editing/MeasurementUnit.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Geometry/FBounds.h"

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

// The scale and rotate handles around the selection, without a display: where each handle
// sits in view points, what a drag on one previews and commits, and the readout under the
// box. Each change of a drag is computed from the drag's start and the bounds captured at
// its first change, so the preview never accumulates error. Main thread only.
class SelectionTransformModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double margin = 7;         // R lies this far outside the mapped box
    static constexpr double rotateOffset = 20;  // the rotate handle: right of and above R's corner
    static constexpr double squareSide = 9;
    static constexpr double squareHitSide = 19; // the square with its 5-point margin
    static constexpr double rotateSide = 18;

    // The cursor shown while a handle is hovered.
    enum class Cursor { crosshair, resizeUpDown, resizeLeftRight, openHand };

    SelectionTransformModel(DesignEditorModel* editor, CanvasViewModel* canvas, QObject* parent = nullptr);

    // The overlay exists: untilted, writable, a selection of present, visible, unlocked
    // objects that has bounds in the displayed design.
    bool isShown() const;
    // Bounds of the selection in the displayed design (the preview while one exists).
    std::optional<FBounds> box() const;
    // Bounds of the selection in the committed design.
    std::optional<FBounds> committed() const;
    // The view rectangle R of the box, in view points.
    std::optional<QRectF> viewRect() const;
    std::optional<QPointF> handleCentre(SelectionHandle handle) const;
    // The hit area of the handle in view points.
    std::optional<QRectF> handleArea(SelectionHandle handle) const;
    // The same for a given R (one bounds computation for all nine handles).
    static QPointF handleCentre(SelectionHandle handle, const QRectF& r);
    static QRectF handleArea(SelectionHandle handle, const QRectF& r);
    // The topmost handle under the point (later handles lie above earlier ones).
    std::optional<SelectionHandle> handleAt(QPointF point) const;
    bool showsGroupOutline() const;

    static QString accessibilityLabel(SelectionHandle handle);
    static QString tooltip(SelectionHandle handle);
    static Cursor cursor(SelectionHandle handle);

    // A drag on a handle, start and current location in view points, with the modifiers held
    // at this change. Scaling from the centre takes Alt, and also Ctrl, since window
    // managers often keep Alt+drag for moving windows. Returns whether a preview was made.
    bool dragChanged(SelectionHandle handle, QPointF start, QPointF current, bool shift, bool fromCentre);
    // Commits the preview as one step "Rotate" or "Resize".
    void dragEnded(SelectionHandle handle);
    // The overlay went away during a drag: the preview is dropped, no step is made.
    void cancelDrag();
    bool isDragging() const { return dragStart_.has_value(); }
    const std::optional<double>& rotation() const { return rotation_; }

    // The text under the box while a preview exists, or nothing.
    std::optional<QString> readout(MeasurementUnit unit) const;

private:
    QPointer<DesignEditorModel> editor_;
    QPointer<CanvasViewModel> canvas_;
    std::optional<FBounds> dragStart_;
    std::optional<double> rotation_;
};

} // namespace qm
