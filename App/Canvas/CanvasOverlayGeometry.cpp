/*
 * Computes what is laid over the stitch canvas, from selection outlines and node markers to the
 * heat map and rulers, and handles the drags made there. Design coordinates pass through the
 * canvas into view points and pointer positions pass back; where a point has no counterpart, the
 * item is dropped or the call has no effect. Most functions only compute from their arguments.
 * NodeDragSession and applyMarquee are the parts that change the editor, the former through a
 * preview that is committed when the drag ends.
 */
#include "App/Canvas/CanvasOverlayGeometry.h"

#include <cmath>

#include <QLocale>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

std::optional<Float2> map(const CanvasViewModel& canvas, double x, double y)
{
    return canvas.viewPoint({static_cast<float>(x), static_cast<float>(y)});
}

std::optional<Float2> map(const CanvasViewModel& canvas, const FPoint& p)
{
    return map(canvas, p.x, p.y);
}

} // namespace

// Maps each corner by itself, going round the edge, so the outline stays right when the view does
// not keep the rectangle upright. One corner without a view position drops the whole quad.
std::optional<Quad> projectedRectangle(const CanvasViewModel& canvas, const FBounds& b)
{
    const auto p0 = map(canvas, b.minX, b.minY);
    const auto p1 = map(canvas, b.maxX, b.minY);
    const auto p2 = map(canvas, b.maxX, b.maxY);
    const auto p3 = map(canvas, b.minX, b.maxY);
    if (!p0 || !p1 || !p2 || !p3)
        return std::nullopt;
    return Quad{*p0, *p1, *p2, *p3};
}

// Rectangles that cannot be mapped are left out, so positions in the result need not match those
// in `bounds`.
std::vector<Quad> selectionOutlines(const CanvasViewModel& canvas, const std::vector<FBounds>& bounds)
{
    std::vector<Quad> out;
    for (const auto& b : bounds)
        if (auto quad = projectedRectangle(canvas, b))
            out.push_back(*quad);
    return out;
}

// ---- Geometry nodes ------------------------------------------------------------------------

NodeClass nodeClass(const GeometryNode::ID& id)
{
    using Kind = GeometryNode::Path::Kind;
    // Of a curve's four points, 0 and 3 are the anchors and 1 and 2 the controls.
    if (id.path.kind == Kind::curve)
        return (id.index == 1 || id.index == 2) ? NodeClass::controlHandle : NodeClass::curveAnchor;
    if (id.path.kind == Kind::entry || id.path.kind == Kind::exit)
        return NodeClass::sewingPoint;
    return NodeClass::plain;
}

std::optional<DesignObject> nodeEditedObject(const DesignEditorModel& editor)
{
    // The preview comes first so that the markers follow a drag in progress. Locked and hidden
    // objects offer no nodes.
    std::optional<DesignObject> object = editor.previewObject() ? editor.previewObject() : editor.selectedObject();
    if (!object || object->base().locked || !object->base().visible)
        return std::nullopt;
    return object;
}

// The badge stays empty except on the sewing entry and exit points.
std::vector<NodeMarker> nodeMarkers(const DesignObject& object, const CanvasViewModel& canvas)
{
    std::vector<NodeMarker> out;
    for (const auto& node : geometryNodes(object)) {
        const auto center = map(canvas, node.point);
        if (!center)
            continue;
        NodeMarker marker{node, nodeClass(node.id), *center, {}};
        if (node.id.path.kind == GeometryNode::Path::Kind::entry)
            marker.badge = "IN";
        else if (node.id.path.kind == GeometryNode::Path::Kind::exit)
            marker.badge = "OUT";
        out.push_back(std::move(marker));
    }
    return out;
}

std::string nodeDisplayName(const GeometryNode::ID& id)
{
    using Kind = GeometryNode::Path::Kind;
    switch (id.path.kind) {
    case Kind::entry: return "Sewing entry point";
    case Kind::exit: return "Sewing exit point";
    case Kind::curve: {
        static const char* const names[] = {"Start anchor", "First control", "Second control", "End anchor"};
        // An index outside the four names falls through to the general form, so index 5 reads
        // "curve node 6".
        if (id.index >= 0 && id.index < 4)
            return names[id.index];
        break;
    }
    default: break;
    }
    std::string path;
    switch (id.path.kind) {
    case Kind::path: path = "path"; break;
    case Kind::leftRail: path = "leftRail"; break;
    case Kind::rightRail: path = "rightRail"; break;
    case Kind::splitPath: path = "splitPath(" + std::to_string(id.path.element) + ")"; break;
    case Kind::outline: path = "outline"; break;
    case Kind::hole: path = "hole(" + std::to_string(id.path.element) + ")"; break;
    case Kind::contour: path = "contour(" + std::to_string(id.path.element) + ")"; break;
    case Kind::curve: path = "curve"; break;
    case Kind::entry: path = "entry"; break;
    case Kind::exit: path = "exit"; break;
    }
    // The node number counts from 1 while the element in brackets is shown as stored: element 0,
    // index 2 of a hole reads "hole(0) node 3".
    return path + " node " + std::to_string(id.index + 1);
}

