/*
 * Places the transform frame of an artwork layer in view points, hit-tests it and runs the drags
 * over it. ArtworkOverlayGeometry::of projects the layer through the canvas, artworkHitAt picks
 * the part under the pointer, and such a hit is what an ArtworkDragSession is built with. The
 * session sends previews to the editor on each accepted move, until released commits the last one
 * or cancel drops it. Lengths stay in millimetres and are converted only for the readout.
 */
#include "App/Canvas/ArtworkTransformOverlay.h"

#include <cmath>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "Engine/Foundation/Text.h"

namespace qm {

namespace {

// The order is shared: of() stores each handle's point under its index here, and artworkHitAt
// turns the index back into the handle.
constexpr std::array<SelectionHandle, 8> artworkSizeHandles = {
    SelectionHandle::topLeft,     SelectionHandle::top,    SelectionHandle::topRight,   SelectionHandle::right,
    SelectionHandle::bottomRight, SelectionHandle::bottom, SelectionHandle::bottomLeft, SelectionHandle::left};

// u and v run from 0 to 1 across the layer, with 0,0 at the top-left corner.
std::optional<Float2> artworkViewPoint(const ArtworkLayer& layer, double u, double v, const CanvasViewModel& canvas)
{
    const FPoint p = ArtworkPlacement::point(layer, u, v);
    return canvas.viewPoint(Float2{static_cast<float>(p.x), static_cast<float>(p.y)});
}

bool isCornerHandle(SelectionHandle handle)
{
    return handle == SelectionHandle::topLeft || handle == SelectionHandle::topRight ||
           handle == SelectionHandle::bottomRight || handle == SelectionHandle::bottomLeft;
}

// Even-odd test of the quadrilateral.
bool insideArtwork(const std::array<Float2, 4>& q, Float2 p)
{
    // Follows a ray to the right of p and flips the flag at each edge it crosses; an odd number of
    // crossings means inside. Comparing both ends with the same strict test counts a shared corner
    // once and leaves out horizontal edges, so the division never meets a zero height.
    bool in = false;
    for (std::size_t i = 0, j = 3; i < 4; j = i++) {
        if ((q[i].y > p.y) != (q[j].y > p.y) &&
            p.x < (q[j].x - q[i].x) * (p.y - q[i].y) / (q[j].y - q[i].y) + q[i].x)
            in = !in;
    }
    return in;
}

// Two decimals with the sign always written: "+5.00", "-0.25", "+0.00".
std::string signedFixed(double value)
{
    const auto text = formatFixed(value, 2);
    return text.front() == '-' ? text : "+" + text;
}

// 12.7 mm reads as 0.5 in inches; any other unit is shown as millimetres. readoutSuffix makes the
// same choice, and the two must agree.
double readoutLength(double mm, MeasurementUnit unit)
{
    return unit == MeasurementUnit::inches ? mm / 25.4 : mm;
}

const char* readoutSuffix(MeasurementUnit unit)
{
    return unit == MeasurementUnit::inches ? "in" : "mm";
}

} // namespace

std::optional<ArtworkOverlayGeometry> ArtworkOverlayGeometry::of(const ArtworkLayer& layer,
                                                                 const CanvasViewModel& canvas)
{
    ArtworkOverlayGeometry g;
    const std::array<std::pair<double, double>, 4> unitCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto p = artworkViewPoint(layer, unitCorners[i].first, unitCorners[i].second, canvas);
        if (!p)
            return std::nullopt;
        g.corners[i] = *p;
    }
    for (std::size_t i = 0; i < artworkSizeHandles.size(); ++i) {
        const auto [u, v] = ArtworkPlacement::unitPosition(artworkSizeHandles[i]);
        const auto p = artworkViewPoint(layer, u, v, canvas);
        if (!p)
            return std::nullopt;
        g.handles[i] = *p;
    }
    // Takes the mean of the corners as the centre and the largest y as the lowest edge, since on a
    // rotated layer any corner may be the lowest.
    Float2 c{0, 0};
    float bottom = g.corners[0].y;
    for (const auto& corner : g.corners) {
        c.x += corner.x / 4;
        c.y += corner.y / 4;
        bottom = std::max(bottom, corner.y);
    }
    const Float2 tr = g.corners[1];
    // The floor of 1 avoids dividing by zero when the layer shrinks to a point on screen.
    const float r = std::max(std::hypot(tr.x - c.x, tr.y - c.y), 1.0f);
    // With the centre at 100,100 and the corner at 130,60 the distance is 50, the direction
    // 0.6,-0.8, and the handle lands at 145.6,39.2.
    g.rotate = Float2{tr.x + (tr.x - c.x) / r * rotateOffset, tr.y + (tr.y - c.y) / r * rotateOffset};
    g.readout = Float2{c.x, bottom + 16};
    return g;
}

