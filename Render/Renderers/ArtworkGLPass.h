#pragma once

#include <QOpenGLExtraFunctions>
#include <vector>

#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/RenderOptions.h"

namespace qm {

// The artwork layers of the GPU renderer: one texture per drawable layer, each drawn as a
// textured quad placed by the layer's affine transform, premultiplied by its opacity.
// Used only through its renderer, with the renderer's context current.
class ArtworkGLPass {
public:
    // Compiles the artwork shader; throws GPUStitchRenderer::Error(pipelineFailed).
    explicit ArtworkGLPass(QOpenGLExtraFunctions* gl);
    ~ArtworkGLPass();
    ArtworkGLPass(const ArtworkGLPass&) = delete;
    ArtworkGLPass& operator=(const ArtworkGLPass&) = delete;

    // Keeps the visible layers with opacity above 0, validates each and makes its texture.
    // The first error goes to the caller and the layers of the previous call stay.
    void setLayers(const std::vector<RasterRenderLayer>& layers);
    // Draws the layers into the bound framebuffer.
    void draw(const Viewport& viewport, double width, double height, const TiltProjection& tilt);

    std::size_t layerCount() const { return layers_.size(); }

    // The shader source text.
    static const char* vertexSource();
    static const char* fragmentSource();

private:
    struct Entry {
        ArtworkLayer layer;
        unsigned texture = 0;
    };
    void release(std::vector<Entry>& entries);

    QOpenGLExtraFunctions* gl_;
    unsigned program_ = 0;
    unsigned vao_ = 0;
    unsigned vbo_ = 0;
    std::vector<Entry> layers_;
};

} // namespace qm
