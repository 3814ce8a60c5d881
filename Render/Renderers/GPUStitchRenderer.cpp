/*
 * Draws a stitch scene in an OpenGL 3.3 core context of its own, into offscreen renderbuffers, and
 * reads the frame back as an image when one is wanted. upload and setArtwork leave their data in
 * the object, and later frames draw whatever was set last. renderOffscreen makes the targets, lets
 * encode draw into them, resolves the samples and copies the rows out. encode paints back to front
 * without a depth test: background, fabric, artwork, then thread, one instanced quad per segment.
 * It relies on its caller for the current context, framebuffer and GL viewport.
 */
#include "Render/Renderers/GPUStitchRenderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QSurfaceFormat>
#include <QThread>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Render/Renderers/ArtworkGLPass.h"
#include "Render/Renderers/GLShaders.h"

namespace qm {

namespace {

// Guards failureText, which is shared by all renderers in the process.
std::mutex failureMutex;
// The reason of the latest failed construction; a later success does not clear it.
std::optional<std::string> failureText;

void recordFailure(std::string text)
{
    std::lock_guard lock(failureMutex);
    failureText = std::move(text);
}

// Builds the quad of one segment from gl_VertexID alone: bit 0 picks the end, the upper bit the
// side. The quad reaches half a width past both ends to leave room for the round caps: a 2 mm
// segment with half width 0.2 spans −0.2 to 2.2 along and −0.2 to 0.2 across. A segment without
// length gets the direction (1, 0), so its quad is a square that the fragment shader cuts to a
// disc.
const char* kStitchVertex = R"(#version 330 core
layout(location = 0) in vec2 segA;
layout(location = 1) in vec2 segB;
layout(location = 2) in vec4 segColor;
uniform vec2 scale;
uniform vec2 offset;
uniform float halfWidthMM;
uniform mat4 mvp;
out vec2 vLocal;
flat out float vLength;
flat out vec2 vDir;
flat out vec4 vColor;
void main() {
    vec2 d = segB - segA;
    float len = length(d);
    vec2 dir = len > 1e-6 ? d / len : vec2(1.0, 0.0);
    vec2 nrm = vec2(-dir.y, dir.x);
    float along = (gl_VertexID & 1) == 0 ? -halfWidthMM : len + halfWidthMM;
    float across = gl_VertexID < 2 ? -halfWidthMM : halfWidthMM;
    vec2 p = segA + dir * along + nrm * across;
    vLocal = vec2(along, across);
    vLength = len;
    vDir = dir;
    vColor = segColor;
    gl_Position = mvp * vec4(p * scale + offset, 0.0, 1.0);
}
)";

// A round thread: the cross-section normal is lit by the light direction, with a little
// sheen along the twist; the ends are round caps.
const char* kStitchFragment = R"(#version 330 core
in vec2 vLocal;
flat in float vLength;
flat in vec2 vDir;
flat in vec4 vColor;
uniform float halfWidthMM;
uniform vec3 lightDirection;
out vec4 fragColor;
void main() {
    float along = clamp(vLocal.x, 0.0, vLength);
    vec2 q = vec2(vLocal.x - along, vLocal.y) / halfWidthMM;
    float r2 = dot(q, q);
    if (r2 > 1.0) discard;
    vec2 perp = vec2(-vDir.y, vDir.x);
    vec2 n2 = vDir * q.x + perp * q.y;
    vec3 n = vec3(n2.x, -n2.y, sqrt(max(0.0, 1.0 - r2)));
    vec3 l = vec3(lightDirection.x, -lightDirection.y, lightDirection.z);
    float diffuse = max(dot(n, l), 0.0);
    vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));
    float spec = pow(max(dot(n, h), 0.0), 24.0) * 0.25;
    vec3 rgb = vColor.rgb * (0.55 + 0.5 * diffuse) + vec3(spec);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
)";

// Two triangles over the whole of clip space, made from gl_VertexID without a vertex buffer. The
// tilt is not applied here; the fragment shader undoes it per pixel.
const char* kFabricVertex = R"(#version 330 core
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0),
                                    vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
)";

