/*
 * Gathers the points of a pointer drag and turns them into one cut of the selected fill. The first
 * drag change whose start maps to the design plane fixes the start point, the document revision
 * and the selected object; later changes touch only the samples. The release adds its own end
 * point, builds either a straight or a freehand cut, and passes it on with the stored revision. An
 * empty sample list means that no drag has begun, so the release empties the state on every path.
 */
#include "App/Canvas/FillKnifeOverlay.h"

#include "App/Canvas/SketchOverlay.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditingOperations.h"
#include "App/Editor/EditorSupport.h"
#include "Engine/Generation/AuthoredSketch.h"

namespace qm {

bool FillKnifeOverlay::canCut(const DesignEditorModel& editor)
{
    const auto selected = editor.selectedObject();
    return !editor.isReadOnly() && selected && selected->kind() == DesignObject::Kind::fill &&
           selected->base().visible && !selected->base().locked;
}

std::pair<std::string, std::string> FillKnifeOverlay::hint(const DesignEditorModel& editor, bool freehand)
{
    std::string first;
    if (!canCut(editor))
        first = "Select a visible, unlocked fill to cut.";
    else if (freehand)
        first = "Draw the cut across the selected fill. Its ends extend past the shape, so it severs even if you stop "
                "inside.";
    else
        first = "Drag a straight cut across the selected fill. The line extends through the whole shape.";
    std::string second = freehand ? "Undo restores the original. A freehand cut removes a 0.1 mm sliver along the stroke."
                                  : "Undo restores the original. Fill Geometry offers exact cut coordinates.";
    return {first, second};
}

void FillKnifeOverlay::dragChanged(Float2 start, Float2 current, const CanvasViewModel& canvas,
                                   const DesignEditorModel& editor, bool freehand)
{
    if (!canCut(editor)) {
        reset();
        return;
    }
    // Runs once per drag. If the start does not map to the design plane, the samples stay empty
    // and the next change tries again, taking the revision and selection of that later moment.
    if (samples_.empty()) {
        if (auto first = SketchOverlay::designPoint(start, canvas)) {
            samples_ = {*first};
            revision_ = editor.revision();
            sourceID_ = editor.selectedObjectID();
        }
    }
    if (samples_.empty())
        return;
    if (auto point = SketchOverlay::designPoint(current, canvas)) {
        if (!freehand) {
            // A straight cut keeps only the start and the newest point, so each move replaces the
            // second sample instead of adding one.
            samples_ = {samples_.front(), *point};
        } else if (samples_.size() < SketchOverlay::maxSamples) {
            // Capped as the sketch stroke is; with the end point the stroke is then one sample
            // too long, and its simplification says why.
            samples_.push_back(*point);
        }
    }
}

void FillKnifeOverlay::dragEnded(Float2 end, const CanvasViewModel& canvas, DesignEditorModel& editor, bool freehand,
                                 double toleranceMM)
{
    using namespace editingOperations;
    const auto last = SketchOverlay::designPoint(end, canvas);
    // A selection that changed since the start drops the cut without an error message.
    if (canCut(editor) && !samples_.empty() && last && revision_ && sourceID_ &&
        editor.selectedObjectID() == sourceID_) {
        if (!freehand) {
            // The release point is used instead of the last sample, so the cut works even when
            // only the start was stored.
            perform(editor, *revision_, knifeFillLabel, cutFill(editor.design(), *sourceID_, samples_.front(), *last),
                    fillGeometryStale, sourceID_);
        } else {
            std::vector<FPoint> stroke = samples_;
            stroke.push_back(*last);
            std::optional<Polyline> path;
            try {
                path = AuthoredSketch::path(stroke, false, toleranceMM);
            } catch (const std::exception& error) {
                editor.setError(editor::describe(error));
            }
            // When smoothing threw, the path is empty and the error is already set, so nothing is
            // cut.
            if (path)
                perform(editor, *revision_, knifeFillLabel, cutFill(editor.design(), *sourceID_, *path),
                        strokeCutStale, sourceID_);
        }
    }
    reset();
}

void FillKnifeOverlay::reset()
{
    samples_.clear();
    revision_.reset();
    sourceID_.reset();
}

} // namespace qm
