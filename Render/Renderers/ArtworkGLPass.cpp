/*
 * Uploads artwork pictures as textures and blends them, in list order, over what the framebuffer
 * already holds. The constructor builds the shader program and one small vertex buffer that the
 * layers share. setLayers replaces the set of textures, which then serves any number of draw
 * calls. draw rewrites the shared buffer for each layer, so moving the view needs no new upload.
 */
#include "Render/Renderers/ArtworkGLPass.h"

#include "Engine/Document/ArtworkAssets.h"
#include "Render/Renderers/GLShaders.h"
#include "Render/Renderers/GPUStitchRenderer.h"

namespace qm {

namespace {

// Positions arrive in design millimetres. scale and offset take them to clip coordinates first,
// and mvp then applies the tilt.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
uniform vec2 scale;
uniform vec2 offset;
uniform mat4 mvp;
out vec2 vUV;
void main() {
    vUV = uv;
    gl_Position = mvp * vec4(position * scale + offset, 0.0, 1.0);
}
)";

// The texels are premultiplied, so opacity scales all four channels: (0.5, 0, 0, 0.5) at opacity
// 0.5 gives (0.25, 0, 0, 0.25).
const char* kFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D image;
uniform float opacity;
out vec4 fragColor;
void main() {
    fragColor = texture(image, vUV) * opacity;
}
)";

} // namespace

const char* ArtworkGLPass::vertexSource()
{
    return kVertex;
}

const char* ArtworkGLPass::fragmentSource()
{
    return kFragment;
}

ArtworkGLPass::ArtworkGLPass(QOpenGLExtraFunctions* gl) : gl_(gl)
{
    std::string log;
    program_ = gl::buildProgram(gl_, kVertex, kFragment, &log);
    // Thrown before any other GL object exists, because the destructor does not run for a
    // constructor that throws.
    if (!program_)
        throw GPUStitchRenderer::Error(GPUStitchRenderer::Error::Case::pipelineFailed);
    gl_->glGenVertexArrays(1, &vao_);
    gl_->glGenBuffers(1, &vbo_);
    gl_->glBindVertexArray(vao_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Room for 6 vertices of 4 floats, 6 × 16 = 96 bytes. draw fills it with glBufferSubData,
    // which cannot enlarge it, so this size and the vertices array there must change together.
    gl_->glBufferData(GL_ARRAY_BUFFER, 96, nullptr, GL_STREAM_DRAW);
    gl_->glEnableVertexAttribArray(0);
    // Each 16-byte vertex holds the position at byte 0 and the texture coordinate at byte 8. The
    // call records the currently bound array buffer in the vertex array, so both must be bound
    // before it.
    gl_->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    gl_->glEnableVertexAttribArray(1);
    gl_->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    gl_->glBindVertexArray(0);
}

ArtworkGLPass::~ArtworkGLPass()
{
    release(layers_);
    gl_->glDeleteBuffers(1, &vbo_);
    gl_->glDeleteVertexArrays(1, &vao_);
    gl_->glDeleteProgram(program_);
}

void ArtworkGLPass::release(std::vector<Entry>& entries)
{
    for (auto& e : entries)
        gl_->glDeleteTextures(1, &e.texture);
    entries.clear();
}

void ArtworkGLPass::setLayers(const std::vector<RasterRenderLayer>& layers)
{
    // The new set is built aside and takes the place of layers_ only once every layer has
    // succeeded.
    std::vector<Entry> made;
    try {
        for (const auto& layer : layers) {
            // Written as a negated comparison so that a NaN opacity is skipped as well.
            if (!layer.layer.visible || !(layer.layer.opacity > 0))
                continue;
            RasterArtwork::validate(layer.layer);
            // Fixes the byte order that GL_RGBA with GL_UNSIGNED_BYTE expects, whatever format the
            // image came in. A null image stays null and is reported below.
            const QImage texels = layer.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            if (texels.isNull())
                throw GPUStitchRenderer::Error(GPUStitchRenderer::Error::Case::textureFailed);
            Entry entry{layer.layer, 0};
            gl_->glGenTextures(1, &entry.texture);
            // Recorded before the upload, so the catch block deletes this texture too if a later
            // step throws.
            made.push_back(entry);
            gl_->glBindTexture(GL_TEXTURE_2D, entry.texture);
            gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // The null pointer only reserves storage; the rows follow one at a time, so padding at
            // the end of a scan line does not matter.
            gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texels.width(), texels.height(), 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, nullptr);
            // Row by row, top row first: texture coordinate v = 0 is the image's top row.
            for (int y = 0; y < texels.height(); ++y)
                gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, texels.width(), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                                     texels.constScanLine(y));
            // GL's default minifying filter needs mipmaps, and none are made here. Clamping below
            // keeps linear filtering from mixing in the opposite edge.
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (gl_->glGetError() != GL_NO_ERROR)
                throw GPUStitchRenderer::Error(GPUStitchRenderer::Error::Case::textureFailed);
        }
    } catch (...) {
        release(made);
        throw;
    }
    // The old textures go last, so both sets exist in memory for a moment.
    release(layers_);
    layers_ = std::move(made);
}