std::string nodeHelpText(NodeClass nodeClass)
{
    if (nodeClass == NodeClass::sewingPoint)
        return "Drag to set the sewing point. Delete Node restores the default. Exact coordinates are in Object "
               "Properties → Entry and exit points.";
    return "Drag to reshape. For exact coordinates, choose Geometry & Advanced… in the inspector.";
}

std::vector<NodeMenuRow> nodeMenuRows(const DesignObject& object, const GeometryNode& node)
{
    // Finds out whether an edit is possible by trying it and dropping the result; an exception
    // means no and disables the row. The object is const here, so the trial leaves it as it was.
    auto succeeds = [](auto&& fn) {
        try {
            fn();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    std::vector<NodeMenuRow> rows;
    rows.push_back({"Insert Node After", succeeds([&] { insertingNode(object, node); })});
    // Only curve anchors get the two shape rows. Make Corner is offered without a trial.
    if (nodeClass(node.id) == NodeClass::curveAnchor) {
        rows.push_back({"Make Smooth", succeeds([&] { shapingNode(object, node, true); })});
        rows.push_back({"Make Corner", true});
    }
    rows.push_back({"Delete Node", succeeds([&] { deletingNode(object, node); })});
    return rows;
}

NodeDragSession::NodeDragSession(GeometryNode node, Float2 pressViewPoint)
    : node_(std::move(node)), pressViewPoint_(pressViewPoint)
{
}

void NodeDragSession::moved(Float2 viewPoint, const CanvasViewModel& canvas, DesignEditorModel& editor)
{
    // Keeps a click without movement from becoming an edit. Once the drag has moved, returning to
    // the press point is passed on, so the node goes back too.
    if (!moved_ && viewPoint == pressViewPoint_)
        return;
    const auto from = canvas.scenePointForViewPoint(pressViewPoint_);
    const auto to = canvas.scenePointForViewPoint(viewPoint);
    if (!from || !to)
        return;
    moved_ = true;
    // Adds the pointer's displacement to the node's original point, so a node grabbed off-centre
    // does not jump. A node at x 10 pressed at 10.3 and dragged to 12.3 ends at 12.
    const FPoint target{node_.point.x + (static_cast<double>(to->x) - static_cast<double>(from->x)),
                        node_.point.y + (static_cast<double>(to->y) - static_cast<double>(from->y))};
    editor.previewNodeMove(node_.id, target);
}

void NodeDragSession::ended(DesignEditorModel& editor)
{
    // Both tests are needed: a click has not moved anything, and after a move there may still be
    // no preview to commit.
    if (moved_ && editor.previewObject())
        editor.commitObjectPreview("Move Node");
}

// ---- Curve cage ----------------------------------------------------------------------------

std::vector<CageSegment> curveCage(const BezierPath& curve, const CanvasViewModel& canvas)
{
    std::vector<CageSegment> out;
    for (const auto& segment : curve.segments()) {
        const auto s = map(canvas, segment.start());
        const auto c1 = map(canvas, segment.control1());
        const auto c2 = map(canvas, segment.control2());
        const auto e = map(canvas, segment.end());
        // A segment is drawn whole or not at all.
        if (s && c1 && c2 && e)
            out.push_back({*s, *c1, *c2, *e});
    }
    return out;
}

// ---- Needle marker and tooltip -------------------------------------------------------------

std::optional<Float2> needlePoint(const StitchScene& scene, std::int64_t position, std::int64_t count,
                                  const CanvasViewModel& canvas)
{
    // Position counts stitches from 1, so position 1 is the end of segment 0. There is no marker
    // before the first stitch, once the position reaches the count, or beyond the scene's
    // segments.
    if (position >= count || position < 1 || static_cast<std::int64_t>(scene.segments().size()) < position)
        return std::nullopt;
    return canvas.viewPoint(scene.segments()[static_cast<std::size_t>(position - 1)].b);
}

// Converts pixels to view points, then puts the tooltip 16 to the right of the needle, or to the
// left when the right side lacks room.
Float2 tooltipOrigin(Float2 pointPx, double backingScale, float width, float height)
{
    const float px = pointPx.x / static_cast<float>(backingScale);
    const float py = pointPx.y / static_cast<float>(backingScale);
    float x = px + 16;
    if (width < px + 16 + tooltipWidth)
        x = px - 16 - tooltipWidth;
    float y = py - 48;
    if (y <= 4)
        y = 4;
    // Leaves 96 for the tooltip and 4 below it: in a height of 600, a needle at y 580 wants 532
    // and gets 500. This runs last, so in a very low view it overrides the top margin.
    if (height - 96 - 4 < y)
        y = height - 96 - 4;
    return {x, y};
}

// ---- Density heat map ----------------------------------------------------------------------

DensityLevel densityLevel(double density, const FabricPreset& preset)
{
    // The higher limit is tested first, or dangerous cells would be reported as warnings. A
    // density exactly on a limit belongs to the higher level.
    if (preset.dangerDensity <= density)
        return DensityLevel::danger;
    if (preset.warningDensity <= density)
        return DensityLevel::warning;
    return DensityLevel::low;
}

std::vector<HeatCell> heatCells(const DensityGrid& grid, const CanvasViewModel& canvas, const FabricPreset& preset)
{
    std::vector<HeatCell> out;
    out.reserve(grid.cells.size());
    const double s = grid.cellSizeMM;
    for (const auto& [index, cell] : grid.cells) {
        // The index counts cells from the origin, so multiplying by the cell size gives the cell's
        // lower corner.
        const double x = static_cast<double>(index.x) * s;
        const double y = static_cast<double>(index.y) * s;
        const auto quad = projectedRectangle(canvas, FBounds{x, y, x + s, y + s});
        if (!quad)
            continue;
        // Density is thread length per area: 12 mm in a cell of 2 by 2 mm gives 3 mm per square
        // millimetre.
        out.push_back({*quad, densityLevel(cell.lengthMM / (s * s), preset)});
    }
    return out;
}

// ---- Measurement, marquee and rulers ---------------------------------------------------------

std::optional<CanvasMeasurement> measurementFromDrag(const CanvasViewModel& canvas, Float2 startView, Float2 currentView)
{
    const auto a = canvas.scenePointForViewPoint(startView);
    const auto b = canvas.scenePointForViewPoint(currentView);
    if (!a || !b)
        return std::nullopt;
    return CanvasMeasurement{FPoint{a->x, a->y}, FPoint{b->x, b->y}};
}

std::string measurementText(const CanvasMeasurement& m, MeasurementUnit unit)
{
    // The copy into a std::string gives %s a terminated text and lives until the call is over.
    return QString::asprintf("%.2f %s", distanceInUnit(unit, m.start, m.end), std::string(rawText(unit)).c_str())
        .toStdString();
}

Float2 measurementLabelCenter(Float2 a, Float2 b)
{
    // Sits 14 above the middle of the line but never higher than 32: for two points at y 40 the
    // wish is 26 and the result 32.
    return {(a.x + b.x) / 2, std::max((a.y + b.y) / 2 - 14, 32.0f)};
}

std::optional<FBounds> marqueeRectangle(const CanvasViewModel& canvas, Float2 startView, Float2 endView)
{
    const auto a = canvas.scenePointForViewPoint(startView);
    const auto b = canvas.scenePointForViewPoint(endView);
    if (!a || !b)
        return std::nullopt;
    // Sorting the coordinates makes a drag in any direction give proper bounds.
    return FBounds{std::min<double>(a->x, b->x), std::min<double>(a->y, b->y), std::max<double>(a->x, b->x),
                   std::max<double>(a->y, b->y)};
}

// True means that both ends of the drag had a design position, not that an object was found
// inside.
bool applyMarquee(DesignEditorModel& editor, const CanvasViewModel& canvas, Float2 startView, Float2 endView)
{
    const auto rect = marqueeRectangle(canvas, startView, endView);
    if (!rect)
        return false;
    editor.selectObjects(objectIDsIntersecting(editor.design(), *rect));
    return true;
}

std::string rulerTickLabel(double mm, MeasurementUnit unit, const QLocale& locale)
{
    const double v = valueInUnit(unit, mm);
    // Catches tiny rounding leftovers, which could otherwise read "-0" once the zeros are trimmed.
    if (std::fabs(v) < 1e-7)
        return "0";
    QString text = locale.toString(v, 'f', 3);
    // Drop trailing zeros of the fraction (0 to 3 digits).
    const QString point = locale.decimalPoint();
    // The zeros are cut only behind a decimal point, which also stops the loop: "2.500" becomes
    // "2.5", and "10.000" becomes "10." and then "10".
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text.toStdString();
}

RulerLayout rulerLayout(const CanvasViewModel& canvas, float width, float height, MeasurementUnit unit,
                        const QLocale& locale)
{
    RulerLayout layout;
    layout.unitLabel = std::string(rawText(unit));
    const auto s = static_cast<float>(canvas.backingScale());
    const auto tl = canvas.scenePoint({0, 0});
    // scenePoint takes backing pixels, hence the scale, while the tick positions below come back
    // in view points.
    const auto br = canvas.scenePoint({width * s, height * s});
    // The unit label is already set here, but `mapped` stays false and there are no ticks.
    if (!tl || !br)
        return layout;
    layout.mapped = true;
    for (double t : RulerTicks::values(tl->x, br->x, width, unit)) {
        const auto p = map(canvas, t, 0);
        // Ticks that would fall under the vertical ruler's band are left out. Their x is taken on
        // the line y = 0.
        if (p && p->x > rulerLeftBand)
            layout.horizontal.push_back({p->x, rulerTickLabel(t, unit, locale)});
    }
    for (double t : RulerTicks::values(tl->y, br->y, height, unit)) {
        const auto p = map(canvas, 0, t);
        if (p && p->y > rulerTopBand)
            layout.vertical.push_back({p->y, rulerTickLabel(t, unit, locale)});
    }
    return layout;
}

} // namespace qm
