#pragma once

#include <memory>
#include <vector>

#include <QIcon>
#include <QWidget>

#include "App/Canvas/CanvasSurfaceChoice.h"
#include "App/Canvas/CanvasTool.h"
#include "App/Canvas/Views/CanvasAttachments.h"

class QFrame;
class QLabel;
class QSlider;
class QToolButton;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

namespace qm {

class DesignCanvasModel;
class DesignEditorModel;
class DialogService;
class CanvasOverlayView;
class CPUCanvasView;
class GLCanvasView;
class SewTimeStatusModel;
class SettingsStore;
class FocusScope;

// The design area of a design window: the stitch surface (GL or CPU) with the overlays over
// it, the tool options bar, the status bar and the hovered-stitch line.
class DesignCanvasWidget final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The panels of the canvas's own controls (the artwork panel's file choosers); none
        // shows the platform's panels.
        std::shared_ptr<DialogService> dialogs;
    };

    DesignCanvasWidget(DesignCanvasModel* model, CanvasSurfaceKind surface, SettingsStore* settings = nullptr,
                       QWidget* parent = nullptr, Options options = {});
    ~DesignCanvasWidget() override;

    // A canvas over `editor` on the preferred surface, with a model of its own that works with
    // the editors' standard services (its background jobs run where the editors' do), dark
    // when `parent`'s palette is.
    static DesignCanvasWidget* over(DesignEditorModel* editor, SettingsStore* settings, Options options,
                                    QWidget* parent);

    // The surface for this display: the setting or the environment variable, else chosen from
    // the GL driver.
    static CanvasSurfaceKind preferredSurface(SettingsStore* settings);

    // Publishes the camera and the playback as the window's focused canvas and playback, for
    // the zoom and playback menu commands.
    void publish(FocusScope& scope) const;

    DesignCanvasModel* model() const { return model_; }
    CanvasSurfaceKind surfaceKind() const { return surfaceKind_; }
    QWidget* surface() const { return surface_; }
    CanvasOverlayView* overlay() const { return overlay_; }
    CPUCanvasView* cpuView() const;
    void setDark(bool dark);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A canvas shown again (a workspace tab coming back) is the one that shows its editor.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the registered attachments go, as far as the canvas is built.
    CanvasAttachments::Place attachmentPlace();
    QWidget* buildOptionsBar();
    QWidget* buildStatusBar();
    // Keeps the status bar on its one line without scrolling: where it would not fit the
    // canvas's width, the sew-time readout drops its stitch count, then the tilt slider goes
    // (View › 3D Tilt and Ctrl+Shift+T stay).
    void fitStatusBar();
    void buildThreadOffer();
    void placeOverlays();
    void refresh();
    void rebuildToolStrip();

    DesignCanvasModel* model_;
    SettingsStore* settings_;
    Options options_;
    CanvasSurfaceKind surfaceKind_;
    QWidget* stack_ = nullptr;
    QWidget* surface_ = nullptr;
    CanvasOverlayView* overlay_ = nullptr;
    SewTimeStatusModel* sewTime_ = nullptr;
    bool dark_ = false;

    // Options bar.
    QHBoxLayout* toolStrip_ = nullptr;
    std::vector<QToolButton*> toolButtons_;
    QLabel* toolTitle_ = nullptr;
    QLineEdit* smoothing_ = nullptr;
    QWidget* knifePicker_ = nullptr;
    QToolButton* knifeStraight_ = nullptr;
    QToolButton* knifeFreehand_ = nullptr;
    QPushButton* insertCurve_ = nullptr;
    QLabel* measurementLabel_ = nullptr;
    QPushButton* clearMeasurement_ = nullptr;
    QLabel* measureHint_ = nullptr;
    QToolButton* unitMM_ = nullptr;
    QToolButton* unitIn_ = nullptr;
    QLabel* designSize_ = nullptr;

    // Status bar.
    std::vector<QToolButton*> transport_;
    QSlider* position_ = nullptr;
    QLabel* positionText_ = nullptr;
    QComboBox* speed_ = nullptr;
    QCheckBox* density_ = nullptr;
    QToolButton* viewMenu_ = nullptr;
    QLabel* rulerNote_ = nullptr;
    QToolButton* sewTimeButton_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QWidget* tiltBox_ = nullptr;
    QLabel* segmentsText_ = nullptr;
    QSlider* tilt_ = nullptr;
    QLabel* tiltText_ = nullptr;
    QToolButton* zoom_ = nullptr;
    QLabel* hovered_ = nullptr;
    QFrame* threadOffer_ = nullptr;
    QLabel* threadOfferText_ = nullptr;
};

// An icon for a canvas symbol or tool, drawn in the colour.
QIcon canvasIcon(std::string_view symbol, const QColor& colour);
QIcon canvasToolIcon(CanvasTool tool, const QColor& colour);

} // namespace qm
