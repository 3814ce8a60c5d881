/*
 * Turns one moment of an animated edit into the drag or artwork layer to show at that moment. Each
 * result is worked out from the state at the start, not from the previous frame, so skipped frames
 * add no drift and e = 1 gives the full amount. The kind is compared exactly, and one that is
 * neither "scale" nor "rotate" moves.
 */
#include "App/Automation/AutomationAnimation.h"

#include "Engine/Editing/ArtworkPlacement.h"

namespace qm::AutomationAnimation {

double smoothstep(double p)
{
    // 0, 0.5 and 1 stay as they are, while 0.25 becomes 0.15625: slow at both ends, fastest in the
    // middle.
    return p * p * (3 - 2 * p);
}

SelectionDrag selectionDrag(const std::string& kind, double v, double e, const FBounds& bounds)
{
    if (kind == "scale") {
        const double factor = 1 + e * (v - 1);
        return SelectionDrag{SelectionDrag::Scale{factor, factor, FPoint{bounds.minX, bounds.minY}}};
    }
    if (kind == "rotate")
        return SelectionDrag{SelectionDrag::Rotate{
            e * v, FPoint{(bounds.minX + bounds.maxX) / 2, (bounds.minY + bounds.maxY) / 2}}};
    return SelectionDrag{SelectionDrag::Move{e * v, e * v * 0.4}};
}

std::optional<ArtworkLayer> artworkLayer(const std::string& kind, double v, double e, const ArtworkLayer& start)
{
    if (kind == "scale") {
        // The drag that moves the bottom-right corner to where the scaled layer puts it: the
        // layer's diagonal (a + c, b + d) times the growth.
        const double growth = e * (v - 1);
        // With v = 2, e = 0.5 and an upright layer of a = 80 and d = 50, the growth is 0.5 and the
        // drag is (40, 25).
        return ArtworkPlacement::scaled(start, SelectionHandle::bottomRight, growth * (start.a + start.c),
                                        growth * (start.b + start.d), false, false);
    }
    if (kind == "rotate")
        return ArtworkPlacement::rotated(start, e * v);
    auto moved = start;
    moved.tx += e * v;
    moved.ty += e * v * 0.4;
    return moved;
}

std::string selectionLabel(const std::string& kind)
{
    return kind == "scale" ? "Resize" : kind == "rotate" ? "Rotate" : "Move";
}

std::string artworkLabel(const std::string& kind)
{
    return kind == "scale" ? "Resize Artwork" : kind == "rotate" ? "Rotate Artwork" : "Move Artwork";
}

} // namespace qm::AutomationAnimation
