#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/Design.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

enum class SketchTool;

// What the canvas's gesture layer is called, and the help it shows on hover, while a drawing
// tool takes its drags: the run and fill tools and the knife.
struct GestureLayerText {
    std::string name;
    std::string help;
};
std::optional<GestureLayerText> gestureLayerText(SketchTool tool);

// A freehand stroke of the run or fill tool: pointer samples in design millimetres, handed to
// the editor on release, which smooths them into a new run (open) or fill (closed).
class SketchOverlay {
public:
    static constexpr std::size_t maxSamples = 10'000;
    // Samples closer than this to the one before are dropped.
    static constexpr double minSpacingMM = 0.02;
    static constexpr std::string_view limitNotice = "Stroke too long. Release, then draw a shorter section.";

    // The design point in millimetres under a view position in points; none off the tilted
    // design plane. The knife samples its stroke the same way.
    static std::optional<FPoint> designPoint(Float2 view, const CanvasViewModel& canvas);

    const std::vector<FPoint>& points() const { return points_; }
    // True once a stroke reached the sample limit, until the next stroke begins.
    bool exceededLimit() const { return exceededLimit_; }

    // A drag change: the start location begins a stroke when it lies on the design plane,
    // then the current location is sampled. View positions are in points.
    void dragChanged(Float2 start, Float2 current, const CanvasViewModel& canvas);
    // The release: the end location is sampled and, unless the stroke went over the limit, the
    // samples go to the editor, none or one too (it refuses them with its sentence). The stroke
    // is emptied in any case.
    void dragEnded(Float2 end, const CanvasViewModel& canvas, DesignEditorModel* editor, bool closed,
                   double toleranceMM);
    // A change of tool: nothing drawn, no notice.
    void reset();

private:
    void sample(Float2 view, const CanvasViewModel& canvas);

    std::vector<FPoint> points_;
    bool exceededLimit_ = false;
};

} // namespace qm
