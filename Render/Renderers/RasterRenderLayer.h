#pragma once

#include <QImage>

#include "Engine/Model/ArtworkLayer.h"

namespace qm {

// One artwork layer of a design with its decoded image, as both stitch renderers draw it
// under the threads.
struct RasterRenderLayer {
    ArtworkLayer layer;
    QImage image;

    RasterRenderLayer() = default;
    RasterRenderLayer(ArtworkLayer layer, QImage image) : layer(std::move(layer)), image(std::move(image)) {}
};

} // namespace qm
