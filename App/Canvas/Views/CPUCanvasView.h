#pragma once

#include <QImage>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "Render/Scene/StitchScene.h"
#include "Render/Camera/CanvasCamera.h"
#include "Render/Scene/RenderOptions.h"
#include "Render/Renderers/RasterRenderLayer.h"

namespace qm {

class DesignCanvasModel;

// The stitch surface drawn with the CPU renderer. Small scenes render inside the paint. Large
// ones render in the background, one frame at a time, always for the newest camera; meanwhile
// the view shows the last finished frame moved and scaled by the camera change since, or, when
// no frame fits (a new scene, size or tilt), a coarse frame of a decimated scene. So panning,
// zooming and tilting stay fluid on a machine without a GPU. Draws on demand only.
class CPUCanvasView final : public QWidget {
    Q_OBJECT
public:
    // Scenes with more segments than this render in the background.
    static constexpr std::size_t backgroundRenderThreshold = 150'000;
    // About this many segments draw the coarse frame.
    static constexpr std::size_t coarseSegments = 60'000;

    CPUCanvasView(DesignCanvasModel* model, QWidget* parent = nullptr);
    ~CPUCanvasView() override;

    void setDark(bool dark);
    // Every frame renders inside the paint (screenshots, tests).
    void setSynchronous(bool synchronous) { synchronous_ = synchronous; }
    // True while a background frame is being rendered.
    bool isRendering() const;
    // True when the frame kept is one of `scene` (tests).
    bool hasFrameOf(const StitchScene& scene) const { return frameKey_ && frameKey_->scene == scene.id(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Frames belong to a scene by its id: a new scene made where a freed one was must not take
    // over the old scene's frame.
    struct FrameKey {
        std::optional<Uuid> scene;
        CanvasCamera camera;
        float tilt = 0;
        QSize size;
        std::optional<std::int64_t> visible;
        RenderBackground background;
        bool showJumps = false;
        // The artwork layer records drawn under the stitches.
        std::vector<ArtworkLayer> artwork;
        bool operator==(const FrameKey& o) const
        {
            return scene == o.scene && camera == o.camera && tilt == o.tilt && size == o.size && visible == o.visible &&
                   background == o.background && showJumps == o.showJumps && artwork == o.artwork;
        }
    };
    FrameKey currentKey(const RenderOptions& options, QSize size, const std::vector<RasterRenderLayer>& artwork) const;
    bool canReuse(const FrameKey& frame, const FrameKey& now) const;
    // Renders the newest request in the background unless a render runs; a finished frame is
    // kept even when the camera moved on, as the base of the moved previews.
    void requestFrame(const FrameKey& key, const RenderOptions& options, const Viewport& viewport,
                      std::vector<RasterRenderLayer> artwork);
    void frameFinished(QImage image, const FrameKey& key, std::chrono::nanoseconds renderTime);

    struct Request {
        FrameKey key;
        RenderOptions options;
        Viewport viewport;
        std::vector<RasterRenderLayer> artwork;
    };

    DesignCanvasModel* model_;
    bool dark_ = false;
    bool synchronous_ = false;
    QImage frame_;
    std::optional<FrameKey> frameKey_;
    std::optional<FrameKey> requestedKey_;
    bool rendering_ = false;
    std::optional<Request> pending_;
    std::shared_ptr<const StitchScene> coarse_;
    std::optional<Uuid> coarseSource_;
    // The last coarse frame rendered and what it shows.
    QImage coarseFrame_;
    std::optional<FrameKey> coarseKey_;
};

} // namespace qm
