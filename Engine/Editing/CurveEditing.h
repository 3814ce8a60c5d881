#pragma once

// Breaking a curve run at an inner anchor into two runs, and joining two curve runs into
// one. The objects passed in never change; the caller replaces them in one undoable edit.

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "Engine/Editing/GeometryNodes.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Geometry/BezierPathEditing.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

// No case carries a sentence of its own.
class CurveJoinError : public Error {
public:
    enum class Case { incompatibleObjects };

    CurveJoinError() = default;
    Case errorCase() const { return Case::incompatibleObjects; }
    bool operator==(const CurveJoinError&) const { return true; }
    std::string caseText() const override { return "incompatibleObjects"; }
};

// True for an unlocked open curve run and an anchor between two of its segments.
bool canBreakCurve(const DesignObject& object, const GeometryNode& node);
// (left, right): the left keeps the run's id and name; the right gets `rightObjectID`, the
// name with " (continued)" and the curve `rightPathID`. Fails with GeometryNodeError
// (lockedObject first, invalidNode) or the curve's error.
std::pair<DesignObject, DesignObject> breakingCurve(const DesignObject& object, const GeometryNode& node,
                                                    const Uuid& rightObjectID, const Uuid& rightPathID);
// This run joined at `endpoint` with the other run at `otherEndpoint`. Fails with
// CurveJoinError unless both are distinct, unlocked, visible curve runs with equal run
// parameters, colour and sewing clip; then with the curve's error.
DesignObject joiningCurve(const DesignObject& object, const DesignObject& other, BezierEndpoint endpoint,
                          BezierEndpoint otherEndpoint, const BezierJoinPolicy& policy);

// Provenance of an object derived from others: authored when every source was authored,
// imported as vectors or auto-digitized; recovered from stitches when any was imported or
// recovered from stitches.
Provenance derivedProvenance(std::initializer_list<Provenance> sources);

} // namespace qm
