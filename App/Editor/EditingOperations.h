#pragma once

// Reshaping operations of one object as free functions of the design: breaking and joining
// curve runs, fill booleans and offsets, and knife cuts. Each gives the command that performs
// it or the sentence that refuses it; perform() commits it as one undo step at the revision
// the caller opened at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/GeometryNodes.h"
#include "Engine/Geometry/BezierPathEditing.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Geometry/Polyline.h"

namespace qm::editingOperations {

inline constexpr std::string_view breakCurveLabel = "Break Curve";
inline constexpr std::string_view joinCurvesLabel = "Join Curves";
inline constexpr std::string_view fillGeometryLabel = "Edit Fill Geometry";
inline constexpr std::string_view knifeFillLabel = "Knife Fill";

inline constexpr std::string_view breakCurveStale =
    "The curve changed or is read-only. Reopen its properties before breaking it.";
inline constexpr std::string_view breakCurveLocked = "Unlock the curve before breaking it.";
inline constexpr std::string_view joinCurvesStale =
    "The design changed, is read-only, or the curves are no longer adjacent. Reopen Join Curves.";
inline constexpr std::string_view fillGeometryStale = "The design changed or is read-only. Reopen Fill Geometry.";
inline constexpr std::string_view strokeCutStale = "The design changed or is read-only. Draw the cut again.";
inline constexpr std::string_view appliqueChanged = "The appliqué changed. Reopen Object Properties.";
inline constexpr std::string_view objectPropertiesLabel = "Object Properties";
inline constexpr std::string_view adjacentFillRefusal = "Choose an adjacent fill with matching settings.";

// The draft of a curve run broken at `node` into two runs: the first keeps the id, the second
// follows it. Refused unless the design's object still equals `original` (same id as the
// draft) and is the selected one, and `original` is unlocked.
EditOutcome breakCurve(const Design& design, const DesignObject& draft, const GeometryNode::ID& node,
                       const DesignObject& original, const std::optional<Uuid>& selectedID);

// The run `firstID` joined with its direct neighbour `secondID`; the joined run keeps the
// first's id and place, the other is removed.
EditOutcome joinCurves(const Design& design, const Uuid& firstID, const Uuid& secondID, BezierEndpoint endpoint,
                       BezierEndpoint otherEndpoint, const BezierJoinPolicy& policy);

// A boolean with the fill directly before or after (removed afterwards), or an offset of the
// fill; the first piece keeps the fill's id and place, further pieces sew directly after it.
EditOutcome applyFillGeometry(const Design& design, PolygonGeometry::Operation operation, const Uuid& fillID,
                              const std::optional<Uuid>& otherID, double offsetMM, PolygonGeometry::Join join);

// The fill cut along the whole line through two points, or along a drawn stroke, placed as
// applyFillGeometry places its pieces.
EditOutcome cutFill(const Design& design, const Uuid& fillID, FPoint from, FPoint to);
EditOutcome cutFill(const Design& design, const Uuid& fillID, const Polyline& stroke);

// A fill that still equals the design's copy, turned into an appliqué of its outline and holes
// with the starter settings, in its place.
EditOutcome convertFillToApplique(const Design& design, const DesignObject& fill);

// The edited appliqué in place of `original`, which the design must still hold unchanged.
EditOutcome applyAppliqueChange(const Design& design, const AppliqueObject& edited, const AppliqueObject& original);

// Drops a pending object preview, then commits the outcome as one step `label` at `revision`.
// A read-only document, a refusal and a document that moved on leave their sentence in the
// editor's lastError (`staleRefusal` for the last and for read-only); in force, `select`, when
// given, becomes the selection and the selected stitch is cleared. True when in force.
bool perform(DesignEditorModel& editor, std::uint64_t revision, std::string_view label, EditOutcome outcome,
             std::string_view staleRefusal, const std::optional<Uuid>& select);

} // namespace qm::editingOperations
