/*
 * Gathers a freehand drag as points in millimetres and passes them to
 * newObjectOperations::addSketch on release. Both dragChanged() and dragEnded() feed locations
 * through sample(), which applies the spacing and length limits. The limit flag outlives the
 * release, so the notice can stay up until a new stroke begins on the design plane or reset()
 * runs.
 */
#include "App/Canvas/SketchOverlay.h"
#include "App/Editor/NewObjectOperations.h"

#include <cmath>

#include "App/Canvas/CanvasTool.h"
#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"

namespace qm {

std::optional<GestureLayerText> gestureLayerText(SketchTool tool)
{
    constexpr const char* strokeHelp = "Drag to draw a source path. Fill gestures close on release.";
    switch (tool) {
    case SketchTool::run: return GestureLayerText{"Draw run canvas", strokeHelp};
    case SketchTool::fill: return GestureLayerText{"Draw fill canvas", strokeHelp};
    case SketchTool::knife: return GestureLayerText{"Fill knife canvas", ""};
    default: return std::nullopt;
    }
}

// ---- Freehand run and fill ------------------------------------------------------------------

std::optional<FPoint> SketchOverlay::designPoint(Float2 view, const CanvasViewModel& canvas)
{
    const auto mm = canvas.scenePointForViewPoint(view);
    if (!mm)
        return std::nullopt;
    return FPoint{mm->x, mm->y};
}

void SketchOverlay::dragChanged(Float2 start, Float2 current, const CanvasViewModel& canvas)
{
    if (points_.empty()) {
        if (auto first = designPoint(start, canvas)) {
            points_ = {*first};
            exceededLimit_ = false;
        }
    }
    sample(current, canvas);
}

void SketchOverlay::sample(Float2 view, const CanvasViewModel& canvas)
{
    if (exceededLimit_)
        return;
    const auto point = designPoint(view, canvas);
    if (!point)
        return;
    // Tested before the spacing, so with 10,000 points held even a sample that would be dropped as
    // too close sets the flag.
    if (points_.size() >= maxSamples) {
        exceededLimit_ = true;
        return;
    }
    if (!points_.empty()) {
        const double d = std::hypot(point->x - points_.back().x, point->y - points_.back().y);
        // Written as a negated comparison so that a NaN distance is dropped too. A move of 0.01 mm
        // is skipped, one of 0.03 mm kept.
        if (!(d >= minSpacingMM))
            return;
    }
    points_.push_back(*point);
}

void SketchOverlay::dragEnded(Float2 end, const CanvasViewModel& canvas, DesignEditorModel* editor, bool closed,
                              double toleranceMM)
{
    sample(end, canvas);
    // Even a drag that never met the design plane goes to the editor, which says a path needs
    // distinct points: the user learns why nothing was drawn.
    if (!exceededLimit_ && editor)
        newObjectOperations::addSketch(*editor, editor->revision(), points_, closed, toleranceMM);
    // The flag is left as it is: only the points are emptied here.
    points_.clear();
}

void SketchOverlay::reset()
{
    points_.clear();
    exceededLimit_ = false;
}

} // namespace qm