void ArtworkGLPass::draw(const Viewport& viewport, double width, double height, const TiltProjection& tilt)
{
    if (layers_.empty())
        return;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float s = viewport.scale;
    gl_->glUseProgram(program_);
    // Pixels are scale · mm + offset, and clip x is 2 · pixel / w - 1. With w = 1000, s = 10 and
    // offset.x = 100, x = 40 mm is pixel 500: 0.02 · 40 - 0.8 = 0, the centre. The y terms are
    // negated because pixel rows run downwards and clip y upwards.
    gl_->glUniform2f(gl_->glGetUniformLocation(program_, "scale"), 2 * s / w, -2 * s / h);
    gl_->glUniform2f(gl_->glGetUniformLocation(program_, "offset"), 2 * viewport.offset.x / w - 1,
                     1 - 2 * viewport.offset.y / h);
    const Matrix4 mvp = tilt.matrix();
    gl::setMatrix(gl_, program_, "mvp", &mvp.m[0][0]);
    gl_->glUniform1i(gl_->glGetUniformLocation(program_, "image"), 0);
    gl_->glEnable(GL_BLEND);
    gl_->glBlendEquation(GL_FUNC_ADD);
    // Source-over for premultiplied colour: the source is added as it is and the destination is
    // weighted by 1 - alpha.
    gl_->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_->glBindVertexArray(vao_);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_->glActiveTexture(GL_TEXTURE0);
    // Two triangles that share the diagonal from (1, 0) to (0, 1).
    static constexpr float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& entry : layers_) {
        const auto& l = entry.layer;
        float vertices[24];
        for (int i = 0; i < 6; ++i) {
            const double u = corners[i][0];
            const double v = corners[i][1];
            // The unit square goes through the layer's affine transform. With a = 50, d = 30, b =
            // c = 0, tx = 10 and ty = 5, corner (1, 1) lands at (60, 35) mm. The untransformed u
            // and v double as texture coordinates.
            vertices[i * 4 + 0] = static_cast<float>(l.a * u + l.c * v + l.tx);
            vertices[i * 4 + 1] = static_cast<float>(l.b * u + l.d * v + l.ty);
            vertices[i * 4 + 2] = static_cast<float>(u);
            vertices[i * 4 + 3] = static_cast<float>(v);
        }
        // Overwriting the buffer between draws works because GL executes commands in order, so
        // each quad uses the vertices written just before it.
        gl_->glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices);
        gl_->glUniform1f(gl_->glGetUniformLocation(program_, "opacity"), static_cast<float>(l.opacity));
        gl_->glBindTexture(GL_TEXTURE_2D, entry.texture);
        gl_->glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    gl_->glBindVertexArray(0);
}

} // namespace qm