// A woven surface in design millimetres: the pixel is taken back through the tilt and the
// viewport so the weave follows zoom, pan and tilt.
const char* kFabricFragment = R"(#version 330 core
uniform vec4 tint;
uniform vec2 viewSize;
uniform float pixelsPerMM;
uniform int fabricKind;
uniform vec2 viewOffset;
uniform mat4 mvp;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p); vec2 f = fract(p); vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    vec2 pixel = vec2(gl_FragCoord.x, viewSize.y - gl_FragCoord.y);
    vec2 n = vec2(2.0 * pixel.x / viewSize.x - 1.0, 1.0 - 2.0 * pixel.y / viewSize.y);
    float c = mvp[1][1];
    float sf = mvp[1][3];
    float d = c - sf * n.y;
    if (d <= 0.00001) { fragColor = vec4(tint.rgb * 0.8, 1.0); return; }
    float y = n.y / d;
    float x = (sf * y + 1.0) * n.x;
    vec2 px = vec2((x + 1.0) * 0.5 * viewSize.x, (1.0 - y) * 0.5 * viewSize.y);
    vec2 mm = (px - viewOffset) / max(pixelsPerMM, 1e-6);
    float v = 0.5;
    if (fabricKind == 1) {
        vec2 cell = mm / 0.7;
        float warp = 0.5 + 0.5 * sin(cell.x * 6.2831853);
        float weft = 0.5 + 0.5 * sin(cell.y * 6.2831853);
        float over = step(0.5, fract(floor(cell.x) * 0.5 + floor(cell.y) * 0.5));
        v = mix(warp, weft, over) * 0.7 + noise(mm * 3.0) * 0.3;
    } else if (fabricKind == 2) {
        v = 0.5 + 0.5 * sin((mm.x + mm.y) / 1.1 * 6.2831853);
        v = v * 0.8 + noise(mm * 4.0) * 0.2;
    } else if (fabricKind == 3) {
        float col = fract(mm.x / 1.4);
        float chevron = abs(col - 0.5) * 2.0;
        v = 0.5 + 0.5 * sin((mm.y / 1.2 + chevron * 0.6) * 6.2831853);
    } else if (fabricKind == 4) {
        v = noise(mm * 2.0) * 0.5 + noise(mm * 9.0) * 0.5;
    } else {
        v = 0.5 + 0.5 * sin(mm.x * 0.15 + mm.y * 0.05) ;
        v = v * 0.6 + 0.4 * (0.5 + 0.5 * sin(mm.y / 0.3 * 6.2831853));
    }
    float shade = 0.86 + 0.14 * v;
    fragColor = vec4(clamp(tint.rgb * shade, 0.0, 1.0), 1.0);
}
)";

// Rounds up to a whole stride of at least 1, so 1.2 gives 2. The negated comparison also sends NaN
// to 1.
std::uint32_t ceilToStride(float v)
{
    if (!(v > 1.0f))
        return 1;
    // As a float the literal is 2^32, so whatever gets past this test fits the cast below, which
    // would otherwise be undefined.
    if (v >= 4294967295.0f)
        return 4294967295u;
    return static_cast<std::uint32_t>(std::ceil(v));
}

} // namespace

std::string GPUStitchRenderer::Error::caseText() const
{
    switch (case_) {
    case Case::contextUnavailable: return "contextUnavailable";
    case Case::noLibrary: return "noLibrary";
    case Case::pipelineFailed: return "pipelineFailed";
    case Case::textureFailed: return "textureFailed";
    case Case::commandFailed: return "commandFailed";
    }
    // Reached only with a value outside the enum.
    return "commandFailed";
}

std::optional<std::string> GPUStitchRenderer::lastInitFailure()
{
    std::lock_guard lock(failureMutex);
    return failureText;
}

// Turns a failed construction into null; the reason stays readable through lastInitFailure.
// Exceptions of other types, such as std::bad_alloc, still pass through.
std::unique_ptr<GPUStitchRenderer> GPUStitchRenderer::tryCreate()
{
    try {
        return std::make_unique<GPUStitchRenderer>();
    } catch (const Error&) {
        return nullptr;
    }
}

// Half the thread width, but no less than 0.6 pixels on screen, so thread does not fade out when
// zoomed far out. A 0.4 mm thread at 2 pixels per mm would be 0.2 mm, and is raised to 0.6 / 2 =
// 0.3 mm. The scale must be above zero.
float GPUStitchRenderer::halfWidthMM(float threadWidthMM, float scale)
{
    return std::max(threadWidthMM / 2.0f, 0.6f / scale);
}

