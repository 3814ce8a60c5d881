/*
 * Gathers canvas clicks as scene points and passes each group of four to the editor as one curve.
 */
#include "App/Canvas/CurveRunDrawing.h"
#include "App/Editor/NewObjectOperations.h"

#include <algorithm>
#include <cmath>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Model/RunObject.h"

namespace qm {

bool addCurveRun(DesignEditorModel& editor, const std::array<FPoint, 4>& points)
{
    // Success is read from the object count: only a design that has grown gives true.
    const auto before = editor.design().objects.size();
    newObjectOperations::addCurveRun(editor, editor.revision(), std::vector<FPoint>(points.begin(), points.end()));
    return editor.design().objects.size() > before;
}

std::string CurveRunDrawing::promptText() const
{
    // Capped at 3 so that the index stays inside the four prompts.
    const auto index = std::min<std::size_t>(points_.size(), 3);
    return "Curve Run: " + std::string(prompts[index]);
}

void CurveRunDrawing::click(Float2 viewPoint, const CanvasViewModel& canvas, DesignEditorModel* editor)
{
    const auto mm = canvas.scenePointForViewPoint(viewPoint);
    if (!mm)
        return;
    points_.push_back(FPoint{mm->x, mm->y});
    if (points_.size() < 4)
        return;
    const std::array<FPoint, 4> four{points_[0], points_[1], points_[2], points_[3]};
    // The points are already copied, so anything that reads points() during the editor's call sees
    // an empty drawing.
    points_.clear();
    if (editor)
        addCurveRun(*editor, four);
}

} // namespace qm
