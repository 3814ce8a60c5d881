#pragma once

#include <optional>

#include <QPointF>
#include <QWidget>

#include "App/Sequence/SelectionTransformModel.h"

namespace qm {

class DesignCanvasModel;

// The scale and rotate handles over the canvas, painted with QPainter. It lies over the whole
// canvas but lets every pointer event through; it watches the canvas input widget and takes
// only presses that land on a handle, with the drag that follows. Hovering a handle shows its
// cursor on the cursor stack.
class SelectionTransformOverlay final : public QWidget {
    Q_OBJECT
public:
    // `input` is the widget that receives the canvas's pointer events; the overlay takes its
    // size from its parent, the canvas stack.
    SelectionTransformOverlay(DesignCanvasModel* canvas, QWidget* input, QWidget* stack);
    ~SelectionTransformOverlay() override;

    SelectionTransformModel& model() { return *model_; }
    // Places and shows or hides the overlay after any change of the editor or camera.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The handle under a point of the input, none where the footprint offset handle lies above it.
    std::optional<SelectionHandle> handleAt(QPointF point) const;
    void setHovered(std::optional<SelectionHandle> handle);
    bool modifiersFromCentre(Qt::KeyboardModifiers modifiers) const;

    DesignCanvasModel* canvas_;
    QWidget* input_;
    SelectionTransformModel* model_;
    std::optional<SelectionHandle> hovered_;
    std::optional<SelectionHandle> dragging_;
    QPointF dragStart_;
    bool dragMoved_ = false;
    bool cursorPushed_ = false;
};

} // namespace qm