// Decides how many records to advance per drawn segment, from the expected overdraw. Here s is
// pixels per mm, h the half width and mean the mean length in mm. The footprint q of a mean
// segment times the count, over the scene's area on screen, gives the average layers per pixel,
// and the stride is that number over 128, rounded up. With s = 1, h = 0.6, mean = 0.4, a million
// segments and a 100 × 100 mm scene, q is 11.52, the area about 10650, the layers about 1082 and
// the stride 9.
std::uint32_t GPUStitchRenderer::segmentStride(float s, float h, float mean, std::int64_t count, const Bounds& b)
{
    // No thinning while a mean segment covers half a pixel or more, since gaps could then show.
    // Written as a negation so that NaN also gives 1.
    if (count < 1 || b.isEmpty() || !(s * mean < 0.5f))
        return 1;
    const float r = s * h + 1.0f;
    const float q = 2.0f * r * (2.0f * r + s * mean);
    // Bounds are in tenths of a millimetre. Widening before the subtraction keeps bounds that lie
    // far apart from overflowing a narrower integer.
    const float ex = static_cast<float>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0f;
    const float ey = static_cast<float>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0f;
    float area = (2.0f * r + s * ex) * (2.0f * r + s * ey);
    // Keeps the divisor at 1 or more, and replaces NaN too.
    if (!(area >= 1.0f))
        area = 1.0f;
    return std::max<std::uint32_t>(1, ceilToStride(q * static_cast<float>(count) / area * 0.0078125f));
}

// Checks each requirement in turn and throws at the first one missing, with the reason recorded.
// On success the context is left current on the GUI thread.
GPUStitchRenderer::GPUStitchRenderer()
{
    // Records the text before handing back the exception, because Error itself carries only the
    // case. Returning it keeps the throw visible at each call site.
    auto fail = [](Error::Case c, std::string text) -> Error {
        recordFailure(std::move(text));
        return Error(c);
    };
    // Must come before the thread check, which dereferences the instance.
    if (!QGuiApplication::instance())
        throw fail(Error::Case::contextUnavailable, "no OpenGL context: no QGuiApplication");
    // Qt may back an offscreen surface with a hidden window, which can only be created on the GUI
    // thread.
    if (QThread::currentThread() != QGuiApplication::instance()->thread())
        throw fail(Error::Case::contextUnavailable, "no OpenGL context: not on the GUI thread");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSamples(sampleCount);
    format.setAlphaBufferSize(8);
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(format);
    if (!context_->create() || !context_->isValid())
        throw fail(Error::Case::contextUnavailable, "no OpenGL context on platform \""
                                                        + QGuiApplication::platformName().toStdString() + "\"");
    // The requested format is only a wish: create() can succeed with a lower version or with
    // OpenGL ES, so what was really obtained is tested.
    const auto got = context_->format();
    if (context_->isOpenGLES() || got.majorVersion() < 3 || (got.majorVersion() == 3 && got.minorVersion() < 3))
        throw fail(Error::Case::contextUnavailable, "OpenGL 3.3 core is not available");
    surface_ = std::make_unique<QOffscreenSurface>();
    // Uses the format the context got, not the one asked for, since the two must be compatible for
    // makeCurrent to succeed.
    surface_->setFormat(got);
    surface_->create();
    if (!surface_->isValid() || !context_->makeCurrent(surface_.get()))
        throw fail(Error::Case::contextUnavailable, "no OpenGL offscreen surface");
    auto* f = context_->extraFunctions();
    std::string log;
    stitchProgram_ = gl::buildProgram(f, kStitchVertex, kStitchFragment, &log);
    if (!stitchProgram_)
        throw fail(Error::Case::pipelineFailed, "shader compile: " + log);
    fabricProgram_ = gl::buildProgram(f, kFabricVertex, kFabricFragment, &log);
    if (!fabricProgram_) {
        // The destructor does not run when a constructor throws, so the first program is released
        // by hand while the context is still current.
        f->glDeleteProgram(stitchProgram_);
        throw fail(Error::Case::pipelineFailed, "fabric pipeline: " + log);
    }
    f->glGenVertexArrays(1, &vao_);
    // The core profile refuses to draw without a vertex array bound; the fabric pass has no
    // attributes and uses this empty one.
    f->glGenVertexArrays(1, &emptyVao_);
    f->glGenBuffers(1, &segmentBuffer_);
}

