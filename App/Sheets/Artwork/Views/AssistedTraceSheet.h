#pragma once

#include <memory>
#include <optional>
#include <tuple>

#include <QImage>
#include <QWidget>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace qm {

class AssistedTraceModel;
class CanvasViewModel;
class DesignEditorModel;
class DialogService;

// The left half of the assisted trace sheet: the captured design (stitches over artwork) as a
// locked picture with a camera of its own, the green cut path, the orange point order and one
// marker per point. A click adds a point at the design position under it; nothing else reacts
// to the pointer.
class TraceCanvas final : public QWidget {
public:
    TraceCanvas(AssistedTraceModel* model, QWidget* parent = nullptr);
    CanvasViewModel* camera() const { return camera_; }
    // The view point of a design point (tests).
    QPointF viewPoint(double xMM, double yMM);
    // How often the captured picture was drawn: once per camera position and size, not per
    // repaint (tests).
    int pictureRenders() const { return pictureRenders_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void prepareCamera();
    QPointF mapped(double xMM, double yMM) const;
    // The captured picture for the camera as it stands, drawn again only when it moved.
    const QImage& picture();

    AssistedTraceModel* model_;
    CanvasViewModel* camera_;
    bool fitted_ = false;
    // Where the left button went down; a release away from it ends a drag, not a click.
    std::optional<QPointF> pressedAt_;
    QImage picture_;
    std::optional<std::tuple<float, float, float, float, float, qreal>> pictureKey_;
    int pictureRenders_ = 0;
};

// "Assisted Trace": the trace canvas beside the side panel (point count, Undo Point, Clear, a
// typed point, smoothing, mirror, margin, zoom), the error line and Export SVG…, Export DXF…,
// Cancel and Create Appliqué.
class AssistedTraceSheet final : public ModelSheet {
public:
    AssistedTraceSheet(AssistedTraceModel* model, std::shared_ptr<DialogService> dialogs, QWidget* parent);
    static AssistedTraceSheet* make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs, QWidget* parent);
    AssistedTraceModel* model() const { return model_; }
    TraceCanvas* canvas() const { return canvas_; }

private:
    void refresh();
    void exportCut(bool svg);

    AssistedTraceModel* model_;
    std::shared_ptr<DialogService> dialogs_;
    TraceCanvas* canvas_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* undoPoint_ = nullptr;
    QSlider* smoothing_ = nullptr;
    QWidget* axisRow_ = nullptr;
    QLabel* previewLine_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* exportSVG_ = nullptr;
    QPushButton* exportDXF_ = nullptr;
    QPushButton* create_ = nullptr;
};

} // namespace qm
