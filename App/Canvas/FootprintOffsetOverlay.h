#pragma once

#include <optional>
#include <string>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/FootprintObject.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

// The offset handle of the selected footprint on the canvas: a horizontal drag previews the
// footprint with its offset changed by the pointer's movement in design millimetres, and the
// release commits the preview as one step "Adjust Footprint Offset".
class FootprintOffsetOverlay {
public:
    static constexpr const char* undoLabel = "Adjust Footprint Offset";
    static constexpr const char* toolTip =
        "Drag horizontally to adjust the footprint offset. The inspector takes an exact offset; Digitize ▸ Knockdown / "
        "Border… sets the corner style.";
    static constexpr double stepMM = 0.5;

    // The anchor (the first contour point of largest x) and the handle (the anchor moved by
    // the offset), in millimetres.
    struct Handle {
        FPoint anchor;
        FPoint handle;
        double offsetMM = 0;
        bool operator==(const Handle&) const = default;
    };

    // The footprint shown (the pending preview, else the selection) when it is a visible,
    // unlocked footprint with contour points.
    static std::optional<FootprintObject> shown(const DesignEditorModel& editor);
    static std::optional<Handle> handle(const DesignEditorModel& editor);
    // "2.50 millimeters".
    static std::string accessibleValue(double offsetMM);
    // The accessibility action: the selected footprint's offset stepped by ±0.5 mm, each step
    // committed at once.
    static bool step(DesignEditorModel& editor, bool increment);

    bool isDragging() const { return original_.has_value(); }
    // `start` and `current` in view points.
    void dragChanged(Float2 start, Float2 current, const CanvasViewModel& canvas, DesignEditorModel& editor);
    void dragEnded(DesignEditorModel& editor);
    // The handle went away during a drag: the preview is dropped.
    void disappeared(DesignEditorModel& editor);

private:
    std::optional<FootprintObject> original_;
    std::optional<double> startX_;
};

} // namespace qm