// GL names can only be deleted with their context current. If that cannot be had, the explicit
// deletes are skipped and the names go with the context.
GPUStitchRenderer::~GPUStitchRenderer()
{
    if (!context_ || !surface_ || !context_->makeCurrent(surface_.get()))
        return;
    auto* f = context_->extraFunctions();
    // Reset here and not left to member destruction, which would run after doneCurrent, with no
    // context for its GL work.
    artworkPass_.reset();
    f->glDeleteBuffers(1, &segmentBuffer_);
    f->glDeleteVertexArrays(1, &vao_);
    f->glDeleteVertexArrays(1, &emptyVao_);
    f->glDeleteProgram(stitchProgram_);
    f->glDeleteProgram(fabricProgram_);
    context_->doneCurrent();
}

// Other code may have made a different context current since the last call, so each public entry
// that issues GL calls comes through here first.
void GPUStitchRenderer::makeCurrent()
{
    if (!context_->makeCurrent(surface_.get()))
        throw Error(Error::Case::commandFailed);
}

// Replaces the scene that later frames draw. The scene is kept as well as its vertex data, because
// encode needs it to fit a viewport when none is given.
void GPUStitchRenderer::upload(const StitchScene& scene)
{
    makeCurrent();
    auto* f = context_->extraFunctions();
    scene_ = scene;
    sceneBounds_ = scene.bounds();
    const auto& segments = scene.segments();
    segmentCount_ = static_cast<std::int64_t>(segments.size());
    // The buffer keeps its old records, but with a count of 0 encode returns before it reads them.
    if (segments.empty()) {
        meanSegmentLengthMM_ = 0;
        return;
    }
    float sum = 0;
    std::vector<GPUSegment> records;
    records.reserve(segments.size());
    for (const auto& s : segments) {
        sum += (s.b - s.a).length();
        // The member order must match the attribute offsets 0, 8 and 16 set in encode.
        records.push_back({s.a, s.b, s.color});
    }
    meanSegmentLengthMM_ = sum / static_cast<float>(segments.size());
    f->glBindBuffer(GL_ARRAY_BUFFER, segmentBuffer_);
    // glBufferData copies the records before it returns, so the local vector may go out of scope.
    f->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(records.size() * sizeof(GPUSegment)), records.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GPUStitchRenderer::setArtwork(const std::vector<RasterRenderLayer>& layers)
{
    // Without a pass there is nothing to clear, so an empty list needs no GL work. Once a pass
    // exists an empty list does reach it, as it may hold layers from an earlier call.
    if (!artworkPass_ && layers.empty())
        return;
    makeCurrent();
    if (!artworkPass_)
        artworkPass_ = std::make_unique<ArtworkGLPass>(context_->extraFunctions());
    artworkPass_->setLayers(layers);
}

// Draws one frame into the framebuffer bound by the caller, which must also have made the context
// current and set the GL viewport. Width and height are the view size in pixels used for the
// mapping.
void GPUStitchRenderer::encode(double width, double height, std::optional<Viewport> viewport,
                               const RenderOptions& options)
{
    auto* f = context_->extraFunctions();
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const Float4 bg = options.background.fillColor();
    f->glDisable(GL_DEPTH_TEST);
    f->glDisable(GL_CULL_FACE);
    f->glClearColor(bg.r, bg.g, bg.b, bg.a);
    f->glClear(GL_COLOR_BUFFER_BIT);

    // A given viewport wins, then a fit to the uploaded scene; with neither, 4 pixels per mm with
    // the design origin in the middle of the view.
    Viewport vp;
    if (viewport)
        vp = *viewport;
    else if (scene_)
        vp = Viewport::fitting(*scene_, width, height, options.padding);
    else
        vp = Viewport(4.0f, {W / 2, H / 2});
    const float s = vp.scale;
    const Matrix4 mvp = options.tilt.matrix();

    if (options.background.kind == RenderBackground::Kind::fabric) {
        // An earlier frame may have left blending on; the fabric covers every pixel and replaces
        // the clear colour.
        f->glDisable(GL_BLEND);
        f->glUseProgram(fabricProgram_);
        f->glUniform4f(f->glGetUniformLocation(fabricProgram_, "tint"), bg.r, bg.g, bg.b, bg.a);
        f->glUniform2f(f->glGetUniformLocation(fabricProgram_, "viewSize"), W, H);
        f->glUniform1f(f->glGetUniformLocation(fabricProgram_, "pixelsPerMM"), s);
        f->glUniform1i(f->glGetUniformLocation(fabricProgram_, "fabricKind"),
                       render::fabricKind(options.background.fabric));
        f->glUniform2f(f->glGetUniformLocation(fabricProgram_, "viewOffset"), vp.offset.x, vp.offset.y);
        // The fabric shader reads only mvp[1][1] and mvp[1][3], which it needs to take a pixel
        // back through the tilt.
        gl::setMatrix(f, fabricProgram_, "mvp", &mvp.m[0][0]);
        f->glBindVertexArray(emptyVao_);
        f->glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    // Between fabric and thread, so that stitches cover the artwork. The thread pass below sets
    // its own program, blending and vertex array and so does not depend on what this leaves bound.
    if (artworkPass_)
        artworkPass_->draw(vp, width, height, options.tilt);

    if (segmentCount_ == 0)
        return;
    std::int64_t n = segmentCount_;
    // Limits drawing to the first segments in stitch order; a negative request draws none, one too
    // large draws all.
    if (options.visibleSegments)
        n = std::clamp<std::int64_t>(*options.visibleSegments, 0, segmentCount_);
    if (n == 0)
        return;
    const float half = halfWidthMM(options.threadWidthMM, s);
    // Based on the full count, not on n, so the stride stays the same while visibleSegments
    // changes and segments already shown do not drop out.
    const std::uint32_t stride = segmentStride(s, half, meanSegmentLengthMM_, segmentCount_, sceneBounds_);
    const Float3 light = options.lightDirection.normalized();

    f->glUseProgram(stitchProgram_);
    // Together with the offset below this maps design millimetres to clip space, with y flipped
    // because pixels run down and clip space up. With W = 800, s = 4 and an x offset of 400, x =
    // 50 mm is pixel 600: 50 × 0.01 + 0 = 0.5, which is 2 × 600 / 800 − 1.
    f->glUniform2f(f->glGetUniformLocation(stitchProgram_, "scale"), 2 * s / W, -2 * s / H);
    f->glUniform2f(f->glGetUniformLocation(stitchProgram_, "offset"), 2 * vp.offset.x / W - 1,
                   1 - 2 * vp.offset.y / H);
    f->glUniform1f(f->glGetUniformLocation(stitchProgram_, "halfWidthMM"), half);
    f->glUniform3f(f->glGetUniformLocation(stitchProgram_, "lightDirection"), light.x, light.y, light.z);
    gl::setMatrix(f, stitchProgram_, "mvp", &mvp.m[0][0]);
    f->glEnable(GL_BLEND);
    f->glBlendEquation(GL_FUNC_ADD);
    // Alpha has a source factor of one, so it is not multiplied by itself. The thread shader
    // writes alpha 1, so a later segment simply covers an earlier one.
    f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // Instance i reads segment i × stride: the attribute stride skips the records between.
    const GLsizei byteStride = static_cast<GLsizei>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(stride) * sizeof(GPUSegment), 0x7fffffff));
    // Bound before the attribute calls, which are recorded in it. They are repeated each frame
    // because the byte stride depends on the zoom.
    f->glBindVertexArray(vao_);
    f->glBindBuffer(GL_ARRAY_BUFFER, segmentBuffer_);
    f->glEnableVertexAttribArray(0);
    // Two floats for a, two for b and four for the colour, at bytes 0, 8 and 16; GPUSegment must
    // stay packed in that layout.
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, byteStride, reinterpret_cast<void*>(0));
    // A divisor of 1 advances the attribute once per instance, so the four corners share one
    // segment.
    f->glVertexAttribDivisor(0, 1);
    f->glEnableVertexAttribArray(1);
    f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, byteStride, reinterpret_cast<void*>(8));
    f->glVertexAttribDivisor(1, 1);
    f->glEnableVertexAttribArray(2);
    f->glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, byteStride, reinterpret_cast<void*>(16));
    f->glVertexAttribDivisor(2, 1);
    // The number of multiples of the stride below n: n = 10 with stride 4 gives 9 / 4 + 1 = 3, the
    // segments 0, 4 and 8. The division needs n of at least 1, which the return above ensures.
    const auto instances = static_cast<GLsizei>((n - 1) / stride + 1);
    f->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, instances);
    f->glBindVertexArray(0);
}

