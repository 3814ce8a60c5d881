#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "App/Canvas/DesignCanvasModel.h"
#include "Engine/Editing/GeometryNodes.h"
#include "Engine/Editing/MeasurementUnit.h"
#include "Engine/Geometry/BezierPath.h"
#include "Engine/Geometry/FBounds.h"
#include "Engine/Production/Checks/DensityGrid.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Render/Scene/StitchScene.h"

class QLocale;

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

// Where the overlays over the canvas draw, in view points. Every design point goes through
// CanvasViewModel::viewPoint; a shape with a point that does not map (behind the eye at a
// large tilt) is skipped rather than drawn folded across the view.

using Quad = std::array<Float2, 4>;

// The four corners (minX,minY), (maxX,minY), (maxX,maxY), (minX,maxY) in view points.
std::optional<Quad> projectedRectangle(const CanvasViewModel& canvas, const FBounds& bounds);
// One outline per rectangle that maps.
std::vector<Quad> selectionOutlines(const CanvasViewModel& canvas, const std::vector<FBounds>& bounds);

// ---- Geometry nodes ----------------------------------------------------------------------
enum class NodeClass { controlHandle, curveAnchor, sewingPoint, plain };
NodeClass nodeClass(const GeometryNode::ID& id);

struct NodeMarker {
    GeometryNode node;
    NodeClass nodeClass = NodeClass::plain;
    Float2 center;
    // "IN" or "OUT" for sewing points, else empty.
    std::string badge;
    bool operator==(const NodeMarker&) const = default;
};
// The object the nodes overlay edits: the live preview, else the selected object; nothing
// when locked or hidden.
std::optional<DesignObject> nodeEditedObject(const DesignEditorModel& editor);
std::vector<NodeMarker> nodeMarkers(const DesignObject& object, const CanvasViewModel& canvas);
// "Drag to reshape. …" or the sewing-point text.
std::string nodeHelpText(NodeClass nodeClass);

// The text label of a geometry node: "Start anchor", "First control", ..., "hole(0) node 3".
std::string nodeDisplayName(const GeometryNode::ID& id);

// The context menu of a node marker, rows in order.
struct NodeMenuRow {
    std::string title;
    bool enabled = true;
    bool operator==(const NodeMenuRow&) const = default;
};
std::vector<NodeMenuRow> nodeMenuRows(const DesignObject& object, const GeometryNode& node);

// One drag of a node marker. The node moves by the pointer's travel since the press, never to
// the pressed spot itself, and a press that does not move the pointer changes nothing.
class NodeDragSession {
public:
    NodeDragSession(GeometryNode node, Float2 pressViewPoint);
    // Previews the node at its own position plus the travel; ignored where the tilted plane
    // is missed or while the pointer has not moved.
    void moved(Float2 viewPoint, const CanvasViewModel& canvas, DesignEditorModel& editor);
    // Commits the preview as "Move Node" when the pointer moved.
    void ended(DesignEditorModel& editor);
    bool hasMoved() const { return moved_; }

private:
    GeometryNode node_;
    Float2 pressViewPoint_;
    bool moved_ = false;
};

// ---- Curve cage ----------------------------------------------------------------------------
struct CageSegment {
    Float2 start, control1, control2, end;
    bool operator==(const CageSegment&) const = default;
};
std::vector<CageSegment> curveCage(const BezierPath& curve, const CanvasViewModel& canvas);

// ---- Needle marker and tooltip -------------------------------------------------------------
// The end of the last shown segment while playback shows part of the design.
std::optional<Float2> needlePoint(const StitchScene& scene, std::int64_t position, std::int64_t count,
                                  const CanvasViewModel& canvas);
inline constexpr float tooltipWidth = 230;
// The card's top-left corner for a pointer in backing pixels over an area of W × H points.
Float2 tooltipOrigin(Float2 pointPx, double backingScale, float width, float height);

// ---- Density heat map ----------------------------------------------------------------------
enum class DensityLevel { low, warning, danger };
struct HeatCell {
    Quad corners;
    DensityLevel level = DensityLevel::low;
    bool operator==(const HeatCell&) const = default;
};
DensityLevel densityLevel(double density, const FabricPreset& preset);
std::vector<HeatCell> heatCells(const DensityGrid& grid, const CanvasViewModel& canvas, const FabricPreset& preset);

// ---- Measurement, marquee and rulers ---------------------------------------------------------
// The measurement between two view points, when both lie on the fabric.
std::optional<CanvasMeasurement> measurementFromDrag(const CanvasViewModel& canvas, Float2 startView, Float2 currentView);
// "%.2f mm" or "%.2f in", without a locale.
std::string measurementText(const CanvasMeasurement& measurement, MeasurementUnit unit);
// The label centre: 14 points above the midpoint, never above y = 32.
Float2 measurementLabelCenter(Float2 a, Float2 b);

// The design rectangle between two view points, when both map.
std::optional<FBounds> marqueeRectangle(const CanvasViewModel& canvas, Float2 startView, Float2 endView);
// Replaces the editor's selection by the objects the rectangle meets; false when either
// point misses the fabric (the selection stays).
bool applyMarquee(DesignEditorModel& editor, const CanvasViewModel& canvas, Float2 startView, Float2 endView);

struct RulerTick {
    // x for the horizontal ruler, y for the vertical one, in view points.
    float position = 0;
    std::string label;
    bool operator==(const RulerTick&) const = default;
};
struct RulerLayout {
    bool mapped = false;
    std::vector<RulerTick> horizontal;
    std::vector<RulerTick> vertical;
    std::string unitLabel;
};
inline constexpr float rulerTopBand = 22;
inline constexpr float rulerLeftBand = 30;
RulerLayout rulerLayout(const CanvasViewModel& canvas, float width, float height, MeasurementUnit unit,
                        const QLocale& locale);
// "0" near zero, else the value in the unit with 0 to 3 fraction digits in the locale.
std::string rulerTickLabel(double mm, MeasurementUnit unit, const QLocale& locale);

} // namespace qm