std::optional<ArtworkHit> artworkHitAt(const ArtworkOverlayGeometry& geometry, Float2 view)
{
    if (std::hypot(view.x - geometry.rotate.x, view.y - geometry.rotate.y) <= ArtworkOverlayGeometry::rotateReach)
        return ArtworkHit{SelectionHandle::rotate};
    // Counts down from 7 to 0; testing before the decrement keeps the unsigned index from
    // wrapping. Where squares overlap on a small layer, left is tried first and topLeft last.
    for (std::size_t i = artworkSizeHandles.size(); i-- > 0;) {
        const Float2 h = geometry.handles[i];
        if (std::abs(view.x - h.x) <= ArtworkOverlayGeometry::handleReach &&
            std::abs(view.y - h.y) <= ArtworkOverlayGeometry::handleReach)
            return ArtworkHit{artworkSizeHandles[i]};
    }
    // A hit with an empty handle means the body, while an empty result means the press missed the
    // overlay.
    if (insideArtwork(geometry.corners, view))
        return ArtworkHit{std::nullopt};
    return std::nullopt;
}

std::string artworkHandleLabel(SelectionHandle handle)
{
    switch (handle) {
    case SelectionHandle::topLeft: return "Resize artwork from top-left corner";
    case SelectionHandle::top: return "Stretch artwork from top edge";
    case SelectionHandle::topRight: return "Resize artwork from top-right corner";
    case SelectionHandle::right: return "Stretch artwork from right edge";
    case SelectionHandle::bottomRight: return "Resize artwork from bottom-right corner";
    case SelectionHandle::bottom: return "Stretch artwork from bottom edge";
    case SelectionHandle::bottomLeft: return "Resize artwork from bottom-left corner";
    case SelectionHandle::left: return "Stretch artwork from left edge";
    case SelectionHandle::rotate: return "Rotate artwork";
    }
    return {};
}

std::string artworkHandleHelp(SelectionHandle handle)
{
    if (handle == SelectionHandle::rotate)
        return "Drag to rotate the artwork about its center; Shift snaps to 15°. Size & Rotation takes an exact angle.";
    if (isCornerHandle(handle))
        return "Drag to resize the artwork; proportions are kept unless you hold Shift. Alt (or Ctrl) resizes from the "
               "center.";
    return "Drag to stretch the artwork along this edge. Alt (or Ctrl) stretches from the center.";
}

std::string artworkBodyLabel(const std::string& layerName)
{
    return "Move " + layerName;
}

ArtworkCursor artworkCursor(const ArtworkHit& hit)
{
    // The body and the rotate handle are grabbed; the size handles aim.
    return hit.handle && *hit.handle != SelectionHandle::rotate ? ArtworkCursor::crosshair : ArtworkCursor::openHand;
}

// One session serves one drag: started_ and accepted_ are never reset, so the next press needs a
// new session.
ArtworkDragSession::ArtworkDragSession(ArtworkHit hit, ArtworkLayer committed, Float2 startView)
    : hit_(hit), committed_(std::move(committed)), startView_(startView)
{
}

