#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtCore/qnamespace.h>

#include "Render/Renderers/RasterRenderLayer.h"
#include "App/Canvas/CanvasPointerInput.h"
#include "App/Canvas/CanvasTool.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Kit/LatestJobs.h"
#include "App/Playback/StitchInspector.h"
#include "Engine/Editing/MeasurementUnit.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Production/Checks/DensityGrid.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

class DesignEditorModel;
class SettingsStore;

// The last measured segment in design millimetres.
struct CanvasMeasurement {
    FPoint start;
    FPoint end;
    bool operator==(const CanvasMeasurement&) const = default;
};

// The layers of the canvas stack, back to front.
enum class CanvasLayer {
    stitches,
    densityHeatmap,
    geometryNodes,
    textEntry,
    emptyPrompt,
    sketchOverlay,
    artworkTransform,
    selectionHighlight,
    selectionTransform,
    letteringBaseline,
    hoopSplit,
    underlayBanner,
    measurement,
    rulers,
    needleMarker,
    stitchTooltip,
};

// The state and rules of one design canvas, without a display: the current tool, the
// measurement and unit, the sewn extent and density analysis in the background, which layers
// are present, the render options, and the answers to clicks, object drags and keys. Owns the
// window's workspace (camera, playback, options) and stitch inspector. Without an editor the
// canvas only displays. Main thread only.
class DesignCanvasModel final : public QObject {
    Q_OBJECT
public:
    enum class Field {
        sketchTool,
        sketchTolerance,
        knifeFreehand,
        measureEnabled,
        measurement,
        measurementUnit,
        showArtwork,
        sewnSize,
        density,
        scene,
    };

    static constexpr double densityCellSizeMM = 2.0;
    static constexpr char threadChartSetting[] = "threadChart.userData";

    DesignCanvasModel(DesignEditorModel* editor, SettingsStore* settings = nullptr,
                      std::shared_ptr<Executor> executor = poolExecutor(), std::shared_ptr<Clock> clock = systemClock(),
                      QObject* parent = nullptr);
    ~DesignCanvasModel() override;

    DesignEditorModel* editor() const;
    // Makes this window's workspace the one that shows the editor (nothing without an editor).
    void showEditorInWorkspace();
    CanvasWorkspace& workspace() { return *workspace_; }
    const CanvasWorkspace& workspace() const { return *workspace_; }
    CanvasViewModel& canvas() { return workspace_->canvas(); }
    const CanvasViewModel& canvas() const { return workspace_->canvas(); }
    PlaybackModel& playback() { return workspace_->playback(); }
    StitchInspector& inspector() { return *inspector_; }
    const StitchInspector& inspector() const { return *inspector_; }

    // The scene on show; a new id resets playback and inspection and restarts the
    // background jobs.
    const std::shared_ptr<const StitchScene>& scene() const { return scene_; }
    void setScene(std::shared_ptr<const StitchScene> scene);

    // ---- Tools -------------------------------------------------------------------------
    CanvasTool currentTool() const;
    void setCurrentTool(CanvasTool tool);
    SketchTool sketchTool() const { return sketchTool_; }
    void setSketchTool(SketchTool tool);
    double sketchTolerance() const { return sketchTolerance_; }
    void setSketchTolerance(double value);
    bool knifeFreehand() const { return knifeFreehand_; }
    void setKnifeFreehand(bool value);
    bool measureEnabled() const { return measureEnabled_; }
    void setMeasureEnabled(bool value);
    const std::optional<CanvasMeasurement>& measurement() const { return measurement_; }
    void setMeasurement(std::optional<CanvasMeasurement> value);
    MeasurementUnit measurementUnit() const;
    void setMeasurementUnit(MeasurementUnit unit);
    bool showArtwork() const { return showArtwork_; }
    void setShowArtwork(bool value);

