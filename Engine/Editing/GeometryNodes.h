#pragma once

// The editable nodes of a design object as one flat list (polyline points, curve anchors
// and handles, sewing entry and exit points) and the single-node edits. Each edit takes an
// object and returns a new one; the node is found by its id in the object's current list.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

struct GeometryNode {
    // Which path of its object a node lies on.
    struct Path {
        enum class Kind { entry, exit, path, leftRail, rightRail, splitPath, outline, hole, contour, curve };
        Kind kind = Kind::path;
        // splitPath, hole, contour: the element.
        std::int64_t element = 0;
        // curve: the segment.
        Uuid segmentID;

        static Path of(Kind kind) { return Path{kind, 0, {}}; }
        static Path numbered(Kind kind, std::int64_t element) { return Path{kind, element, {}}; }
        static Path curve(const Uuid& segmentID) { return Path{Kind::curve, 0, segmentID}; }
        bool operator==(const Path&) const = default;
    };

    struct ID {
        Uuid objectID;
        Path path;
        // The point's position on the path; for a curve 0 start, 1 control1, 2 control2, 3 end.
        std::int64_t index = 0;
        bool operator==(const ID&) const = default;
    };

    ID id;
    FPoint point;

    std::int64_t index() const { return id.index; }
    const Path& path() const { return id.path; }
    bool operator==(const GeometryNode&) const = default;
};

// No case carries a sentence of its own.
class GeometryNodeError : public Error {
public:
    enum class Case { invalidNode, lockedObject, invalidPosition };

    explicit GeometryNodeError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    bool operator==(const GeometryNodeError& other) const { return case_ == other.case_; }
    std::string caseText() const override;

private:
    Case case_;
};

// The object's nodes: run path or curve (four per segment), satin rails then split paths,
// fill and appliqué outline then holes, motif path then area holes, footprint contours;
// then a satin's or fill's entry and exit points when set. Lettering and imported stitches
// have none.
std::vector<GeometryNode> geometryNodes(const DesignObject& object);

// The node at the point. Fails with lockedObject, invalidNode, invalidPosition (a point
// outside the machine range) or the curve operation's error.
DesignObject movingNode(const DesignObject& object, const GeometryNode& node, FPoint to);
// A new node after this one: the midpoint to the next point, or a curve segment halved.
DesignObject insertingNode(const DesignObject& object, const GeometryNode& after);
// Without the node; an entry or exit node clears that point.
DesignObject deletingNode(const DesignObject& object, const GeometryNode& node);
// A curve anchor made smooth or a corner.
DesignObject shapingNode(const DesignObject& object, const GeometryNode& node, bool smooth);

// True when the node is among the object's current nodes (same id).
bool containsNode(const DesignObject& object, const GeometryNode& node);

} // namespace qm
