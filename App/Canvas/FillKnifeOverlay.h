#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/FPoint.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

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
