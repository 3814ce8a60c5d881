/*
 * Holds the typed values as they are, usable or not, and leaves judging them to
 * ArtworkPlacement::setting() when proposal() is called.
 */
#include "App/Sheets/Artwork/ArtworkPlacementDraft.h"

#include <cmath>

#include "App/Editor/EditorSupport.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/ArtworkPlacement.h"

namespace qm {

ArtworkPlacementDraft::ArtworkPlacementDraft(const ArtworkLayer& layer)
    : original(layer),
      width(ArtworkPlacement::width(layer)),
      height(ArtworkPlacement::height(layer)),
      angle(ArtworkPlacement::angle(layer)),
      linked(true),
      ratio(width / height)
{
}

void ArtworkPlacementDraft::setWidth(double value)
{
    width = value;
    // With a ratio of 2, a width of 100 gives a height of 50.
    if (linked)
        height = value / ratio;
}

void ArtworkPlacementDraft::setHeight(double value)
{
    height = value;
    if (linked)
        width = value * ratio;
}

void ArtworkPlacementDraft::setLinked(bool on)
{
    // Only a step from off to on takes a new ratio: 100 by 40 gives 2.5.
    if (on && !linked && std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0)
        ratio = width / height;
    linked = on;
}

void ArtworkPlacementDraft::rotateLeft()
{
    // From 0, three left turns give -270 and the fourth a zero again.
    angle = std::fmod(angle - 90, 360.0);
}

void ArtworkPlacementDraft::rotateRight()
{
    angle = std::fmod(angle + 90, 360.0);
}

ArtworkPlacementDraft::Proposal ArtworkPlacementDraft::proposal() const
{
    try {
        // Starts from the untouched original, so repeated edits do not add up rounding errors.
        return ArtworkPlacement::setting(original, width, height, angle);
    } catch (const RasterArtwork::Error& error) {
        return Refusal{editor::describe(error), true};
    } catch (const std::exception& error) {
        return Refusal{editor::describe(error), false};
    }
}

} // namespace qm
