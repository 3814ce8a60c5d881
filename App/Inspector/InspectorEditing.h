#pragma once

#include <optional>
#include <string>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/ParallelOffset.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

class DesignEditorModel;

// The checked object edits the inspector makes through the editor's single edit path. Each is
// one undo step, or nothing with the reason (if any) in the editor's lastError.
namespace inspectorEditing {

// Replaces the design's object with the same id. Refused silently (false, lastError untouched)
// when the object is missing, locked or the document is read-only; refused with "The object
// changed. Reopen its properties before applying." when `expected` is given and the design's
// object differs from it; refused with the generation error when the changed object cannot be
// sewn. The stored object's provenance is kept. True when lastError is clear afterwards.
bool applyObjectChange(DesignEditorModel& editor, const DesignObject& object, const std::string& label,
                       const std::optional<DesignObject>& expected = std::nullopt);

// Locks or unlocks the object's geometry as "Lock Geometry" / "Unlock Geometry". Any live
// preview is dropped first; read-only documents, missing and imported-stitches objects and
// objects already in that state are left alone.
void setGeometryLocked(DesignEditorModel& editor, const Uuid& id, bool locked);

// Replaces a fill that still equals the design's copy by an appliqué of its outline and holes
// with default settings, as "Object Properties". False for anything else.
bool convertFillToApplique(DesignEditorModel& editor, const DesignObject& object);

// Adds runs offset `distanceMM` to one side of an open run, right after it, as "Parallel Run",
// and selects the first. False with a sentence in lastError when the run is closed, cannot be
// offset or lies wholly within its own offset; silently false on a read-only document or
// without such a run.
bool addParallelRun(DesignEditorModel& editor, const Uuid& id, ParallelOffset::Side side, double distanceMM);

} // namespace inspectorEditing
} // namespace qm