// Draws one frame into targets that live only for this call. Both results are optional: without
// `out` nothing is read back, without `elapsed` the time is dropped.
void GPUStitchRenderer::renderOffscreen(QSizeF size, std::optional<Viewport> viewport, const RenderOptions& options,
                                        QImage* out, std::chrono::nanoseconds* elapsed)
{
    makeCurrent();
    auto* f = context_->extraFunctions();
    // Cuts a side down to whole pixels, so 99.9 gives 99. NaN and values below 1 give 1, and the
    // upper cap keeps the cast in range.
    auto side = [](double v) {
        if (!(v >= 1.0))
            return 1;
        return v >= 1'000'000.0 ? 1'000'000 : static_cast<int>(v);
    };
    const int w = side(size.width());
    const int h = side(size.height());
    GLint maxSize = 0;
    f->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (w > maxSize || h > maxSize)
        throw Error(Error::Case::textureFailed);

    GLuint buffers[2] = {0, 0};
    GLuint framebuffers[2] = {0, 0};
    f->glGenRenderbuffers(2, buffers);
    f->glGenFramebuffers(2, framebuffers);
    // Has to run before each throw below, since the GL names have no owner. It binds the context's
    // own default framebuffer, which in Qt need not be 0.
    auto cleanup = [&]() {
        f->glBindFramebuffer(GL_FRAMEBUFFER, context_->defaultFramebufferObject());
        f->glDeleteFramebuffers(2, framebuffers);
        f->glDeleteRenderbuffers(2, buffers);
    };
    // Clears errors left by earlier calls, so that the check after the allocations speaks for them
    // alone.
    while (f->glGetError() != GL_NO_ERROR) {
    }
    f->glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    f->glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, w, h);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    const bool msOk = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A multisampled framebuffer cannot be read with glReadPixels, so a second target with one
    // sample per pixel receives the resolved frame. Size and format match the first, as the
    // resolving blit requires.
    f->glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[1]);
    const bool resolveOk = f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!msOk || !resolveOk || f->glGetError() != GL_NO_ERROR) {
        cleanup();
        throw Error(Error::Case::textureFailed);
    }

    // Starts after the allocations and stops before the readback, so the time covers drawing and
    // resolve.
    const auto start = std::chrono::steady_clock::now();
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    f->glViewport(0, 0, w, h);
    encode(size.width() >= 1 ? size.width() : 1.0, size.height() >= 1 ? size.height() : 1.0, viewport, options);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    f->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // GL calls may return before the GPU has done the work; without this wait the clock would
    // measure little more than submission.
    f->glFinish();
    if (elapsed)
        *elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);

    if (out) {
        // This format has the byte order R, G, B, A on every platform, as GL_RGBA with
        // GL_UNSIGNED_BYTE delivers it, so rows can be copied unchanged.
        QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()) {
            cleanup();
            throw Error(Error::Case::textureFailed);
        }
        // The resolved target was bound for drawing by the blit and now becomes the source of the
        // read.
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
        // Rows of w × 4 bytes are already multiples of 4, so GL adds no padding and the vector's
        // size is exact.
        f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // GL rows run bottom to top; read each into its image row from the top.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h));
        f->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // With h = 3, image row 0 takes GL row 2. Copying row by row also respects the image's own
        // line length.
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(h - 1 - y) * w * 4,
                        static_cast<std::size_t>(w) * 4);
        *out = std::move(image);
    }
    // Asked before cleanup, so that the answer concerns the frame, and thrown after it, so that
    // the targets are released.
    const bool failed = f->glGetError() == GL_OUT_OF_MEMORY;
    cleanup();
    if (failed)
        throw Error(Error::Case::commandFailed);
}

// Leaves the scene uploaded, so a later renderUploaded draws this one.
QImage GPUStitchRenderer::renderImage(const StitchScene& scene, QSizeF size, const RenderOptions& options,
                                      std::optional<Viewport> viewport)
{
    upload(scene);
    QImage image;
    renderOffscreen(size, viewport, options, &image, nullptr);
    return image;
}

// Reuses the vertex data of the last upload, which saves the transfer when only the view or the
// options change. Before any upload the frame has no thread, only background and artwork.
QImage GPUStitchRenderer::renderUploaded(QSizeF size, std::optional<Viewport> viewport, const RenderOptions& options)
{
    QImage image;
    renderOffscreen(size, viewport, options, &image, nullptr);
    return image;
}

// Passes no image, so the frame is drawn and resolved but never copied back.
std::chrono::nanoseconds GPUStitchRenderer::timedOffscreenFrame(QSizeF size, std::optional<Viewport> viewport,
                                                                const RenderOptions& options)
{
    std::chrono::nanoseconds elapsed{0};
    renderOffscreen(size, viewport, options, nullptr, &elapsed);
    return elapsed;
}

} // namespace qm
