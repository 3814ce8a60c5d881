#pragma once

// Runs turned into other objects and satin blends, as free functions of the design: parallel
// copies beside a run, a run path converted into a run, satin, fill or outline, and a reviewed
// two-colour satin blend. Each gives the command that performs it or the sentence that refuses
// it; the committing forms commit it as one undo step at the revision the sheet opened at.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "App/Editor/ObjectOperations.h"
#include "Engine/Editing/VectorPathConversion.h"
#include "Engine/Geometry/ParallelOffset.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm::conversionOperations {

inline constexpr std::string_view parallelRunLabel = "Parallel Run";
inline constexpr std::string_view convertPathLabel = "Convert Path";
inline constexpr std::string_view satinBlendLabel = "Blend Satin";

inline constexpr std::string_view convertPathStale = "The design changed or is read-only. Reopen Convert Path.";
inline constexpr std::string_view satinBlendStale = "The design or selection changed. Reopen Blend Satin.";
inline constexpr std::string_view satinBlendChanged = "The blend preview changed. Review it again before applying.";

// Copies of the run offset to one side by the distance, each proven to sew, inserted right
// after it. Refused with an empty sentence when the id is no run; `copies` (optional) receives
// the new objects.
EditOutcome parallelRun(const Design& design, const Uuid& runID, ParallelOffset::Side side, double distanceMM,
                        std::vector<DesignObject>* copies = nullptr);
// The run converted by the mapping (new satins and fills tuned to the design's fabric), in its
// place; a conversion that gives the run back unchanged is a command that changes nothing.
EditOutcome convertedPath(const Design& design, const Uuid& runID, VectorPathConversion::Mapping mapping,
                          double widthMM, PolygonGeometry::Join join, PolygonGeometry::Cap cap);
// The reviewed blend (the source satin with its blend profile, then the second pass) when the
// selected object is still the visible, unlocked source and the blend derived again equals
// the preview.
EditOutcome satinBlend(const Design& design, const std::optional<Uuid>& selectedID,
                       const std::vector<DesignObject>& preview, const Uuid& sourceID);

// The three committed at `revision` as "Parallel Run", "Convert Path" and "Blend Satin". False
// with the sentence in lastError; a read-only document or no run refuses the parallel run
// without one. A document that moved on since `revision` (or is read-only) refuses the other
// two with their stale sentence. In force, the first copy, the converted run or the blend's
// source is selected.
bool addParallelRun(DesignEditorModel& editor, std::uint64_t revision, const Uuid& runID, ParallelOffset::Side side,
                    double distanceMM);
bool convertPath(DesignEditorModel& editor, std::uint64_t revision, const Uuid& runID,
                 VectorPathConversion::Mapping mapping, double widthMM, PolygonGeometry::Join join,
                 PolygonGeometry::Cap cap);
bool applySatinBlend(DesignEditorModel& editor, std::uint64_t revision, const std::vector<DesignObject>& preview,
                     const Uuid& sourceID);

} // namespace qm::conversionOperations
