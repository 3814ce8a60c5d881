#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <QString>
#include <QTransform>

#include "Render/Camera/CanvasCamera.h"
#include "Render/Camera/TiltProjection.h"

class QFile;

namespace qm {

// Which widget draws the stitches: the OpenGL view, or the CPU view that paints the CPU
// renderer's image.
enum class CanvasSurfaceKind { gpu, cpu };

// The user setting that forces a surface: "gpu", "cpu" or "auto" (the default).
inline constexpr char canvasRendererSetting[] = "canvas.renderer";
// The environment variable that overrides the setting, with the same values.
inline constexpr char canvasRendererVariable[] = "QUILLMARSH_CANVAS_RENDERER";
// The environment variable naming a file that receives one line per canvas frame.
inline constexpr char canvasFrameLogVariable[] = "QUILLMARSH_CANVAS_FRAME_LOG";

struct GLDriverInfo {
    bool contextAvailable = false;
    // GL_RENDERER and GL_VENDOR.
    std::string renderer;
    std::string vendor;
};

// Mesa's software rasterisers and other CPU implementations of OpenGL.
bool isSoftwareRenderer(const GLDriverInfo& driver);

// "cpu" picks the CPU view; "gpu" the GL view when a context can be had; "auto" (and any
// other text) the GL view on a hardware driver and the CPU view on a software one, where the
// CPU renderer draws a frame many times faster.
CanvasSurfaceKind chooseCanvasSurface(std::string_view choice, const GLDriverInfo& driver);

// The camera change between two frames as a map of the earlier frame's pixels to the later
// frame's pixels (exact for the flat fabric, under the tilt too), so a view can show the last
// full frame moved and scaled while the next one renders.
QTransform frameToFrameTransform(const CanvasCamera& from, const CanvasCamera& to, const TiltProjection& tilt,
                                 double width, double height);

// Appends one line per drawn frame to a file: "<kind> <milliseconds> <detail>". The views write
// it on the main thread; a record from any other thread still lands as one whole line.
class CanvasFrameLog {
public:
    // The log named by the environment variable, or a log that writes nothing.
    static CanvasFrameLog& shared();
    explicit CanvasFrameLog(const QString& path);
    ~CanvasFrameLog();
    bool isEnabled() const { return file_ != nullptr; }
    void record(std::string_view kind, std::chrono::nanoseconds elapsed, std::string_view detail = {});

private:
    std::unique_ptr<QFile> file_;
    std::mutex mutex_;
};

} // namespace qm
