#pragma once

// New objects of the editor as free functions: the starter objects of the Digitize menu, drawn
// curves and sketches, and any prepared object appended to the sewing order. Each commits one
// undo step "Add <name>" at the revision the caller saw and selects the new object.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "App/Editor/ObjectOperations.h"

namespace qm::newObjectOperations {

// A commit at a revision the document has moved on from.
inline constexpr std::string_view staleRefusal = "The design changed meanwhile. Add the object again.";

// The object tuned to the design's fabric (its run length replaces a run's stitch length).
DesignObject fabricTuned(const Design& design, const DesignObject& object);
// Appends the prepared object at the end of the sewing order; an empty palette first gets "Navy".
DesignCommand appending(const Design& design, const DesignObject& prepared);

// Appends the object, tuned to the design's fabric, as one step "Add <name>" and selects it.
// A refusal (the read-only message, a stale revision, the command's failure) goes to lastError.
void addObject(DesignEditorModel& editor, std::uint64_t revision, const DesignObject& object);
// A run along one cubic segment through start, first control, second control and end
// (millimetres), named "Curve Run", in the selected object's colour, added through addObject
// (so it takes the fabric's run length). Nothing on a read-only document or for other than four
// points; a curve that cannot be made or sewn leaves its reason in lastError.
void addCurveRun(DesignEditorModel& editor, std::uint64_t revision, const std::vector<FPoint>& points);
// A freehand stroke smoothed at the tolerance into a "Drawn Fill" (closed) or "Drawn Run"
// (open) in the selected object's colour, added through addObject. Nothing on a read-only
// document; a stroke that cannot be smoothed or sewn leaves its reason in lastError.
void addSketch(DesignEditorModel& editor, std::uint64_t revision, const std::vector<FPoint>& samples, bool closed,
               double toleranceMM);

// The starter objects, in the thread colour of `selected` (0 without one), with fresh ids.
enum class Starter { run, satin, fill, crossStitchFill, applique, motifPath, motifArea };
DesignObject starterObject(Starter starter, const std::optional<DesignObject>& selected);
// The starter object in the colour of the editor's selected object, added through addObject.
void addStarter(DesignEditorModel& editor, std::uint64_t revision, Starter starter);

} // namespace qm::newObjectOperations