    // ---- Background results --------------------------------------------------------------
    // Width and height in millimetres of what is sewn (jumps excluded).
    std::pair<double, double> sewnSize() const { return sewnSize_; }
    const std::optional<DensityGrid>& densityGrid() const { return densityGrid_; }
    const std::optional<std::string>& densityError() const { return densityError_; }
    bool densityBusy() const { return densityBusy_; }

    // ---- Rules -------------------------------------------------------------------------
    // An editor is present and its document is not read-only.
    bool isWritable() const;
    bool isUntilted() const { return canvas().storedTilt() == 0; }
    std::vector<CanvasLayer> layers() const;
    bool hasLayer(CanvasLayer layer) const;
    RenderOptions renderOptions(bool dark) const;
    // The editor's artwork layers with their images, drawn under the stitches; none without
    // an editor.
    std::vector<RasterRenderLayer> artwork() const;
    // One rectangle per selected object, by the identifiers' canonical text.
    std::vector<FBounds> selectionBounds() const;
    // The object drag for the surface, while the editor is writable, the select tool is
    // current and no text is being typed.
    std::optional<CanvasObjectDrag> objectDrag();
    bool hasObjectDrag() const;

    // ---- Input answers -------------------------------------------------------------------
    void click(const std::optional<Uuid>& objectID, Qt::KeyboardModifiers modifiers, int clickCount);
    bool canBeginObjectDrag(const Uuid& objectID) const;
    void objectDragChanged(const Uuid& objectID, Float2 pressPx, Float2 currentPx, Qt::KeyboardModifiers modifiers);
    void objectDragEnded();
    // A typed letter (no modifiers): a tool shortcut. Returns whether it was handled.
    bool letterKey(const QString& characters, Qt::KeyboardModifiers modifiers);
    // Qt::Key_Left/Right/Up/Down: nudges the selection. Returns whether it was handled.
    bool arrowKey(int key, Qt::KeyboardModifiers modifiers);
    // Adds the default arch curve run and switches to the nodes tool.
    void insertDefaultCurve();

    // ---- Thread-chart offer ---------------------------------------------------------------
    // The number of used colours without a brand thread that the offer speaks of, or nothing
    // while the offer is absent (no editor, dismissed, no stored thread chart, no such colour).
    std::optional<std::int64_t> threadChartOffer() const;
    // "Match to Chart…" opens the thread estimation sheet; the dismiss button hides the offer.
    void matchToChart();
    void dismissThreadChartOffer();

    // ---- Texts -------------------------------------------------------------------------
    QString sewnSizeText() const;
    QString accessibilityValue() const;
    QString accessibilityHint() const;

signals:
    void changed(qm::DesignCanvasModel::Field field);
    // Anything that the picture or the layer stack depends on changed.
    void needsDisplay();

private:
    void workspaceChanged(CanvasWorkspace::Field field);
    void editorChanged(int field);
    void endPreview();
    void startSewnSize();
    void startDensity();
    void emitChanged(Field field);

    QPointer<DesignEditorModel> editor_;
    QPointer<SettingsStore> settings_;
    CanvasWorkspace* workspace_;
    StitchInspector* inspector_;
    std::shared_ptr<DensityAnalysisCache> densityCache_;
    std::shared_ptr<const StitchScene> scene_;
    SketchTool sketchTool_ = SketchTool::none;
    double sketchTolerance_ = 0.15;
    bool knifeFreehand_ = false;
    bool measureEnabled_ = false;
    std::optional<CanvasMeasurement> measurement_;
    MeasurementUnit unitWithoutSettings_ = MeasurementUnit::millimetres;
    bool showArtwork_ = false;
    std::pair<double, double> sewnSize_{0, 0};
    std::optional<DensityGrid> densityGrid_;
    std::optional<std::string> densityError_;
    bool densityBusy_ = false;
    std::optional<Uuid> lastSelectedObjectID_;
    std::optional<Uuid> lastDesignID_;
    LatestJobs jobs_;
};

// The sewn extent of the scene's thread segments: width and height in millimetres.
std::pair<double, double> sewnExtent(const std::vector<ThreadSegment>& segments);

} // namespace qm
