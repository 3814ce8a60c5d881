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

// The knife on the canvas: a drag across the selected fill cuts it along the straight line
// through the drag's ends or, freehand, along the smoothed stroke. The design and selection at
// the drag's start are what the editor checks the cut against. A freehand stroke keeps at most
// as many samples as a sketch stroke; one that cannot be smoothed leaves its reason in the
// editor's error line.
class FillKnifeOverlay {
public:
    const std::vector<FPoint>& samples() const { return samples_; }
    // The selection is one visible, unlocked fill of a writable document.
    static bool canCut(const DesignEditorModel& editor);
    // The hint card's two lines.
    static std::pair<std::string, std::string> hint(const DesignEditorModel& editor, bool freehand);

    void dragChanged(Float2 start, Float2 current, const CanvasViewModel& canvas, const DesignEditorModel& editor,
                     bool freehand);
    // Cuts when the drag still applies (the end on the design plane, the same selection), then
    // empties the drag whatever happened. The editor keeps any refusal in its error line.
    void dragEnded(Float2 end, const CanvasViewModel& canvas, DesignEditorModel& editor, bool freehand,
                   double toleranceMM);
    void reset();

private:
    std::vector<FPoint> samples_;
    // The document's revision and the selection when the drag began.
    std::optional<std::uint64_t> revision_;
    std::optional<Uuid> sourceID_;
};

} // namespace qm
