/*
 * Applies curve geometry to whole run objects: the checks on objects are made here, breaking() and
 * joining() do the geometry, and each result is a copy of an input object with its curve swapped,
 * so its other settings carry over. A break goes through canBreakCurve, which a caller can also
 * ask beforehand, and both find the segment with segmentPosition.
 */
#include "Engine/Editing/CurveEditing.h"

namespace qm {

namespace {

// The position of the node's segment in the curve, when the node is a curve node of an
// open curve run.
std::optional<std::size_t> segmentPosition(const DesignObject& object, const GeometryNode& node)
{
    const auto* run = object.as<RunObject>();
    if (!run || !run->curve || run->curve->closed() || node.id.path.kind != GeometryNode::Path::Kind::curve)
        return std::nullopt;
    const auto& segments = run->curve->segments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].id() == node.id.path.segmentID)
            return i;
    // A node whose segment id is not in the curve ends here, and canBreakCurve then answers false.
    return std::nullopt;
}

} // namespace

Provenance derivedProvenance(std::initializer_list<Provenance> sources)
{
    // One such source is enough: {authored, imported} gives recoveredFromStitches. An empty list
    // gives authored.
    for (auto p : sources)
        if (p == Provenance::imported || p == Provenance::recoveredFromStitches)
            return Provenance::recoveredFromStitches;
    return Provenance::authored;
}

bool canBreakCurve(const DesignObject& object, const GeometryNode& node)
{
    if (object.base().locked || !containsNode(object, node))
        return false;
    auto position = segmentPosition(object, node);
    if (!position)
        return false;
    const std::size_t count = object.as<RunObject>()->curve->segments().size();
    // Index 3 is the segment's end anchor and index 0 its start. With three segments, index 3 is
    // accepted at positions 0 and 1, index 0 at positions 1 and 2, so both outer ends are refused.
    if (node.id.index == 3)
        return *position + 1 < count;
    if (node.id.index == 0)
        return *position > 0;
    return false;
}

std::pair<DesignObject, DesignObject> breakingCurve(const DesignObject& object, const GeometryNode& node,
                                                    const Uuid& rightObjectID, const Uuid& rightPathID)
{
    if (object.base().locked)
        throw GeometryNodeError(GeometryNodeError::Case::lockedObject);
    // Passing this check guarantees that the run, its curve and the position used below exist. An
    // equal right id would give both halves one identity.
    if (!canBreakCurve(object, node) || rightObjectID == object.id())
        throw GeometryNodeError(GeometryNodeError::Case::invalidNode);
    const auto& run = *object.as<RunObject>();
    const std::size_t position = *segmentPosition(object, node);
    // The same anchor can be named from either side: index 0 of segment 2 and index 3 of segment 1
    // both give 1. The subtraction cannot wrap, since index 0 was accepted only at a position
    // above 0.
    const std::size_t after = node.id.index == 0 ? position - 1 : position;
    auto [leftPath, rightPath] = breaking(*run.curve, run.curve->segments()[after].id(), rightPathID);

    DesignObject left = object;
    left.as<RunObject>()->curve = std::move(leftPath);
    DesignObject right = object;
    right.as<RunObject>()->curve = std::move(rightPath);
    right.modifyBase([&](ObjectBase& base) {
        base.id = rightObjectID;
        base.name += " (continued)";
    });
    return {std::move(left), std::move(right)};
}

DesignObject joiningCurve(const DesignObject& object, const DesignObject& other, BezierEndpoint endpoint,
                          BezierEndpoint otherEndpoint, const BezierJoinPolicy& policy)
{
    const auto& a = object.base();
    const auto& b = other.base();
    const auto* runA = object.as<RunObject>();
    const auto* runB = other.as<RunObject>();
    // The pointer tests must stay ahead of the reads through runA and runB.
    if (a.id == b.id || a.locked || b.locked || !a.visible || !b.visible || !runA || !runB || !runA->curve ||
        !runB->curve || !(runA->parameters == runB->parameters) || a.colorIndex != b.colorIndex ||
        !(a.sewingClip == b.sewingClip))
        throw CurveJoinError();
    BezierPath joined = joining(*runA->curve, *runB->curve, endpoint, otherEndpoint, policy);
    DesignObject out = object;
    out.as<RunObject>()->curve = std::move(joined);
    // The result keeps the first object's id and name, but its provenance has to account for both
    // sources.
    out.modifyBase([&](ObjectBase& base) { base.provenance = derivedProvenance({a.provenance, b.provenance}); });
    return out;
}

} // namespace qm