std::string ArtworkDragSession::label() const
{
    // No handle means the body was pressed, so the drag is a move.
    if (!hit_.handle)
        return std::string(artworkOperations::moveLabel);
    return std::string(*hit_.handle == SelectionHandle::rotate ? artworkOperations::rotateLabel
                                                                : artworkOperations::resizeLabel);
}

std::string ArtworkDragSession::offsetText(double dx, double dy, MeasurementUnit unit)
{
    // Offsets of 12.7 and -2.54 mm give "+0.50, -0.10 in" in inches.
    return signedFixed(readoutLength(dx, unit)) + ", " + signedFixed(readoutLength(dy, unit)) + " " + readoutSuffix(unit);
}

std::string ArtworkDragSession::sizeText(double width, double height, MeasurementUnit unit)
{
    // Sizes carry no sign: 50.8 by 25.4 mm in inches gives "2.00 × 1.00 in".
    return formatFixed(readoutLength(width, unit), 2) + " \u00d7 " + formatFixed(readoutLength(height, unit), 2) + " " +
           readoutSuffix(unit);
}

std::string ArtworkDragSession::angleText(double degrees)
{
    return formatFixed(degrees, 1) + "\u00b0";
}

// Each call computes the whole change from the press to `view`, so calls do not add up and
// modifiers may change during the drag. Shift keeps a move to one axis, snaps a rotation and frees
// the proportions of a corner resize; option matters only to the size handles.
void ArtworkDragSession::moved(Float2 view, bool shift, bool option, const CanvasViewModel& canvas,
                               DesignEditorModel& editor, MeasurementUnit unit)
{
    // The threshold applies only until the drag has started. After that, a pointer back at its
    // starting place must still update the preview, or the last offset would stick.
    if (!started_ && std::hypot(view.x - startView_.x, view.y - startView_.y) < threshold)
        return;
    started_ = true;
    const auto start = canvas.scenePointForViewPoint(startView_);
    const auto now = canvas.scenePointForViewPoint(view);
    if (!start || !now)
        return;
    double dx = double(now->x) - double(start->x);
    double dy = double(now->y) - double(start->y);
    if (!hit_.handle) {
        if (shift) {
            // The larger displacement wins and a tie stays horizontal: 8,-3 becomes 8,0.
            if (std::abs(dy) <= std::abs(dx))
                dy = 0;
            else
                dx = 0;
        }
        artworkOperations::previewArtwork(editor, ArtworkPlacement::moved(committed_, dx, dy));
        readout_ = offsetText(dx, dy, unit);
    } else if (*hit_.handle == SelectionHandle::rotate) {
        const double angle = ArtworkPlacement::rotation(committed_, FPoint{start->x, start->y},
                                                        FPoint{now->x, now->y}, shift);
        artworkOperations::previewArtwork(editor, ArtworkPlacement::rotated(committed_, angle));
        readout_ = angleText(angle);
    } else {
        const auto scaled = ArtworkPlacement::scaled(committed_, *hit_.handle, dx, dy, shift, option);
        // The last good preview and readout stay in place when this position gives no layer.
        if (!scaled)
            return;
        artworkOperations::previewArtwork(editor, *scaled);
        readout_ = sizeText(ArtworkPlacement::width(*scaled), ArtworkPlacement::height(*scaled), unit);
    }
    // Reached only after a preview was sent, which is what released checks before it commits.
    accepted_ = true;
}

bool ArtworkDragSession::released(DesignEditorModel& editor)
{
    readout_.reset();
    // A plain click or a drag without a usable position ends here, so it leaves no step behind.
    if (!accepted_) {
        editor.setArtworkPreview(std::nullopt);
        return false;
    }
    return artworkOperations::commitArtworkPreview(editor, label());
}

void ArtworkDragSession::cancel(DesignEditorModel& editor)
{
    readout_.reset();
    editor.setArtworkPreview(std::nullopt);
}

} // namespace qm
