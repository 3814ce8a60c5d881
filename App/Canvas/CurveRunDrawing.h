#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

// Adds a run whose source is one cubic segment through start, first control, second control
// and end (millimetres), named "Curve Run", in the selected object's colour, as one undoable
// step, and selects it. A refusal leaves its reason in the editor's error line. Returns
// whether the run was added.
bool addCurveRun(DesignEditorModel& editor, const std::array<FPoint, 4>& points);

// The four clicks of the curve tool: start anchor, first control handle, second control
// handle and end anchor; the fourth adds the curve run and starts over.
class CurveRunDrawing {
public:
    static constexpr std::array<std::string_view, 4> prompts{"Click start anchor", "Click first control handle",
                                                             "Click second control handle", "Click end anchor"};

    const std::vector<FPoint>& points() const { return points_; }
    // "Curve Run: " and the prompt for the next point.
    std::string promptText() const;
    // A click at a view point; ignored where the tilted fabric is missed. The fourth point
    // hands the curve to the editor and empties the points whatever it answers.
    void click(Float2 viewPoint, const CanvasViewModel& canvas, DesignEditorModel* editor);
    void cancel() { points_.clear(); }

private:
    std::vector<FPoint> points_;
};

} // namespace qm
