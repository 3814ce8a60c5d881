/*
 * Decides which surface draws the canvas, maps one frame's pixels onto the next after a camera
 * change, and logs frame times. The three parts share no state; only the log keeps any, an open
 * file guarded by a mutex.
 */
#include "App/Canvas/CanvasSurfaceChoice.h"

#include <algorithm>
#include <cctype>

#include <QFile>

#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    // Taking unsigned char matters: tolower is undefined for negative char values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

bool isSoftwareRenderer(const GLDriverInfo& driver)
{
    const std::string renderer = lower(driver.renderer);
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swr", "lavapipe",
                             "microsoft basic render", "gdi generic"})
        if (renderer.find(word) != std::string::npos)
            return true;
    return false;
}

CanvasSurfaceKind chooseCanvasSurface(std::string_view choice, const GLDriverInfo& driver)
{
    const std::string value = lower(choice);
    // Tested before "gpu", so forcing the GL view without a context still yields the CPU view.
    if (value == "cpu" || !driver.contextAvailable)
        return CanvasSurfaceKind::cpu;
    if (value == "gpu")
        return CanvasSurfaceKind::gpu;
    return isSoftwareRenderer(driver) ? CanvasSurfaceKind::cpu : CanvasSurfaceKind::gpu;
}

QTransform frameToFrameTransform(const CanvasCamera& from, const CanvasCamera& to, const TiltProjection& tilt,
                                 double width, double height)
{
    // Flat pixels of the earlier frame back to millimetres, then to the later frame's pixels.
    const Viewport a = from.viewport(width, height);
    const Viewport b = to.viewport(width, height);
    const double k = double(b.scale) / double(a.scale);
    // With scale 2 to 4 and offset 10 to 30, k is 2 and the shift 10: pixel 14, at 2 mm, lands on
    // 38, which is 2 × 4 + 30.
    const QTransform flat(k, 0, 0, k, double(b.offset.x) - k * double(a.offset.x), double(b.offset.y) - k * double(a.offset.y));
    if (tilt.isFlat())
        return flat;
    const QTransform t = CPUStitchRenderer::tiltTransform(tilt, width, height);
    bool invertible = false;
    const QTransform inverse = t.inverted(&invertible);
    if (!invertible)
        return flat;
    // QTransform products apply left to right: undo the tilt, move on the flat fabric, tilt again.
    return inverse * flat * t;
}

CanvasFrameLog& CanvasFrameLog::shared()
{
    // The variable is read once, on first use; later changes to it have no effect.
    static CanvasFrameLog log(qEnvironmentVariable(canvasFrameLogVariable));
    return log;
}

CanvasFrameLog::CanvasFrameLog(const QString& path)
{
    if (path.isEmpty())
        return;
    auto file = std::make_unique<QFile>(path);
    // When opening fails, file_ stays null and the log is disabled, as with an empty path.
    if (file->open(QIODevice::Append | QIODevice::Text))
        file_ = std::move(file);
}

// Defined here because unique_ptr needs the complete QFile, which the header only
// forward-declares.
CanvasFrameLog::~CanvasFrameLog() = default;

void CanvasFrameLog::record(std::string_view kind, std::chrono::nanoseconds elapsed, std::string_view detail)
{
    if (!file_)
        return;
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    QByteArray line(kind.data(), qsizetype(kind.size()));
    line += ' ';
    line += QByteArray::number(ms, 'f', 2);
    if (!detail.empty()) {
        line += ' ';
        line += QByteArray(detail.data(), qsizetype(detail.size()));
    }
    line += '\n';
    // The line is built before locking, so the mutex covers just the write and flush.
    std::lock_guard lock(mutex_);
    file_->write(line);
    file_->flush();
}

} // namespace qm
