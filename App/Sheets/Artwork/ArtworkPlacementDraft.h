#pragma once

// The width, height (millimetres) and clockwise rotation (degrees) typed for one artwork layer,
// with a proportions link, and the placement they propose. Width and height are the lengths of
// the layer's edges, the rotation the direction of its top edge; the proposal keeps the image
// centre and any shear or reflection.

#include <string>
#include <variant>

#include "Engine/Model/ArtworkLayer.h"

namespace qm {

struct ArtworkPlacementDraft {
    // The layer the draft was made from; every proposal starts from it.
    ArtworkLayer original;
    double width = 0;
    double height = 0;
    double angle = 0;
    bool linked = true;
    // width ÷ height kept while linked.
    double ratio = 1;

    // The proposed layer, or the refusal: `limits` tells an artwork-limits failure (a
    // coefficient or origin beyond the layer limits) from the placement's own sentences.
    struct Refusal {
        std::string sentence;
        bool limits = false;
        bool operator==(const Refusal&) const = default;
    };
    using Proposal = std::variant<ArtworkLayer, Refusal>;

    ArtworkPlacementDraft() = default;
    explicit ArtworkPlacementDraft(const ArtworkLayer& layer);

    void setWidth(double value);
    void setHeight(double value);
    // Switching the link on takes the current proportion when both sides are finite and
    // positive; otherwise the ratio stays.
    void setLinked(bool on);
    // A quarter turn; the result is the remainder modulo 360 with the sign of the dividend.
    void rotateLeft();
    void rotateRight();
    void resetAngle() { angle = 0; }

    Proposal proposal() const;

    bool operator==(const ArtworkPlacementDraft&) const = default;
};

} // namespace qm
