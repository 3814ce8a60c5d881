#pragma once

#include <memory>
#include <optional>

#include <QPainterPath>
#include <QWidget>

#include "App/Canvas/ArtworkTransformOverlay.h"
#include "App/Canvas/CanvasOverlayGeometry.h"
#include "App/Canvas/CanvasPointerInput.h"
#include "App/Canvas/CurveRunDrawing.h"
#include "App/Canvas/FillKnifeOverlay.h"
#include "App/Canvas/FootprintOffsetOverlay.h"
#include "App/Canvas/SketchOverlay.h"

class QPushButton;

namespace qm {

class DesignCanvasModel;
class FootprintOffsetHandle;

// The overlays over the stitch surface, painted with QPainter in view points: density heat
// map, geometry nodes and curve cage, curve drawing, marquee, selection outlines, measurement,
// rulers, needle marker, stitch tooltip and density legend. It takes the pointer for the tool
// overlays (measure, marquee, curve clicks, node drags) and hands everything else to the
// surface's pointer input; it also takes the canvas keys.
class CanvasOverlayView final : public QWidget {
    Q_OBJECT
public:
    CanvasOverlayView(DesignCanvasModel* model, QWidget* parent = nullptr);
    ~CanvasOverlayView() override;
    // The readout of the artwork drag in progress (tests).
    std::optional<std::string> artworkReadout() const;
    // The selected artwork layer as drawn (its live preview while dragged), while its handles
    // show, and where they sit.
    std::optional<ArtworkLayer> adjustedArtwork() const;
    std::optional<ArtworkOverlayGeometry> artworkGeometry() const;
    // The node handles drawn now, in drawing order; none while the nodes do not show.
    std::vector<NodeMarker> shownNodeMarkers() const;

    void setDark(bool dark);
    bool isDark() const { return dark_; }
    CanvasPointerInput& input() { return input_; }
    const CurveRunDrawing& curveDrawing() const { return curve_; }
    const SketchOverlay& stroke() const { return stroke_; }
    const FillKnifeOverlay& knife() const { return knife_; }
    const FootprintOffsetOverlay& footprintOffset() const { return footprintOffset_; }
    // The footprint offset handle's centre in view points, while it shows.
    std::optional<QPointF> footprintHandlePoint() const;
    // Whether a view point lies on the footprint offset handle while it shows. The handle lies
    // above every other part of the canvas: there the pointer, its drag and its help are its own.
    bool footprintHandleAt(QPointF point) const;
    // For screenshots: a marquee rectangle in view points as if dragged.
    void showMarquee(Float2 start, Float2 current);

    // Colours shared by the overlays.
    static QColor neutralColor(bool dark);
    static QColor orange();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The accessible name and hover help of the tool that takes the drags.
    void nameGestureLayer();
    enum class Gesture { none, surface, middlePan, measure, marquee, curveClick, nodeDrag, sketchStroke, knife,
                         footprintOffset, artwork };
    Float2 pixel(QPointF point) const;
    void updateCursor();
    void syncInput();
    std::optional<NodeMarker> markerAt(QPointF point) const;
    std::optional<ArtworkHit> artworkHitAt(QPointF point) const;

    void paintHeatMap(QPainter& p);
    void paintNodes(QPainter& p);
    void paintCurveDrawing(QPainter& p);
    // The polyline through the view positions of design points; points off the view are left out.
    QPainterPath viewPath(const std::vector<FPoint>& points) const;
    void paintSketchStroke(QPainter& p);
    void paintKnife(QPainter& p);
    // The planned hoopings of the hoop split sheet.
    void paintHoopSplit(QPainter& p);
    void paintFootprintOffset(QPainter& p);
    // The handle shows with the nodes on a writable document.
    bool showsFootprintHandle() const;
    void paintMarquee(QPainter& p);
    void paintSelection(QPainter& p);
    void paintMeasurement(QPainter& p);
    void paintRulers(QPainter& p);
    void paintNeedle(QPainter& p);
    void paintTooltip(QPainter& p);
    void paintLegend(QPainter& p);
    void paintArtworkTransform(QPainter& p);
    // The handles went away in the middle of their drag (another tool, the layer deselected,
    // locked or read-only): the preview goes and nothing is recorded.
    void dropArtworkDragIfGone();

    DesignCanvasModel* model_;
    CanvasPointerInput input_;
    CurveRunDrawing curve_;
    SketchOverlay stroke_;
    FillKnifeOverlay knife_;
    FootprintOffsetOverlay footprintOffset_;
    // The handle's keyboard and accessibility control, kept over the painted handle.
    FootprintOffsetHandle* offsetHandle_;
    // The drag of a sketch or knife gesture has passed its threshold.
    bool dragStarted_ = false;
    QPushButton* cancelCurve_;
    bool dark_ = false;
    Gesture gesture_ = Gesture::none;
    QPointF pressPoint_;
    std::optional<Float2> marqueeStart_;
    std::optional<Float2> marqueeCurrent_;
    std::unique_ptr<NodeDragSession> nodeDrag_;
    std::unique_ptr<ArtworkDragSession> artworkDrag_;
    // The part of the artwork overlay under the pointer, for its cursor.
    std::optional<ArtworkHit> artworkHover_;
    int clickCount_ = 1;
};

} // namespace qm
