#pragma once

#include <optional>

#include <QPointF>
#include <QString>
#include <QWidget>

namespace qm {

class DesignCanvasModel;

// The footprint offset handle as a control of its own, lying over the handle the canvas overlay
// paints: it takes the keyboard focus (Tab), the arrow keys and + / − step the selected
// footprint's offset by half a millimetre, each step one undo step, and assistive technology
// reads it as the adjustable "Footprint offset" with its value in millimetres. The pointer passes
// through to the overlay, which drags the handle.
class FootprintOffsetHandle final : public QWidget {
    Q_OBJECT
public:
    FootprintOffsetHandle(DesignCanvasModel* model, QWidget* overlay);

    // Shows the handle centred on `centre` (view points of the overlay), or hides it.
    void place(std::optional<QPointF> centre);
    // "2.50 millimeters" for the footprint shown; empty without one.
    QString valueText() const;
    // One step of the offset; false when nothing changed.
    bool step(bool increment);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DesignCanvasModel* model_;
};

} // namespace qm
