#include "App/Canvas/CurveRunDrawing.h"

#include <algorithm>
#include <cmath>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Model/RunObject.h"

namespace qm {

bool addCurveRun(DesignEditorModel& editor, const std::array<FPoint, 4>& points)
{
    if (editor.isReadOnly())
        return false;
    for (const auto& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            editor.setError("The curve has a point that is not a number.");
            return false;
        }
    }
    std::int64_t colorIndex = 0;
    if (const auto selected = editor.selectedObject())
        colorIndex = selected->base().colorIndex;
    const Uuid id = Uuid::random();
    BezierPath curve(Uuid::random(), {CubicBezierSegment(Uuid::random(), points[0], points[1], points[2], points[3])},
                     false);
    RunObject run(ObjectBase(id, "Curve Run", colorIndex, Provenance::authored, true, false), std::move(curve),
                  RunParameters(2.5, 1, false, false, 1.0));
    const auto count = static_cast<std::int64_t>(editor.design().objects.size());
    editor.perform(DesignCommand(DesignCommand::Insert{DesignObject(std::move(run)), count}), "Add Curve Run");
    if (!editor.design().object(id))
        return false;
    editor.setSelectedObjectID(id);
    return true;
}

std::string CurveRunDrawing::promptText() const
{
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
    points_.clear();
    if (editor)
        addCurveRun(*editor, four);
}

} // namespace qm
