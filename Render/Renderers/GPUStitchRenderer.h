#pragma once

#include <QImage>
#include <QSizeF>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Scene/StitchScene.h"

class QOpenGLContext;
class QOffscreenSurface;

namespace qm {

class ArtworkGLPass;

// The buffer record of one thread segment, 32 bytes.
struct GPUSegment {
    Float2 a;
    Float2 b;
    Float4 color;
};
static_assert(sizeof(GPUSegment) == 32);

// Draws a scene with OpenGL 3.3 core and 4× multisampling: a clear colour or a procedural
// fabric, the artwork layers, and every thread segment as one instance of a shaded quad.
// Jumps are not drawn. One thread uses a renderer at a time; it owns its own context and
// offscreen surface and makes them current for each call.
//
// When no OpenGL context can be made (no display, the offscreen platform without GL, no
// QGuiApplication) creation fails with Error::Case::contextUnavailable and
// lastInitFailure() says why: callers then draw with CPUStitchRenderer.
class GPUStitchRenderer {
public:
    class Error : public qm::Error {
    public:
        enum class Case { contextUnavailable, noLibrary, pipelineFailed, textureFailed, commandFailed };
        explicit Error(Case c) : case_(c) {}
        Case kind() const { return case_; }
        std::string caseText() const override;
        bool operator==(const Error& other) const { return case_ == other.case_; }

    private:
        Case case_;
    };

    static constexpr int sampleCount = 4;

    // Throws Error (contextUnavailable, noLibrary or pipelineFailed) and records the reason.
    GPUStitchRenderer();
    ~GPUStitchRenderer();
    GPUStitchRenderer(const GPUStitchRenderer&) = delete;
    GPUStitchRenderer& operator=(const GPUStitchRenderer&) = delete;

    // A renderer, or nothing with the reason in lastInitFailure().
    static std::unique_ptr<GPUStitchRenderer> tryCreate();
    // Why the last creation failed; nothing before any failure.
    static std::optional<std::string> lastInitFailure();

    // Replaces the scene that is drawn.
    void upload(const StitchScene& scene);
    // Replaces the artwork layers drawn under the stitches; fails with the artwork pass's
    // error, keeping the layers drawn before.
    void setArtwork(const std::vector<RasterRenderLayer>& layers);

    // Uploads the scene, renders it offscreen and reads the image back (premultiplied RGBA,
    // row 0 at the top). Fails with textureFailed or commandFailed.
    QImage renderImage(const StitchScene& scene, QSizeF size, const RenderOptions& options = RenderOptions::defaults(),
                       std::optional<Viewport> viewport = std::nullopt);
    // Renders the scene last uploaded and reads the image back, without uploading again.
    QImage renderUploaded(QSizeF size, std::optional<Viewport> viewport, const RenderOptions& options);
    // Renders the uploaded scene offscreen once and returns the elapsed time.
    std::chrono::nanoseconds timedOffscreenFrame(QSizeF size, std::optional<Viewport> viewport,
                                                 const RenderOptions& options);

    std::int64_t segmentCount() const { return segmentCount_; }
    float meanSegmentLengthMM() const { return meanSegmentLengthMM_; }
    const Bounds& sceneBounds() const { return sceneBounds_; }

    // The stride of segments drawn (every k-th) so that the estimated overdraw stays at 128.
    static std::uint32_t segmentStride(float scale, float halfWidthMM, float meanSegmentLengthMM,
                                       std::int64_t segmentCount, const Bounds& bounds);
    // max(threadWidthMM / 2, 0.6 / scale).
    static float halfWidthMM(float threadWidthMM, float scale);

private:
    struct Targets;
    void makeCurrent();
    // Draws one frame into the currently bound framebuffer of the size given.
    void encode(double width, double height, std::optional<Viewport> viewport, const RenderOptions& options);
    void renderOffscreen(QSizeF size, std::optional<Viewport> viewport, const RenderOptions& options, QImage* out,
                         std::chrono::nanoseconds* elapsed);

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> surface_;
    unsigned stitchProgram_ = 0;
    unsigned fabricProgram_ = 0;
    unsigned vao_ = 0;
    unsigned emptyVao_ = 0;
    unsigned segmentBuffer_ = 0;
    std::int64_t segmentCount_ = 0;
    Bounds sceneBounds_ = Bounds::empty;
    float meanSegmentLengthMM_ = 0;
    std::optional<StitchScene> scene_;
    std::unique_ptr<ArtworkGLPass> artworkPass_;
};

} // namespace qm
