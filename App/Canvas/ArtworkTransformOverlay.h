#pragma once

// The handles over the selected background artwork layer and what a drag on them does, without
// a display: where the outline, the eight size handles, the rotate handle and the readout sit in
// view points, which of them a pointer position hits, and a drag session that turns pointer
// positions into the editor's live artwork preview and commits it once on release. Every change
// starts again from the stored layer and the whole displacement since the press.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/Editing/MeasurementUnit.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Model/ArtworkLayer.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class CanvasViewModel;
class DesignEditorModel;

struct ArtworkOverlayGeometry {
    // Corners top-left, top-right, bottom-right, bottom-left, in view points.
    std::array<Float2, 4> corners;
    // The eight size handles in SelectionHandle order (topLeft … left).
    std::array<Float2, 8> handles;
    Float2 rotate;
    // Where the readout is centred.
    Float2 readout;

    // The rotate handle sits this far beyond the top-right corner, away from the centre.
    static constexpr float rotateOffset = 26;
    // Half the hit square of a size handle (9 across plus 5 padding each side) and the radius of
    // the rotate handle's hit circle.
    static constexpr float handleReach = 9.5f;
    static constexpr float rotateReach = 9;

    // Nothing when a point of the layer has no view position.
    static std::optional<ArtworkOverlayGeometry> of(const ArtworkLayer& layer, const CanvasViewModel& canvas);
};

// What a press lands on: a handle, or the body (to move).
struct ArtworkHit {
    std::optional<SelectionHandle> handle;
    bool operator==(const ArtworkHit&) const = default;
};

// The rotate handle first, then the size handles from the last drawn, then the body.
std::optional<ArtworkHit> artworkHitAt(const ArtworkOverlayGeometry& geometry, Float2 view);

// The accessibility label and help of a handle, and the body's label ("Move " + name) and hint.
std::string artworkHandleLabel(SelectionHandle handle);
std::string artworkHandleHelp(SelectionHandle handle);
std::string artworkBodyLabel(const std::string& layerName);
inline constexpr std::string_view artworkBodyHint = "Drag to move the background artwork. Shift keeps to one axis.";

// The pointer shown while it hovers a part of the overlay.
enum class ArtworkCursor { crosshair, openHand };
ArtworkCursor artworkCursor(const ArtworkHit& hit);

// One drag over the overlay. Main thread only.
class ArtworkDragSession {
public:
    // A drag counts once the pointer moved this many view points.
    static constexpr float threshold = 1;

    ArtworkDragSession(ArtworkHit hit, ArtworkLayer committed, Float2 startView);

    // Recomputes the preview for the pointer at `view`; ignored when a position has no design
    // point or the size operation gives no layer.
    void moved(Float2 view, bool shift, bool option, const CanvasViewModel& canvas, DesignEditorModel& editor,
               MeasurementUnit unit);
    // Commits the preview as one step "Move Artwork", "Resize Artwork" or "Rotate Artwork";
    // false when no change was accepted or the editor refused.
    bool released(DesignEditorModel& editor);
    // Drops the preview (the overlay went away mid-drag).
    void cancel(DesignEditorModel& editor);

    const std::optional<std::string>& readout() const { return readout_; }
    const ArtworkHit& hit() const { return hit_; }
    std::string label() const;

    // The readout texts.
    static std::string offsetText(double dx, double dy, MeasurementUnit unit);
    static std::string sizeText(double width, double height, MeasurementUnit unit);
    static std::string angleText(double degrees);

private:
    ArtworkHit hit_;
    ArtworkLayer committed_;
    Float2 startView_;
    bool started_ = false;
    bool accepted_ = false;
    std::optional<std::string> readout_;
};

} // namespace qm
