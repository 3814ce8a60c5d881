/*
 * Lists the editable points of a design object as nodes and edits the object through them. A node
 * is addressed by object id, path and index; each edit checks that address against a freshly built
 * list, finds the geometry behind it and returns a changed copy, so the object passed in stays as
 * it was. Entry and exit points go through the object's own setters, runs with a curve through the
 * Bezier path functions, and the rest through the polyline that polylineFor finds. Indices are
 * positions, so a caller must list the nodes again after an insertion or deletion.
 */
#include "Engine/Editing/GeometryNodes.h"

#include <cmath>

#include "Engine/Geometry/BezierPathEditing.h"

namespace qm {

namespace {

using Kind = GeometryNode::Path::Kind;
using NodePath = GeometryNode::Path;

[[noreturn]] void fail(GeometryNodeError::Case c)
{
    throw GeometryNodeError(c);
}

void addLine(std::vector<GeometryNode>& nodes, const Uuid& id, const NodePath& path, const Polyline& line)
{
    // The index is the point's position in its polyline, which is what the editing functions later
    // use to reach it.
    for (std::size_t i = 0; i < line.points.size(); ++i)
        nodes.push_back(GeometryNode{{id, path, static_cast<std::int64_t>(i)}, line.points[i]});
}

void addLines(std::vector<GeometryNode>& nodes, const Uuid& id, Kind kind, const std::vector<Polyline>& lines)
{
    for (std::size_t k = 0; k < lines.size(); ++k)
        addLine(nodes, id, NodePath::numbered(kind, static_cast<std::int64_t>(k)), lines[k]);
}

void addEnds(std::vector<GeometryNode>& nodes, const Uuid& id, const std::optional<FPoint>& entry,
             const std::optional<FPoint>& exit)
{
    // A missing end point yields no node, so it can be neither moved nor deleted through this
    // interface.
    if (entry)
        nodes.push_back(GeometryNode{{id, NodePath::of(Kind::entry), 0}, *entry});
    if (exit)
        nodes.push_back(GeometryNode{{id, NodePath::of(Kind::exit), 0}, *exit});
}

Polyline* element(std::vector<Polyline>& lines, std::int64_t k)
{
    // The sign is tested before the cast, because a negative number would become a huge unsigned
    // one. An index past the end gives null, not an error.
    return k >= 0 && static_cast<std::size_t>(k) < lines.size() ? &lines[static_cast<std::size_t>(k)] : nullptr;
}

// The polyline that holds a node of this path; nothing for curves, entry and exit points
// and paths the kind does not have.
Polyline* polylineFor(DesignObject::Payload& payload, const NodePath& path)
{
    // A run with a curve yields null even for its path, so the polyline cannot be edited behind
    // the curve's back. The pointers returned here lead into the payload and hold only as long as
    // it is not replaced.
    if (auto* run = std::get_if<RunObject>(&payload))
        return !run->curve && path.kind == Kind::path ? &run->path : nullptr;
    if (auto* satin = std::get_if<SatinObject>(&payload)) {
        if (path.kind == Kind::leftRail)
            return &satin->rails.left;
        if (path.kind == Kind::rightRail)
            return &satin->rails.right;
        if (path.kind == Kind::splitPath && satin->parameters.splitPaths)
            return element(*satin->parameters.splitPaths, path.element);
        return nullptr;
    }
    if (auto* fill = std::get_if<FillObject>(&payload)) {
        if (path.kind == Kind::outline)
            return &fill->outline;
        return path.kind == Kind::hole ? element(fill->holes, path.element) : nullptr;
    }
    if (auto* motif = std::get_if<MotifObject>(&payload)) {
        if (path.kind == Kind::path)
            return &motif->path;
        return path.kind == Kind::hole && motif->area ? element(motif->area->holes, path.element) : nullptr;
    }
    if (auto* footprint = std::get_if<FootprintObject>(&payload))
        return path.kind == Kind::contour ? element(footprint->contours, path.element) : nullptr;
    if (auto* applique = std::get_if<AppliqueObject>(&payload)) {
        if (path.kind == Kind::outline)
            return &applique->outline;
        return path.kind == Kind::hole ? element(applique->holes, path.element) : nullptr;
    }
    return nullptr;
}

void setEnd(DesignObject& object, Kind kind, std::optional<FPoint> point)
{
    // Anything that is not an entry is taken for an exit, so callers must have checked the kind.
    // An empty point clears the end.
    if (kind == Kind::entry)
        object.setSewingEntry(point);
    else
        object.setSewingExit(point);
}

// The run's curve when the node is a curve node of a run with a curve.
const BezierPath* curveOf(const DesignObject& object, const GeometryNode& node)
{
    const auto* run = object.as<RunObject>();
    if (!run || !run->curve || node.id.path.kind != Kind::curve)
        return nullptr;
    // The pointer leads into the object passed in, which must outlive its use.
    return &*run->curve;
}

void lookUp(const DesignObject& object, const GeometryNode& node)
{
    if (!containsNode(object, node))
        fail(GeometryNodeError::Case::invalidNode);
}

DesignObject withCurve(const DesignObject& object, BezierPath curve)
{
    // The object must hold a run, as the result of the cast is not tested; callers come here only
    // after curveOf has returned a curve.
    DesignObject out = object;
    out.as<RunObject>()->curve = std::move(curve);
    return out;
}

template <class Edit>
DesignObject modifyingPolyline(const DesignObject& object, const GeometryNode& node, Edit&& edit)
{
    // The lock is tested before the node is looked up, so a locked object reports lockedObject
    // even for a node it does not have.
    if (object.base().locked)
        fail(GeometryNodeError::Case::lockedObject);
    lookUp(object, node);
    // The edit works on this copy, so an edit that throws halfway leaves the caller's object
    // untouched. Because the lookup has already succeeded, edits may use the node's index without
    // a range check.
    DesignObject out = object;
    bool found = false;
    // Through modifyPayload, so a footprint keeps its provenance.
    out.modifyPayload([&](DesignObject::Payload& payload) {
        if (Polyline* line = polylineFor(payload, node.id.path)) {
            found = true;
            edit(*line);
        }
    });
    if (!found)
        fail(GeometryNodeError::Case::invalidNode);
    return out;
}

bool inMachineRange(double v)
{
    // Ten times the coordinate must stay below 2147483646, just under the largest signed 32-bit
    // integer, so values up to about 214748364 pass. Infinities and NaN are refused first.
    return std::isfinite(v) && std::fabs(v * 10.0) < 2147483646.0;
}

} // namespace

std::string GeometryNodeError::caseText() const
{
    switch (case_) {
    case Case::invalidNode: return "invalidNode";
    case Case::lockedObject: return "lockedObject";
    case Case::invalidPosition: return "invalidPosition";
    }
    return "unknown";
}

std::vector<GeometryNode> geometryNodes(const DesignObject& object)
{
    std::vector<GeometryNode> nodes;
    const Uuid& id = object.id();
    if (const auto* run = object.as<RunObject>()) {
        // A run lists either its curve or its path, never both, which matches what polylineFor
        // lets through.
        if (run->curve) {
            for (const auto& s : run->curve->segments()) {
                // The array order fixes the meaning of a curve node's index: 0 is the start, 1 and
                // 2 are the control points, 3 is the end. Where two segments join, the shared
                // anchor appears twice, as 3 of one and 0 of the next.
                const FPoint points[] = {s.start(), s.control1(), s.control2(), s.end()};
                for (int i = 0; i < 4; ++i)
                    nodes.push_back(GeometryNode{{id, NodePath::curve(s.id()), i}, points[i]});
            }
        } else {
            addLine(nodes, id, NodePath::of(Kind::path), run->path);
        }
    } else if (const auto* satin = object.as<SatinObject>()) {
        addLine(nodes, id, NodePath::of(Kind::leftRail), satin->rails.left);
        addLine(nodes, id, NodePath::of(Kind::rightRail), satin->rails.right);
        if (satin->parameters.splitPaths)
            addLines(nodes, id, Kind::splitPath, *satin->parameters.splitPaths);
        addEnds(nodes, id, satin->parameters.entryPoint, satin->parameters.exitPoint);
    } else if (const auto* fill = object.as<FillObject>()) {
        addLine(nodes, id, NodePath::of(Kind::outline), fill->outline);
        addLines(nodes, id, Kind::hole, fill->holes);
        addEnds(nodes, id, fill->parameters.entryPoint, fill->parameters.exitPoint);
    } else if (const auto* motif = object.as<MotifObject>()) {
        addLine(nodes, id, NodePath::of(Kind::path), motif->path);
        if (motif->area)
            addLines(nodes, id, Kind::hole, motif->area->holes);
    } else if (const auto* footprint = object.as<FootprintObject>()) {
        addLines(nodes, id, Kind::contour, footprint->contours);
    } else if (const auto* applique = object.as<AppliqueObject>()) {
        addLine(nodes, id, NodePath::of(Kind::outline), applique->outline);
        addLines(nodes, id, Kind::hole, applique->holes);
    }
    // An object of a kind not handled above gives an empty list, so the lookups in the editing
    // functions fail with invalidNode.
    return nodes;
}

bool containsNode(const DesignObject& object, const GeometryNode& node)
{
    // Only the address is compared, not the position, so a node read before its point was moved
    // still matches. The list is built anew for every call.
    for (const auto& candidate : geometryNodes(object))
        if (candidate.id == node.id)
            return true;
    return false;
}

DesignObject movingNode(const DesignObject& object, const GeometryNode& node, FPoint to)
{
    if (object.base().locked)
        fail(GeometryNodeError::Case::lockedObject);
    // The node is checked before the target, so an unknown node with an impossible position
    // reports invalidNode.
    lookUp(object, node);
    if (!inMachineRange(to.x) || !inMachineRange(to.y))
        fail(GeometryNodeError::Case::invalidPosition);
    const Kind kind = node.id.path.kind;
    // End points are not part of a polyline or a curve, so they are handled before either is
    // searched.
    if (kind == Kind::entry || kind == Kind::exit) {
        DesignObject out = object;
        setEnd(out, kind, to);
        return out;
    }
    if (const BezierPath* curve = curveOf(object, node)) {
        const Uuid& segment = node.id.path.segmentID;
        switch (node.id.index) {
        case 0: return withCurve(object, movingAnchor(*curve, segment, BezierEndpoint::start, to));
        case 1: return withCurve(object, movingControl(*curve, segment, BezierControlHandle::first, to));
        case 2: return withCurve(object, movingControl(*curve, segment, BezierControlHandle::second, to));
        // The lookup has admitted only indices 0 to 3, so this branch stands for 3, the end
        // anchor.
        default: return withCurve(object, movingAnchor(*curve, segment, BezierEndpoint::end, to));
        }
    }
    DesignObject out = object;
    bool moved = false;
    out.modifyPayload([&](DesignObject::Payload& payload) {
        Polyline* line = polylineFor(payload, node.id.path);
        // The path and index are checked once more against the polyline itself; if they lead
        // nowhere, moved stays false and the call fails below.
        if (line && node.id.index >= 0 && static_cast<std::size_t>(node.id.index) < line->points.size()) {
            line->points[static_cast<std::size_t>(node.id.index)] = to;
            moved = true;
        }
    });
    if (!moved)
        fail(GeometryNodeError::Case::invalidNode);
    return out;
}

DesignObject insertingNode(const DesignObject& object, const GeometryNode& after)
{
    const Kind kind = after.id.path.kind;
    // An end point stands alone and has no following point to place a new node before.
    if (kind == Kind::entry || kind == Kind::exit)
        fail(GeometryNodeError::Case::invalidNode);
    if (const BezierPath* curve = curveOf(object, after)) {
        if (object.base().locked)
            fail(GeometryNodeError::Case::lockedObject);
        lookUp(object, after);
        // The segment is split at parameter 0.5, and the node's index plays no part: any of a
        // segment's four nodes splits that same segment. The new id goes to the Bezier function.
        return withCurve(object, insertingAnchor(*curve, after.id.path.segmentID, 0.5, Uuid::random()));
    }
    return modifyingPolyline(object, after, [&](Polyline& line) {
        const auto i = static_cast<std::size_t>(after.id.index);
        const std::size_t n = line.points.size();
        // The last point of an open line has no successor. In a closed line it is followed by the
        // first point, which the remainder below picks.
        if (i + 1 >= n && !line.closed)
            fail(GeometryNodeError::Case::invalidNode);
        const FPoint& a = line.points[i];
        const FPoint& b = line.points[(i + 1) % n];
        // In a closed triangle (0, 0), (10, 0), (0, 10), inserting after index 2 takes the
        // midpoint of the last and first points and appends (0, 5) as index 3. The midpoint is
        // computed before the insertion moves the points that a and b refer to.
        line.points.insert(line.points.begin() + static_cast<std::ptrdiff_t>(i + 1),
                           FPoint{0.5 * a.x + 0.5 * b.x, 0.5 * a.y + 0.5 * b.y});
    });
}

DesignObject deletingNode(const DesignObject& object, const GeometryNode& node)
{
    const Kind kind = node.id.path.kind;
    if (kind == Kind::entry || kind == Kind::exit) {
        if (object.base().locked)
            fail(GeometryNodeError::Case::invalidNode);
        lookUp(object, node);
        DesignObject out = object;
        // Deleting an end point clears it on the copy; no other point changes its index.
        setEnd(out, kind, std::nullopt);
        return out;
    }
    if (const BezierPath* curve = curveOf(object, node)) {
        if (object.base().locked)
            fail(GeometryNodeError::Case::lockedObject);
        lookUp(object, node);
        // Indices 1 and 2 are control points, which belong to their segment and cannot be removed
        // alone; only anchors can.
        if (node.id.index == 1 || node.id.index == 2)
            fail(GeometryNodeError::Case::invalidNode);
        const auto endpoint = node.id.index == 0 ? BezierEndpoint::start : BezierEndpoint::end;
        return withCurve(object, deletingAnchor(*curve, node.id.path.segmentID, endpoint, Uuid::random()));
    }
    return modifyingPolyline(object, node, [&](Polyline& line) {
        // The test runs before the removal, so a closed line needs 4 points to keep 3, and an open
        // one needs 3 to keep 2.
        if (line.points.size() < (line.closed ? 4u : 3u))
            fail(GeometryNodeError::Case::invalidNode);
        line.points.erase(line.points.begin() + static_cast<std::ptrdiff_t>(node.id.index));
    });
}

DesignObject shapingNode(const DesignObject& object, const GeometryNode& node, bool smooth)
{
    if (object.base().locked)
        fail(GeometryNodeError::Case::lockedObject);
    lookUp(object, node);
    const BezierPath* curve = curveOf(object, node);
    // Only the anchors of a curve can be smooth or sharp, so control points and all polyline nodes
    // are refused.
    if (!curve || (node.id.index != 0 && node.id.index != 3))
        fail(GeometryNodeError::Case::invalidNode);
    const Uuid& segment = node.id.path.segmentID;
    const auto endpoint = node.id.index == 0 ? BezierEndpoint::start : BezierEndpoint::end;
    if (smooth)
        return withCurve(object, smoothingAnchor(*curve, segment, endpoint));
    const auto& segments = curve->segments();
    // The number of segments serves as the mark for not found, since no valid position equals it.
    std::size_t position = segments.size();
    for (std::size_t k = 0; k < segments.size(); ++k)
        if (segments[k].id() == segment)
            position = k;
    if (position == segments.size())
        throw BezierPathEditingError(BezierPathEditingError::Case::missingSegment);
    BezierPath shaped = *curve;
    // A corner is made by drawing the control points back onto the anchor. Every segment end that
    // coincides there is treated, or one side would keep its old tangent: at a joint at (5, 5),
    // the second control point of the segment before and the first of the one after both go to (5,
    // 5).
    for (const auto& end : coincidentEndpoints(*curve, position, endpoint)) {
        // The anchor is read from the unchanged curve while the moves build up in shaped; that
        // works because the call moves control points to the anchors and asks for no anchor to
        // move.
        const auto& s = curve->segments()[end.segmentIndex];
        if (end.endpoint == BezierEndpoint::start)
            shaped = movingControl(shaped, s.id(), BezierControlHandle::first, s.start());
        else
            shaped = movingControl(shaped, s.id(), BezierControlHandle::second, s.end());
    }
    return withCurve(object, std::move(shaped));
}

} // namespace qm
