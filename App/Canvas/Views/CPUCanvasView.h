#pragma once

#include <QImage>
#include <QWidget>

#include "App/Kit/LatestJobs.h"
#include "Render/Camera/CanvasCamera.h"
#include "Render/Scene/RenderOptions.h"

namespace qm {

class DesignCanvasModel;

// The stitch surface drawn with the CPU renderer. Small scenes render inside the paint; large
// ones render in the background (latest frame only) while the view shows the last finished
// frame moved and scaled by the camera change since, so panning and zooming stay fluid on a
// machine without a GPU. Draws on demand only.
class CPUCanvasView final : public QWidget {
    Q_OBJECT
public:
    // Scenes with more segments than this render in the background.
    static constexpr std::size_t backgroundRenderThreshold = 150'000;

    CPUCanvasView(DesignCanvasModel* model, QWidget* parent = nullptr);
    ~CPUCanvasView() override;

    void setDark(bool dark);
    // Every frame renders inside the paint (screenshots, tests).
    void setSynchronous(bool synchronous) { synchronous_ = synchronous; }
    // True while a background frame is being rendered.
    bool isRendering() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct FrameKey {
        const void* scene = nullptr;
        CanvasCamera camera;
        float tilt = 0;
        QSize size;
        std::optional<std::int64_t> visible;
        RenderBackground background;
        bool showJumps = false;
        bool operator==(const FrameKey& o) const
        {
            return scene == o.scene && camera == o.camera && tilt == o.tilt && size == o.size && visible == o.visible &&
                   background == o.background && showJumps == o.showJumps;
        }
    };
    FrameKey currentKey(const RenderOptions& options, QSize size) const;
    bool canReuse(const FrameKey& frame, const FrameKey& now) const;

    DesignCanvasModel* model_;
    bool dark_ = false;
    bool synchronous_ = false;
    QImage frame_;
    std::optional<FrameKey> frameKey_;
    std::optional<FrameKey> requestedKey_;
    LatestJobs jobs_;
};

} // namespace qm
